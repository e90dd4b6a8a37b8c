// buildViewModel over a crowded week: 2,000 events of ten companies in a workspace of 20,000.
// One frame is 16 ms; the figures are printed, not asserted.
import { bench, describe } from "vitest";
import { buildViewModel, createModelMemo } from "../src/model/shell/view-model";
import { actions, env, nowMs, workspace } from "./model-bench-env";
const ui = (extra: Record<string, unknown>) => ({ view: "calendar", calView: "hub", weekOffset: 0, vw: 1440, ...extra });

const probe = buildViewModel(workspace, ui({}), actions, env);
console.log(
  `week of ${probe.calWeek.heading}: ${workspace.events.length} events in the workspace, ${probe.weekEvents.length} placed this week, ` +
    `${probe.days.reduce((n, d) => n + d.blocks.length, 0)} blocks drawn in the hub lens`,
);

describe("buildViewModel, nothing remembered (a workspace just loaded)", () => {
  bench("hub lens", () => {
    buildViewModel(workspace, ui({}), actions, env);
  });
  bench("hub lens with the skipped shown", () => {
    buildViewModel(workspace, ui({ showSkipped: true }), actions, env);
  });
  bench("a company lens", () => {
    buildViewModel(workspace, ui({ calView: "co-1" }), actions, env);
  });
  bench("an empty week three weeks ahead", () => {
    buildViewModel(workspace, ui({ weekOffset: 3 }), actions, env);
  });
});

describe("buildViewModel, redrawn over the same workspace (a clock tick, typing in the palette)", () => {
  const memo = createModelMemo();
  let tick = 0;
  bench("hub lens", () => {
    tick += 1;
    buildViewModel(workspace, ui({ cmdOpen: true, cmdQuery: `q${tick % 7}` }), actions, { ...env, nowMs: nowMs + tick * 1000, memo });
  });
});

describe("buildViewModel after a reload that kept the events (a run, an agent or a message changed)", () => {
  const memo = createModelMemo();
  let tick = 0;
  bench("hub lens", () => {
    tick += 1;
    // A reload hands over a new workspace and settings object; unchanged collections stay the same.
    const reloaded = { ...workspace, runs: [{ id: `run-${tick}` }], settings: { ...workspace.settings } };
    buildViewModel(reloaded, ui({}), actions, { ...env, memo });
  });
});
