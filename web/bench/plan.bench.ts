// The Plan screen's model for a program of 400 tasks in 12 sprints, inside the large
// workspace. Beside it, the same build for the Flow view, which skips the plan: the
// difference is what the plan costs. One frame is 16 ms; the figures are printed, not asserted.
import { stubActions } from "./stub-actions";
import { DateTime } from "luxon";
import { bench, describe } from "vitest";
import type { RoadmapDoc, RoadmapTask } from "../src/model/core/records";
import { modelFrame } from "../src/model/core/frame";
import { buildPlanSection, type PlanMemo } from "../src/model/plans/plan-section";
import { buildViewModel, createModelMemo, type ModelActions } from "../src/model/shell/view-model";
import { bigWorkspace } from "./big-workspace";

const ZONE = "Europe/Berlin";
const STATUSES = ["planned", "active", "done", "risk", "proposed"];
const ARTS = ["repo", "test", "doc", "adr", "diagram", "demo", "env"];

function bigProgram(): RoadmapDoc {
  const dimensions = Array.from({ length: 8 }, (_, i) => ({
    id: `D${i + 1}`, name: `Dimension ${i + 1}`, goal: "Closes a thing", color: "#3d8f7c",
    milestone: { title: `Milestone ${i + 1}`, sprint: `S${(i % 12) + 1}`, status: "on-track" },
  }));
  const tasks: RoadmapTask[] = Array.from({ length: 400 }, (_, i) => ({
    id: `T-${String(i + 1).padStart(2, "0")}`, dim: `D${(i % 8) + 1}`, title: `Task ${i + 1}`, deliverable: "Something a reviewer can check.",
    pts: [1, 2, 3, 5, 8][i % 5], sprint: i % 7 === 0 ? null : `S${(i % 12) + 1}`, status: STATUSES[i % 5], art: [ARTS[i % 7]!, ARTS[(i + 3) % 7]!], owner: null,
  }));
  return { id: "rm-big", co: "co-0", name: "Big program", outcome: "Ship it", start: "2026-07-06", weeks: 2, count: 12, capacity: 40, goals: {}, sync: {}, dimensions, tasks, sort: 0 };
}

const base = bigWorkspace({ zone: ZONE });
const workspace = JSON.parse(JSON.stringify({ ...base, roadmaps: [bigProgram()], agents: [...base.agents, { id: "roadmap", service: "Roadmap" }] }));
const nowMs = DateTime.fromISO("2026-09-16T11:00", { zone: ZONE }).toMillis();
const actions: ModelActions = stubActions();
const env = { nowMs, systemZone: "UTC" };
const ui = (extra: Record<string, unknown>) => ({ view: "plan", planTab: "roadmap", weekOffset: 0, vw: 1440, ...extra });

const probe = buildViewModel(workspace, ui({}), actions, env).plan!;
console.log(
  `plan of ${probe.core.decorated.length} tasks in ${probe.core.sprintCols.length} sprints and ${probe.core.dims.length} dimensions, ` +
    `${probe.core.artifacts.length} artifacts, in a workspace of ${workspace.events.length} events`,
);

describe("from nothing (a workspace just loaded)", () => {
  bench("baseline: the Flow view, no plan", () => {
    buildViewModel(workspace, { ...ui({}), view: "flow" }, actions, env);
  });
  bench("plan, roadmap tab", () => {
    buildViewModel(workspace, ui({}), actions, env);
  });
  bench("plan, tasks tab", () => {
    buildViewModel(workspace, ui({ planTab: "tasks" }), actions, env);
  });
});

describe("a redraw over the same workspace (a clock tick, a palette keystroke)", () => {
  const memo = createModelMemo();
  let tick = 0;
  bench("baseline: the Flow view, no plan", () => {
    tick += 1;
    buildViewModel(workspace, { ...ui({ cmdOpen: true, cmdQuery: `q${tick % 7}` }), view: "flow" }, actions, { ...env, nowMs: nowMs + tick * 1000, memo });
  });
  bench("plan, roadmap tab", () => {
    tick += 1;
    buildViewModel(workspace, ui({ cmdOpen: true, cmdQuery: `q${tick % 7}` }), actions, { ...env, nowMs: nowMs + tick * 1000, memo });
  });
});

describe("the plan section alone", () => {
  const frame = modelFrame(workspace, {}, env);
  const input = (memo: PlanMemo, extra: Record<string, unknown> = {}) => ({
    workspace, ui: ui(extra), frame, actions, latest: () => workspace, bases: [], dark: false, memo,
  });
  bench("from nothing, roadmap tab", () => {
    buildPlanSection(input({}));
  });
  const memo: PlanMemo = {};
  let tick = 0;
  bench("redraw, roadmap tab", () => {
    tick += 1;
    buildPlanSection(input(memo, { cmdQuery: `q${tick % 7}` }));
  });
});

describe("a redraw after a reload that kept the plan (a run, an agent or a message changed)", () => {
  for (const tab of ["overview", "roadmap", "tasks", "team", "risks", "updates"]) {
    const memo = createModelMemo();
    let tick = 0;
    bench(`plan, ${tab} tab`, () => {
      tick += 1;
      const reloaded = { ...workspace, runs: [{ id: `run-${tick}` }], settings: { ...workspace.settings } };
      buildViewModel(reloaded, ui({ planTab: tab }), actions, { ...env, nowMs: nowMs + tick * 1000, memo });
    });
  }
});

describe("a redraw of the plan before any program is written (the placeholder program)", () => {
  const bare = JSON.parse(JSON.stringify(base));
  const memo = createModelMemo();
  let tick = 0;
  bench("from nothing, roadmap tab", () => {
    buildViewModel(bare, ui({}), actions, env);
  });
  bench("redraw, roadmap tab", () => {
    tick += 1;
    buildViewModel(bare, ui({ cmdOpen: true, cmdQuery: `q${tick % 7}` }), actions, { ...env, nowMs: nowMs + tick * 1000, memo });
  });
});
