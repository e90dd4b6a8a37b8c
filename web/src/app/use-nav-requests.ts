// Navigation asked for from outside the page (an agent's tool writes `ui_nav`): each newer
// request than the last one followed moves the page, and may switch the appearance. While the
// user is in a dialog or the palette (`held`) a request is passed over, not kept for later.
import { useCallback, useRef } from "react";
import { systemZone } from "../model/core/defaults";
import { resolveZone } from "../model/core/frame";
import type { WorkspaceState } from "../model/core/records";
import type { Actions, UiPatch } from "./actions";
import { followNav } from "./nav";

function profileZone(state: WorkspaceState | null): string {
  return resolveZone(state?.settings?.profile?.timeZone, systemZone());
}

/** Follows the request a loaded workspace holds, if it is new since the page started. */
export function useNavRequests(
  now: () => number,
  setUi: (patch: UiPatch) => void,
  actions: Actions,
  held: () => boolean = () => false,
): (state: WorkspaceState) => void {
  const lastNavAt = useRef<number | null>(null);
  if (lastNavAt.current === null) lastNavAt.current = now();
  return useCallback(
    (state: WorkspaceState) => {
      const outcome = followNav(state.settings?.ui_nav, lastNavAt.current!, state.settings?.appearance, now(), profileZone(state));
      if (!outcome) return;
      lastNavAt.current = outcome.at;
      if (held()) return;
      if (outcome.appearance) actions.setSetting("appearance", outcome.appearance).catch(() => undefined);
      setUi(outcome.ui);
    },
    [now, setUi, actions, held],
  );
}
