// The Flow and Today screens over the large workspace: built from nothing, and redrawn over
// the same workspace (a clock tick, a demo step). The calendar's hub lens is the baseline.
import { bench, describe } from "vitest";
import { buildViewModel, createModelMemo } from "../src/model/shell/view-model";
import { actions, env, nowMs, workspace } from "./model-bench-env";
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
