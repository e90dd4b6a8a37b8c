// What building the screen model is given besides the workspace and the UI state: the actions
// it may call, the moment and zone, and the memo kept between builds. Held apart from the build
// so that the screens' table can name them without importing the build that reads the table.
import type { AgentBase } from "../../agents/bases";
import type { CalendarMemo } from "../calendar/calendar";
import type { DayMemo } from "../calendar/day";
import type { EventIndex } from "../calendar/event-index";
import type { CommitmentsMemo } from "../commitments/commitments";
import type { QueueMemo } from "../commitments/queue";
import type { CompaniesMemo } from "../companies/companies";
import type { MemoSlot } from "../core/memo-slot";
import type { StoredCollection, WorkspaceDoc, WorkspaceState } from "../core/records";
import type { MemoryMemo } from "../memory/memory-screen";
import type { NotesMemo } from "../notes/notes-screen";
import type { PlanActions, PlanMemo } from "../plans/plan-section";
import type { RuleCountMemo } from "../setup/setup-rules";
import type { SetupServices } from "../setup/setup-section";
import type { UiFields } from "../core/ui-state";

/** What the model may ask of the actions object. */
export interface ModelActions {
  setUi(patch: UiFields): void;
  toast(text: string): void;
  setSetting(key: string, value: unknown): Promise<unknown>;
  patch(collection: StoredCollection, id: string, patch: Record<string, unknown>): Promise<unknown>;
  offerUndo(label: string, reversal: () => unknown): void;
  decide(id: string, approve: boolean): Promise<void>;
  request(fields: { service?: string; agentId?: string; reason: string }): Promise<unknown>;
  revokePublication?: PlanActions["revokePublication"];
  readDocument?: PlanActions["readDocument"];
  exportFile?: PlanActions["exportFile"];
  exportWorkbook?: PlanActions["exportWorkbook"];
  publishDocument?: PlanActions["publishDocument"];
  copyText?: PlanActions["copyText"];
  sendToQuenby(text: string): Promise<unknown>;
  put(collection: StoredCollection, doc: WorkspaceDoc): Promise<unknown>;
  remove(collection: StoredCollection, id: string): Promise<unknown>;
  runAgent?(id: string, reason?: string | null): Promise<unknown>;
}

export interface ModelEnv {
  /** The real time in milliseconds. */
  nowMs: number;
  /** The machine's IANA zone. */
  systemZone: string;
  /** The workspace as held when a control is used; defaults to the one the model was built from. */
  latest?: () => WorkspaceState;
  bases?: readonly AgentBase[];
  /** Kept by the caller between builds: parts of the last model that the next one may reuse. */
  memo?: ModelMemo;
  /** The actions and bridge calls of the Setup screen; without them its section is not built. */
  setup?: SetupServices;
}

export interface ModelMemo {
  calendar: CalendarMemo;
  events?: MemoSlot<EventIndex>;
  zoneName?: MemoSlot<string>;
  queue?: QueueMemo;
  commitments?: CommitmentsMemo;
  setupRules?: RuleCountMemo;
  plan?: PlanMemo;
  memory?: MemoryMemo;
  companies?: CompaniesMemo;
  notes?: NotesMemo;
  day?: DayMemo;
}

export function createModelMemo(): ModelMemo {
  return { calendar: {}, plan: {} };
}
