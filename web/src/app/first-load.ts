// The page's first load, sent as early as the script runs.
import type { ZarnApi } from "../bridge/api-types";
import type { WorkspaceState } from "../model/records";

/** The page's first load, and whether a change was announced since it was sent. */
export interface FirstLoad {
  state: Promise<WorkspaceState>;
  changed(): boolean;
  /** Stops listening for changes on the load's behalf. */
  stop(): void;
}

// The page's first load, started as its script runs rather than after React's
// first render and paint: the answer travels while the page draws its blank block.
// It listens from before the load is sent: a change announced before the page's own
// listener is in place would otherwise reach nobody, and the screen would stay stale.
let early: { api: ZarnApi; load: FirstLoad } | null = null;

export function startFirstLoad(api: ZarnApi): void {
  let changed = false;
  const stop = api.onChange(() => {
    changed = true;
  });
  const state = api.getState();
  state.catch(() => undefined); // the taker sees the failure; until then it is not unhandled
  early = { api, load: { state, changed: () => changed, stop } };
}

/** The load started for this api, once; else a new one. */
export function takeFirstLoad(api: ZarnApi): FirstLoad {
  const started = early?.api === api ? early.load : null;
  if (early && !started) early.load.stop();
  early = null;
  return started ?? { state: api.getState(), changed: () => false, stop: () => {} };
}
