// A new agent document made from a built-in base.
import type { AgentBase } from "./bases";
import type { AgentDoc } from "../model/core/records";

export interface NewAgentFields {
  id: string;
  name?: string;
  co?: string | null;
  accountId?: string | null;
}

/** A fresh agent document made from a base. */
export function newAgentDoc(base: AgentBase, fields: NewAgentFields, nowMs: number): AgentDoc {
  return {
    id: fields.id,
    name: fields.name ?? base.name ?? "",
    service: base.service ?? "",
    co: fields.co ?? null,
    base: base.id,
    baseVersion: typeof base.version === "number" ? base.version : 1,
    accountId: fields.accountId ?? null,
    status: "running",
    createdAt: new Date(nowMs).toISOString(),
    config: {},
    sort: nowMs,
  };
}
