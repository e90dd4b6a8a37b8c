// Every screen's model over two workspaces: the native store benchmark's (21,000 documents,
// 1,150 of one shape without dates in each collection) and the window benchmark's 20,200
// events of ten companies with a crowded week (model-bench-env), where the calendar, Flow,
// Today and the sync rules have something to place. Each is built from nothing and redrawn a
// minute later over the same workspace (the clock's redraw); the Flow view is the baseline.
// Before the runs, the models that have a goal (under 8 ms from nothing) are timed over the
// events workspace and printed with their ratio to the goal. Memory's is built as the page
// builds it (memory-steps): its figure is the longest step, what a frame waits on, with every
// step together beside it.
import { bench, describe } from "vitest";
import { memoryApi } from "../src/bridge/memory-api";
import type { WorkspaceState } from "../src/model/records";
import { buildViewModel, createModelMemo } from "../src/model/view-model";
import { actions as eventActions, env as eventEnv, workspace as eventsWorkspace } from "./model-bench-env";
import { memorySteps } from "./memory-steps";
import { dozenRules, manyCommitments } from "./model-extras";
import { stubActions } from "./stub-actions";
import { storeWorkspace } from "./store-workspace";

const GOAL_MS = 8;
// Builds before the timed ones, and the timed ones: enough that a collection pause or a late
// compile moves the median no more than one build.
const WARM_UP = 10;
const TIMED = 30;
const noop = async () => null;
const setupEnv = { setup: { actions: { ...stubActions(), stopAgent: noop, signIn: noop, runAgent: async () => undefined, revealData: async () => {} }, api: memoryApi() } };
const ui = (view: string) => ({ view, calView: "hub", weekOffset: 0, vw: 1440, stepsDone: {}, setupStep: 2 });
const VIEWS = ["flow", "today", "calendar", "commitments", "notes", "memory", "plan", "companies", "agents", "setup"];
const label = (view: string) => (view === "flow" ? "flow (baseline)" : view === "calendar" ? "calendar, hub lens" : view === "setup" ? "setup, sync rules step" : view);

const WORKSPACES: { name: string; workspace: WorkspaceState; nowMs: number }[] = [
  { name: "the store benchmark's 21,000 documents", workspace: storeWorkspace(), nowMs: Date.parse("2026-12-16T11:00:00Z") },
  { name: "20,200 events of ten companies", workspace: eventsWorkspace, nowMs: eventEnv.nowMs },
];

// The models with a goal, each built from nothing forty times over its workspace, the first ten untimed (read from
// JSON once, as the page holds it). Commitments and the sync rules get what their own
// benchmarks add to the workspace.
function goalTable() {
  const extra: Record<string, WorkspaceState> = {
    commitments: JSON.parse(JSON.stringify({ ...eventsWorkspace, ...manyCommitments() })),
    setup: JSON.parse(JSON.stringify({ ...eventsWorkspace, settings: { ...eventsWorkspace.settings, mirror_rules: dozenRules() } })),
  };
  const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;
  const lines = [`screen models from nothing over 20,200 events (goal: under ${GOAL_MS} ms):`];
  const line = (name: string, times: number[], goal: boolean) => {
    // The first builds run before the code is compiled: a page that has run a while has it.
    const steady = times.slice(WARM_UP);
    const mid = median(steady);
    return `  ${name.padEnd(24)} median ${mid.toFixed(1)} ms (min ${Math.min(...steady).toFixed(1)}, max ${Math.max(...steady).toFixed(1)})${goal ? `, ratio to the goal ${(mid / GOAL_MS).toFixed(2)}` : ""}`;
  };
  for (const view of ["memory", "calendar", "flow", "commitments", "today", "setup"]) {
    const workspace = extra[view] ?? eventsWorkspace;
    if (view === "memory") {
      const runs = Array.from({ length: WARM_UP + TIMED }, () => memorySteps(workspace, ui(view), eventActions, { ...eventEnv, ...setupEnv }));
      lines.push(line("memory, longest step", runs.map((steps) => Math.max(...steps)), true));
      lines.push(line(`  all ${runs[0]!.length} steps together`, runs.map((steps) => steps.reduce((a, b) => a + b, 0)), false));
      continue;
    }
    const times: number[] = [];
    for (let run = 0; run < WARM_UP + TIMED; run += 1) {
      const began = performance.now();
      buildViewModel(workspace, ui(view), eventActions, { ...eventEnv, ...setupEnv });
      times.push(performance.now() - began);
    }
    lines.push(line(label(view), times, true));
  }
  console.log(lines.join("\n"));
}
goalTable();

for (const { name, workspace, nowMs } of WORKSPACES) {
  const actions = stubActions();
  const env = { nowMs, systemZone: "UTC", ...setupEnv };
  describe(`${name}: from nothing (a workspace just loaded)`, () => {
    for (const view of VIEWS) bench(label(view), () => void buildViewModel(workspace, ui(view), actions, env));
  });

  describe(`${name}: redrawn a minute later over the same workspace`, () => {
    for (const view of VIEWS) {
      const memo = createModelMemo();
      let tick = 0;
      bench(label(view), () => {
        tick += 1;
        buildViewModel(workspace, ui(view), actions, { ...env, nowMs: nowMs + tick * 60_000, memo });
      });
    }
  });
}
