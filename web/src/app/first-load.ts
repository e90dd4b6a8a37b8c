import type { ZarnApi } from "../bridge/api-types";
import type { WorkspaceState } from "../model/records";

// The page's first load, started as its script runs rather than after React's
// first render and paint: the answer travels while the page draws its blank block.
let early: { api: ZarnApi; state: Promise<WorkspaceState> } | null = null;

export function startFirstLoad(api: ZarnApi): void {
  const state = api.getState();
  state.catch(() => undefined); // the taker sees the failure; until then it is not unhandled
  early = { api, state };
}

/** The load started for this api, once; else a new one. */
export function takeFirstLoad(api: ZarnApi): Promise<WorkspaceState> {
  const started = early?.api === api ? early.state : null;
  early = null;
  return started ?? api.getState();
}
