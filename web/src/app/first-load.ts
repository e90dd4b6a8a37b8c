// The page's first load, sent as early as the script runs.
import type { StatePart, ZarnApi } from "../bridge/api-types";
import type { WorkspaceState } from "../model/core/records";

const DAY_MS = 86_400_000;

/** What the opening screen and the shell need at once: everything but the long histories,
 * and of the events those of the weeks around now (wide enough for any zone). The rest
 * follows the first paint; meanwhile the screens that show it find it empty. */
export function openingPart(nowMs: number): StatePart {
  const day = (ms: number) => new Date(ms).toISOString().slice(0, 10);
  return { later: ["runs", "notes", "messages", "attention"], events_from: day(nowMs - 8 * DAY_MS), events_to: day(nowMs + 15 * DAY_MS) };
}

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
  const state = api.getState(openingPart(Date.now()));
  state.catch(() => undefined); // the taker sees the failure; until then it is not unhandled
  early = { api, load: { state, changed: () => changed, stop } };
}

/** The load started for this api, once; else a new one. */
export function takeFirstLoad(api: ZarnApi): FirstLoad {
  const started = early?.api === api ? early.load : null;
  if (early && !started) early.load.stop();
  early = null;
  return started ?? { state: api.getState(openingPart(Date.now())), changed: () => false, stop: () => {} };
}
