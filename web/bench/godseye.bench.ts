// God's eye scene models over the large workspace: built from nothing on each axis, and the
// memo path of a redraw within the same minute. The calendar's first build is the baseline.
import { bench, describe } from "vitest";
import { createSceneMemo } from "../src/model/godseye/godseye-memo";
import { godsEyeProgram } from "../src/model/godseye/godseye-program";
import { godsEyeToday } from "../src/model/godseye/godseye-today";
import { buildViewModel } from "../src/model/shell/view-model";
import { actions, env, nowMs, workspace } from "./model-bench-env";

describe("God's eye scene model", () => {
  bench("calendar (baseline)", () => {
    buildViewModel(workspace, { view: "calendar", calView: "hub", weekOffset: 0, vw: 1440, stepsDone: {} }, actions, env);
  });
  bench("day axis from nothing", () => {
    godsEyeToday(workspace, nowMs, "UTC");
  });
  bench("program axis from nothing", () => {
    godsEyeProgram(workspace, nowMs, "UTC");
  });
  const memo = createSceneMemo();
  let tick = 0;
  bench("redraw in the same minute", () => {
    tick = (tick + 1) % 50;
    memo.get(workspace, "today", nowMs + tick * 1000, "UTC");
  });
});
