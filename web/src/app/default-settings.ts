import type { AgentBase } from "../agents/bases";
import type { ZarnApi } from "../bridge/api-types";
import { defaultProfile, defaultRules, defaultRunner } from "../model/defaults";
import { collectInboxItems, diffNotified } from "../model/notices";
import type { WorkspaceSnapshot, WorkspaceState } from "../model/records";
import { ensureServiceAgents } from "./service-agents";

export interface FirstStartContext {
  zone: string;
  nowMs: number;
  bases?: readonly AgentBase[];
}

/**
 * Writes the settings a first start needs (each only when absent), then the service agents.
 * Answers whether it wrote anything.
 */
export async function ensureDefaultSettings(
  api: Pick<ZarnApi, "setSetting" | "put">,
  state: WorkspaceSnapshot,
  context: FirstStartContext,
): Promise<boolean> {
  const settings = state.settings ?? {};
  let wrote = false;
  const write = async (call: () => Promise<unknown>) => {
    wrote = true;
    await call();
  };
  if (settings.profile === undefined) await write(() => api.setSetting("profile", defaultProfile(context.zone)));
  if (settings.rules === undefined) await write(() => api.setSetting("rules", defaultRules()));
  if (settings.runner === undefined) await write(() => api.setSetting("runner", defaultRunner()));
  // The notices step's first pass only records what is there; doing it here saves it a reload.
  if (settings.notified === undefined) {
    const { seen } = diffNotified(collectInboxItems({ ...state, settings } as WorkspaceState, { quenbyOpen: false }), undefined);
    await write(() => api.setSetting("notified", seen));
  }
  for (const agent of ensureServiceAgents(state, context.nowMs, context.bases)) {
    await write(() => api.put("agents", agent));
  }
  return wrote;
}
