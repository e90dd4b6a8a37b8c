// The Flow and Today screens over the large workspace: built from nothing, and redrawn over
// the same workspace (a clock tick, a demo step). The calendar's hub lens is the baseline.
import { DateTime } from "luxon";
import { bench, describe } from "vitest";
import { buildViewModel, createModelMemo, type ModelActions } from "../src/model/view-model";
import { bigWorkspace } from "./big-workspace";

const ZONE = "Europe/Berlin";
const workspace = JSON.parse(JSON.stringify(bigWorkspace({ zone: ZONE })));
const nowMs = DateTime.fromISO("2026-09-16T11:00", { zone: ZONE }).toMillis();
const noop = async () => null;
const actions: ModelActions = { setUi: () => {}, toast: () => {}, setSetting: noop, patch: noop, offerUndo: () => {}, decide: async () => {}, request: noop, sendToQuenby: noop };
const env = { nowMs, systemZone: "UTC" };
const ui = (view: string) => ({ view, calView: "hub", weekOffset: 0, vw: 1440, stepsDone: {} });

describe("from nothing", () => {
  bench("calendar (baseline)", () => {
    buildViewModel(workspace, ui("calendar"), actions, env);
  });
  bench("flow", () => {
    buildViewModel(workspace, ui("flow"), actions, env);
  });
  bench("today", () => {
    buildViewModel(workspace, ui("today"), actions, env);
  });
});

describe("redrawn over the same workspace", () => {
  for (const view of ["calendar", "flow", "today"]) {
    const memo = createModelMemo();
    let tick = 0;
    bench(view === "calendar" ? "calendar (baseline)" : view, () => {
      tick += 1;
      buildViewModel(workspace, ui(view), actions, { ...env, nowMs: nowMs + tick * 60_000, memo });
    });
  }
});
