import type { CollectionName } from "./records";

/** The collections of `get_state`, in its order. */
export const COLLECTIONS: readonly CollectionName[] = [
  "companies",
  "projects",
  "events",
  "commitments",
  "proposals",
  "messages",
  "agents",
  "ai_accounts",
  "sources",
  "roadmaps",
  "program_docs",
  "people",
  "risks",
  "program_updates",
  "publications",
  "playbooks",
  "attention",
  "notes",
  "runs",
];
