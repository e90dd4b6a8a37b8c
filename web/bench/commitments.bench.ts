// buildViewModel on the Commitments screen over the large workspace with 5,000 commitments
// and 1,000 proposals added. The figures are printed, not asserted; the calendar's own
// benchmark of the same workspace is the baseline for the added cost.
import { stubActions } from "./stub-actions";
import { DateTime } from "luxon";
import { bench, describe } from "vitest";
import { buildViewModel, createModelMemo, type ModelActions } from "../src/model/shell/view-model";
import { bigWorkspace } from "./big-workspace";
import { manyCommitments } from "./model-extras";

const ZONE = "Europe/Berlin";
const base = bigWorkspace({ zone: ZONE });
const workspace = JSON.parse(JSON.stringify({ ...base, ...manyCommitments() }));
const nowMs = DateTime.fromISO("2026-09-16T11:00", { zone: ZONE }).toMillis();
const actions: ModelActions = stubActions();
const env = { nowMs, systemZone: "UTC" };
const ui = (extra: Record<string, unknown>) => ({ view: "commitments", calView: "hub", weekOffset: 0, vw: 1440, ...extra });

describe("buildViewModel on Commitments, nothing remembered", () => {
  bench("calendar only (baseline: the same workspace on the calendar)", () => {
    buildViewModel(workspace, ui({ view: "calendar" }), actions, env);
  });
  bench("commitments and queue", () => {
    buildViewModel(workspace, ui({}), actions, env);
  });
});

describe("buildViewModel on Commitments, redrawn over the same workspace", () => {
  const memo = createModelMemo();
  let tick = 0;
  bench("commitments and queue", () => {
    tick += 1;
    buildViewModel(workspace, ui({ cmdOpen: true, cmdQuery: `q${tick % 7}` }), actions, { ...env, nowMs: nowMs + tick * 1000, memo });
  });
});
