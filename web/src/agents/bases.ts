// The built-in agent bases: one file shared with the native build.
import baseAgentSet from "../../../src/agents/base-agents.json";

export interface AgentBase {
  id: string;
  name?: string;
  label?: string;
  version?: number;
  service?: string;
  provider?: string;
  perCompany?: boolean;
  blurb?: string;
  instructions?: string;
  skills?: Record<string, string>;
  skills_off?: string[];
  mcps?: string[];
  schedule?: Record<string, boolean>;
  perms?: Record<string, string>;
  tools?: { allow?: string[]; write?: string[]; deny?: string[] };
  task?: string;
  model?: string;
}

function readBases(set: unknown): AgentBase[] {
  const bases = (set as { bases?: unknown } | null)?.bases;
  if (!Array.isArray(bases)) return [];
  return bases.filter((b): b is AgentBase => !!b && typeof b === "object" && typeof (b as AgentBase).id === "string");
}

export const BASE_AGENTS: readonly AgentBase[] = readBases(baseAgentSet);

export function findBase(id: string, bases: readonly AgentBase[] = BASE_AGENTS): AgentBase | undefined {
  return bases.find((b) => b.id === id);
}
