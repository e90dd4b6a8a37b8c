// The notices step AppRoot runs after each new workspace and panel change.
import { useEffect, useRef } from "react";
import type { ZarnApi } from "../bridge/api-types";
import { effectiveRules } from "../model/core/defaults";
import {
  collectInboxItems,
  diffNotified,
  inboxInputs,
  lastMessageItem,
  sameIds,
  withInboxItem,
  type InboxItem,
} from "../model/commitments/notices";
import type { WorkspaceState } from "../model/core/records";
import { postNotices } from "./post-notices";

/**
 * One step at a time; a change that arrives during a step is picked up by the next change.
 * `workspace` is null until the first load has finished, and while the lock is up.
 */
export function useNoticesStep(api: ZarnApi, workspace: WorkspaceState | null, quenbyOpen: boolean, now: () => number): void {
  const running = useRef(false);
  const made = useRef<{ key: readonly unknown[]; open: InboxItem[]; closed: InboxItem[] } | null>(null);
  useEffect(() => {
    if (!workspace || running.current) return;
    // Made again only when a collection the items come from changed; opening or closing the
    // panel only adds or drops the last message, so it runs inside the click without a rebuild.
    const key = inboxInputs(workspace);
    if (!made.current || made.current.key.some((k, i) => k !== key[i])) {
      const open = collectInboxItems(workspace, { quenbyOpen: true });
      const message = lastMessageItem(workspace);
      made.current = { key, open, closed: message ? withInboxItem(open, message) : open };
    }
    const items = quenbyOpen ? made.current.open : made.current.closed;
    const stored = workspace.settings?.notified;
    const { fresh, seen } = diffNotified(items, stored);
    // Nothing seen and nothing stored: writing an empty list would only cost a reload.
    const nothingToKeep = seen.length === 0 && stored === undefined;
    if (fresh.length === 0 && (nothingToKeep || sameIds(seen, stored))) return;
    running.current = true;
    void (async () => {
      try {
        await postNotices(fresh, { focused: document.hasFocus(), rules: effectiveRules(workspace.settings?.rules), now: now() });
        await api.setSetting("notified", seen);
      } catch {
        // the next change tries again
      } finally {
        running.current = false;
      }
    })();
  }, [api, workspace, quenbyOpen, now]);
}
