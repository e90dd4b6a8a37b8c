// The shape of the Plan screen's model: what its build is given and keeps, and what the screen
// reads. The tab parts (plan-tasks, plan-program, ...) each fill a piece of `PlanView`; they and
// the build that joins them both read it here, so neither imports the other for its types.
import type { AgentBase } from "../../agents/bases";
import type { Frame } from "../core/frame";
import type { MemoSlot } from "../core/memo-slot";
import type {
  AgentDoc,
  CompanyDoc,
  PersonDoc,
  ProgramContextDoc,
  RiskDoc,
  RoadmapDoc,
  StoredCollection,
  WorkspaceDoc,
  WorkspaceState,
} from "../core/records";
import type { LanguageCode } from "./language";
import type { DecoratedTask, PlanCore, PlanCounters, PlanPick, ProgramIndex, SyncRow } from "./plan";
import type { cadencePreview, CadenceForm } from "./plan-planner";
import type { DeleteSummary } from "./program-delete";
import type { ProgramWriter } from "./program-writer";
import type { DimensionForm, DropTarget, NewTask } from "./roadmap-edit";
import type { UpdatesActions, UpdatesView } from "./updates-section";
import type { UiFields } from "../core/ui-state";

export interface PlanActions {
  setUi(patch: UiFields): void;
  toast(text: string): void;
  request(fields: { agentId?: string; service?: string; reason: string }): Promise<unknown>;
  put?(collection: StoredCollection, doc: WorkspaceDoc): Promise<unknown>;
  patch?(collection: StoredCollection, id: string, patch: Record<string, unknown>): Promise<unknown>;
  remove?(collection: StoredCollection, id: string): Promise<unknown>;
  decide?(id: string, approve: boolean): Promise<unknown>;
  revokePublication?(id: string): Promise<unknown>;
  readDocument?(name: string, data: string): Promise<string>;
  exportFile?: UpdatesActions["exportFile"];
  exportWorkbook?: UpdatesActions["exportWorkbook"];
  publishDocument?: UpdatesActions["publishDocument"];
  copyText?: UpdatesActions["copyText"];
}

export interface PlanMemo {
  core?: { keys: unknown[]; value: PlanCore };
  writer?: { actions: PlanActions; latest: () => WorkspaceState; value: ProgramWriter };
  // Each keyed on the collections it reads: a reload keeps an unchanged collection's array.
  programs?: MemoSlot<ProgramIndex>;
  companies?: MemoSlot<CompanyIndex>;
  picks?: MemoSlot<PlanView["picks"]>;
  lists?: MemoSlot<ProgramLists>;
  agent?: MemoSlot<{ agent: AgentDoc | null }>;
}

export interface CompanyIndex {
  list: CompanyDoc[];
  byId: Map<string, CompanyDoc>;
  choices: { id: string; label: string }[];
}

export interface PlanInput {
  workspace: WorkspaceState;
  ui: UiFields;
  frame: Frame;
  actions: PlanActions;
  latest: () => WorkspaceState;
  bases: readonly AgentBase[];
  dark: boolean;
  memo?: PlanMemo;
  /** The real time when a handler runs. */
  clock?: () => number;
}

/** What the shown program reads of the context, people and risk collections. */
export interface ProgramLists {
  counters: PlanCounters;
  team: PersonDoc[];
  docs: ProgramContextDoc[];
  risks: RiskDoc[];
}

export interface TaskRowActions {
  canBreakDown: boolean;
  piecesLabel: string | null;
  keepLabel: string;
  onBreakDown(): void;
  onAcceptAll(): void;
  onKeep(): void;
  deleteText: { title: string; text: string };
  onDelete(): void;
}

export interface PersonForm {
  name: string;
  role: string;
  capacity: string;
}

export interface PlanView {
  core: PlanCore;
  counters: PlanCounters;
  program: RoadmapDoc;
  planReal: boolean;
  tab: string;
  tabs: { id: string; label: string; active: boolean; mark: string; warn: boolean; onPick(): void }[];
  picks: (PlanPick & { onPick(): void })[];
  companies: { id: string; label: string }[];
  company: { name: string; color: string } | null;
  filters: { id: string; label: string; active: boolean; onPick(): void }[];
  taskRows: DecoratedTask[];
  taskCountLabel: string;
  rmView: string;
  rmArts: boolean;
  detail: DecoratedTask | null;
  artView: PlanCore["artifacts"][number] | null;
  syncRows: (SyncRow & { onSync(): void })[];
  team: PersonDoc[];
  ownerName(id: string | null): string | null;
  hasRoadmapAgent: boolean;
  readDocument(name: string, data: string): Promise<string>;
  toast(text: string): void;
  // task edits
  onPrev(id: string): void;
  onNext(id: string): void;
  onSprintChange(id: string, sprint: string): void;
  onPtsChange(id: string, value: string): void;
  onAccept(id: string): void;
  onDiscard(id: string): void;
  onDrop(id: string, target: DropTarget): void;
  onOwner(taskId: string, personId: string): void;
  rowActions(id: string): TaskRowActions | null;
  addTask(form: NewTask): Promise<boolean>;
  // board
  setUi(patch: UiFields): void;
  onReplan(): void;
  // program and cadence
  onOutcome(text: string): void;
  addDimension(name: string): Promise<boolean>;
  /** Today in the profile's zone, what a date field shows when the program has no date. */
  todayKey: string;
  /** `start` is the dialog as it opened: only what changed from it is saved. */
  editDimension(id: string, start: DimensionForm, form: DimensionForm): Promise<boolean>;
  removeDimension(id: string, target: string | null): Promise<boolean>;
  onAddSprint(): void;
  onCapDown(): void;
  onCapUp(): void;
  onGenerate(): void;
  onAutoPlan(): void;
  cadencePreview(form: CadenceForm): ReturnType<typeof cadencePreview>;
  /** `start` is the dialog as it opened: only what changed from it is saved. */
  saveCadence(start: CadenceForm, form: CadenceForm): Promise<boolean>;
  createProgram(name: string, co: string): Promise<boolean>;
  deleteSummary(): DeleteSummary;
  deleteProgram(): Promise<boolean>;
  // context
  contextDocs: { id: string; kind: string; title: string; text: string; linesLabel: string }[];
  addContext(form: { title: string; kind: string; text: string }): Promise<boolean>;
  removeContext(id: string): void;
  draftButton: { label: string; disabled: boolean; hint: string | null };
  languageLine: { text: string; change: boolean } | null;
  onDraft(): void;
  languageDialog: { detected: boolean; text: string; choices: { code: LanguageCode; label: string }[] };
  chooseLanguage(code: LanguageCode): Promise<void>;
  draft: null | {
    head: string;
    figures: string;
    summary: string;
    rationale: string[];
    dims: { name: string; line: string; tasks: string[] }[];
  };
  approveDraft(approve: boolean): void;
  // team
  teamRows: {
    person: PersonDoc;
    name: string;
    role: string;
    line: string;
    pct: number;
    over: boolean;
    tasks: string;
    overText: string | null;
  }[];
  unowned: DecoratedTask[];
  addPerson(form: PersonForm): Promise<boolean>;
  /** `start` is the dialog as it opened: only what changed from it is saved. */
  editPerson(id: string, start: PersonForm, form: PersonForm): Promise<boolean>;
  removePerson(id: string): void;
  // risks
  riskRows: { risk: RiskDoc; closed: boolean; ownerLine: string }[];
  logRisk(form: { title: string; mitigation: string; impact: string; likelihood: string; owner: string }): Promise<boolean>;
  askRisks(): void;
  setRiskStatus(id: string, status: string): void;
  removeRisk(id: string): void;
  // updates, documents and shared links
  updates: UpdatesView | null;
  exportWorkbook(): void;
}
