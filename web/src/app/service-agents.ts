// The built-in service agents (the chief of staff, notes, commitments, ...) and the
// documents that make sure each one exists.
import { BASE_AGENTS, findBase, type AgentBase } from "../agents/bases";
import { newAgentDoc } from "../agents/new-agent";
import type { AgentDoc, AiAccountDoc, WorkspaceSnapshot } from "../model/core/records";
import { runnableAccountId } from "../model/setup/setup";

/** The built-in services: fixed agent id and the base it is made from. */
export const SERVICE_AGENTS: readonly { id: string; base: string }[] = [
  { id: "quenby", base: "coordinator" },
  { id: "notes", base: "notes" },
  { id: "commit", base: "commitments" },
  { id: "attention", base: "attention" },
  { id: "today", base: "today" },
  { id: "plan", base: "plan" },
  { id: "roadmap", base: "roadmap" },
];

/**
 * The agent documents the workspace is missing: absent service agents, then a calendar
 * watch for every company whose calendar agent has none. A base that is not known here
 * is passed over; its agent is made at a later load once the base exists.
 */
export function ensureServiceAgents(state: WorkspaceSnapshot, nowMs: number, bases: readonly AgentBase[] = BASE_AGENTS): AgentDoc[] {
  const agents: AgentDoc[] = Array.isArray(state.agents) ? state.agents : [];
  const accounts: AiAccountDoc[] = Array.isArray(state.ai_accounts) ? state.ai_accounts : [];
  const made: AgentDoc[] = [];

  for (const service of SERVICE_AGENTS) {
    if (agents.some((a) => a.id === service.id)) continue;
    const base = findBase(service.base, bases);
    if (!base) continue;
    made.push(newAgentDoc(base, { id: service.id, accountId: runnableAccountId({ ai_accounts: accounts }) }, nowMs));
  }

  const watchBase = findBase("calwatch", bases);
  if (watchBase) {
    const served = new Set<string>();
    for (const a of agents) if (a.base === "calwatch" && typeof a.co === "string") served.add(a.co);
    for (const a of agents) {
      if (a.base !== "calendar" || typeof a.co !== "string" || !a.co || served.has(a.co)) continue;
      served.add(a.co);
      made.push(newAgentDoc(watchBase, { id: `calw-${a.co}`, co: a.co, accountId: a.accountId ?? null }, nowMs));
    }
  }
  return made;
}
