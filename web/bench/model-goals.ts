// The screen models that have a goal (under 8 ms from nothing) over the 20,200-event workspace,
// as the page's bundled code builds them; run by bench/model-goals.mjs, which bundles this file.
// Each is built from nothing forty times, the first ten untimed, and printed with its ratio to
// the goal and to Flow's, timed alike in the same run. Memory's is built as the page builds it
// (memory-steps): its figure is the longest step, what a frame waits on, with every step
// together beside it.
import type { WorkspaceState } from "../src/model/core/records";
import { buildViewModel, createModelMemo } from "../src/model/shell/view-model";
import { memorySteps } from "./memory-steps";
import { actions as eventActions, env as eventEnv, workspace as eventsWorkspace } from "./model-bench-env";
import { dozenRules, manyCommitments } from "./model-extras";
import { label, setupEnv, ui } from "./model-views";

const GOAL_MS = 8;
// Builds before the timed ones, and the timed ones: enough that a collection pause or a late
// compile moves the median no more than one build.
const WARM_UP = 10;
const TIMED = 30;

// Each over its workspace, read from JSON once, as the page holds it; commitments and the sync
// rules get what their own benchmarks add to it.
const extra: Record<string, WorkspaceState> = {
  commitments: JSON.parse(JSON.stringify({ ...eventsWorkspace, ...manyCommitments() })),
  setup: JSON.parse(JSON.stringify({ ...eventsWorkspace, settings: { ...eventsWorkspace.settings, mirror_rules: dozenRules() } })),
};
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;
// The first builds run before the code is compiled: a page that has run a while has it.
const steady = (times: number[]) => times.slice(WARM_UP);

function timed(view: string): number[] {
  const times: number[] = [];
  for (let run = 0; run < WARM_UP + TIMED; run += 1) {
    // A memo of its own, holding nothing: the page always builds with one, and a workspace just
    // loaded finds it empty.
    const memo = createModelMemo();
    const began = performance.now();
    buildViewModel(extra[view] ?? eventsWorkspace, ui(view), eventActions, { ...eventEnv, ...setupEnv, memo });
    times.push(performance.now() - began);
  }
  return steady(times);
}

const memoryRuns = Array.from({ length: WARM_UP + TIMED }, () => memorySteps(eventsWorkspace, ui("memory"), eventActions, { ...eventEnv, ...setupEnv })).slice(WARM_UP);
const rows: [string, number[], boolean][] = [
  ["memory, longest step", memoryRuns.map((steps) => Math.max(...steps)), true],
  [`  all ${memoryRuns[0]!.length} steps together`, memoryRuns.map((steps) => steps.reduce((a, b) => a + b, 0)), false],
  ...["calendar", "flow", "commitments", "today", "setup"].map((view): [string, number[], boolean] => [label(view), timed(view), true]),
];
const flow = median(rows.find(([name]) => name === label("flow"))![1]);
const lines = [`screen models from nothing over 20,200 events, bundled as the page runs them (goal: under ${GOAL_MS} ms):`];
for (const [name, times, goal] of rows) {
  const mid = median(times);
  const ratios = goal ? `, ratio to the goal ${(mid / GOAL_MS).toFixed(2)}, to flow ${(mid / flow).toFixed(2)}` : "";
  lines.push(`  ${name.padEnd(24)} median ${mid.toFixed(1)} ms (min ${Math.min(...times).toFixed(1)}, max ${Math.max(...times).toFixed(1)})${ratios}`);
}
console.log(lines.join("\n"));
