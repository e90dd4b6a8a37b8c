// What every tab's part of the Plan screen model works from: the shown program, its plan
// core and lists, and the edit helpers that write through the program writer.
import type { PlanCore } from "./plan";
import type { PlanInput, ProgramLists } from "./plan-view";
import type { ProgramWriter } from "./program-writer";
import type { AgentDoc, RoadmapDoc, StoredCollection, WorkspaceDoc } from "../core/records";
import type { Edit } from "./roadmap-edit";

export interface PlanScope extends Omit<PlanInput, "dark" | "memo" | "clock"> {
  /** The real time when a handler runs. */
  clock: () => number;
  program: RoadmapDoc;
  planReal: boolean;
  id: string;
  name: string;
  tab: string;
  core: PlanCore;
  lists: ProgramLists;
  /** The Roadmap agent as loaded for this build. */
  agent: AgentDoc | null;
  writer: ProgramWriter;
  put(collection: StoredCollection, doc: WorkspaceDoc): Promise<unknown>;
  patch(collection: StoredCollection, id: string, patch: Record<string, unknown>): Promise<unknown>;
  remove(collection: StoredCollection, id: string): Promise<unknown>;
  /** Applies a change to the newest program; on the placeholder it says to create one first. */
  edit(change: (p: RoadmapDoc) => Edit, quiet?: boolean): Promise<Edit | null>;
  fire(change: (p: RoadmapDoc) => Edit): void;
  /** The placeholder owns no team or register: its edits would land on real people. */
  refusedOnPlaceholder(): boolean;
  /** The Roadmap agent of the newest loaded workspace. */
  agentNow(): AgentDoc | null;
  ask(reason: string, toast: string): void;
  nowIso(): string;
  personName(id: string | null): string | null;
}

export const str = (v: unknown): string => (typeof v === "string" ? v : "");
export const missing = () => Promise.reject(new Error("This action is not available here."));
