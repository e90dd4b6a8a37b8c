// What a first start writes: the default settings and the service agents.
import type { AgentBase } from "../agents/bases";
import type { ZarnApi } from "../bridge/api-types";
import { defaultProfile, defaultRules, defaultRunner } from "../model/core/defaults";
import { collectInboxItems, diffNotified } from "../model/commitments/notices";
import type { WorkspaceSnapshot, WorkspaceState } from "../model/core/records";
import { ensureServiceAgents } from "./service-agents";

export interface FirstStartContext {
  zone: string;
  nowMs: number;
  bases?: readonly AgentBase[];
}

export interface DefaultWrites {
  /** Whether anything is written. */
  wrote: boolean;
  /** Settles once every write is answered; rejects with the first failure. */
  done: Promise<void>;
}

/**
 * Sends the writes a first start needs (each setting only when absent), then the service
 * agents, in that order and without waiting between them: the native side carries out a
 * page's calls in the order they arrive, so the page need not be free to answer each one
 * before the next goes (on a large workspace it is busy drawing the first screen).
 */
export function startDefaultWrites(
  api: Pick<ZarnApi, "setSetting" | "put">,
  state: WorkspaceSnapshot,
  context: FirstStartContext,
): DefaultWrites {
  const settings = state.settings ?? {};
  const calls: Promise<unknown>[] = [];
  if (settings.profile === undefined) calls.push(api.setSetting("profile", defaultProfile(context.zone)));
  if (settings.rules === undefined) calls.push(api.setSetting("rules", defaultRules()));
  if (settings.runner === undefined) calls.push(api.setSetting("runner", defaultRunner()));
  // The notices step's first pass only records what is there; doing it here saves it a reload.
  // A part lacks items of the inbox (runs, attention, messages): then the step records them.
  if (settings.notified === undefined && !state.pending?.length) {
    const { seen } = diffNotified(collectInboxItems({ ...state, settings } as WorkspaceState, { quenbyOpen: false }), undefined);
    calls.push(api.setSetting("notified", seen));
  }
  for (const agent of ensureServiceAgents(state, context.nowMs, context.bases)) calls.push(api.put("agents", agent));
  return { wrote: calls.length > 0, done: Promise.all(calls).then(() => undefined) };
}
