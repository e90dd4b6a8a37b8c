// The Memory screen's model from nothing as the page builds it: with a memo of its own, the
// first build (what the frame that shows the screen waits on), then each slice the screen runs
// after a frame (the graph, then its search), and the build again once the graph is whole.
// The page never builds a large graph in one go, so a single build without a memo is not
// what anyone waits for.
import { buildViewModel, createModelMemo, type ModelActions, type ModelEnv } from "../src/model/shell/view-model";
import type { WorkspaceState } from "../src/model/core/records";

/** The time of each step, in the order the page runs them. */
export function memorySteps(workspace: WorkspaceState, ui: Record<string, unknown>, actions: ModelActions, env: ModelEnv): number[] {
  const memo = createModelMemo();
  const times: number[] = [];
  // A step that finishes the graph asks for a redraw; the last of the search asks for none.
  let redraw = false;
  const asking: ModelActions = { ...actions, setUi: () => void (redraw = true) };
  const timed = <T,>(run: () => T): T => {
    const began = performance.now();
    const out = run();
    times.push(performance.now() - began);
    return out;
  };
  const build = () => buildViewModel(workspace, ui, asking, { ...env, memo });
  let pending = timed(build).memoryScreen?.graphPending ?? null;
  while (pending) {
    const step = pending;
    if (!timed(() => step.step())) continue;
    redraw = false;
    step.done();
    pending = redraw ? timed(build).memoryScreen?.graphPending ?? null : null;
  }
  return times;
}
