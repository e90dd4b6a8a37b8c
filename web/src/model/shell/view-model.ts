// The one flat screen model, rebuilt on every render from the workspace, the UI state, the
// actions and the moment. Building it reads no clock, no document and no randomness; the
// handlers it holds only call the actions when used.
import type { AgentBase } from "../../agents/bases";
import { buildCalendarSection, type CalendarMemo, type CalendarSection } from "../calendar/calendar";
import { buildCommitmentsSection, NO_COMMITMENTS, type CommitmentsMemo, type CommitmentsSection } from "../commitments/commitments";
import { nextAppearance, appearanceModes } from "../core/colours";
import { rememberedDay, type DayMemo } from "../calendar/day";
import { buildEventDrawer, type EventDrawerModel } from "../calendar/event-drawer";
import { indexEvents, type EventIndex } from "../calendar/event-index";
import { modelFrame, type Frame } from "../core/frame";
import { remember, type MemoSlot } from "../core/memo-slot";
import { slotLabelIn } from "../agents/slot-label";
import { buildMirroringSection, type MirroringSection } from "../calendar/mirroring";
import { buildQueueSection, type QueueMemo, type QueueSection } from "../commitments/queue";
import type { StoredCollection, WorkspaceDoc, WorkspaceState } from "../core/records";
import type { RuleCountMemo } from "../setup/setup-rules";
import type { CompaniesMemo } from "../companies/companies";
import type { MemoryMemo } from "../memory/memory-screen";
import type { NotesMemo } from "../notes/notes-screen";
import type { PlanActions, PlanMemo } from "../plans/plan-section";
import { NO_SCREEN_MODELS, screenOf, type ScreenModels } from "./screens";
import type { SetupServices } from "../setup/setup-section";
import { buildShellSection, type ShellSection } from "./shell";
import { NO_CALENDAR, showsCalendar } from "./shown-sections";
import { zoneName as zoneNameAt } from "../calendar/today";

/** What the model may ask of the actions object. */
export interface ModelActions {
  setUi(patch: Record<string, unknown>): void;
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

export interface AppearanceOption {
  id: string;
  label: string;
  title: string;
  active: boolean;
  onPick(): void;
}

export interface ViewModel extends ShellSection, CalendarSection, MirroringSection, QueueSection, CommitmentsSection, ScreenModels {
  frame: Frame;
  mode: string;
  modeSwitch: AppearanceOption[];
  drawer: EventDrawerModel | null;
  ws: WorkspaceState;
  ui: Record<string, unknown>;
  act: ModelActions;
  /** The newest loaded workspace, for read-modify-write at the click. */
  latest: () => WorkspaceState;
  bases: readonly AgentBase[];
  /** A scheduler slot label ("18:00", "Tue 06:00") moved from the machine's zone into the profile's. */
  slotLabel(label: string): string;
}

export function buildViewModel(
  workspace: WorkspaceState,
  ui: Record<string, unknown>,
  actions: ModelActions,
  env: ModelEnv,
): ViewModel {
  const frame = modelFrame(workspace, ui as { clock?: number | null; weekOffset?: number }, env);
  const stored = workspace.settings?.appearance?.mode;
  const mode = typeof stored === "string" && stored ? stored : "light";
  const latest = env.latest ?? (() => workspace);
  const bases = env.bases ?? [];

  const mirroring = buildMirroringSection({ workspace, ui, frame, actions, latest, bases });
  const shell = buildShellSection({ workspace, ui, frame, mode, actions, onRunCheck: mirroring.onRunCheck, systemZone: env.systemZone });
  // One index of the events per list, for every week and day placed while the list lasts.
  const memo = env.memo;
  const eventIndex = memo && (() => remember((memo.events ??= {}), [workspace.events], () => indexEvents(workspace.events ?? [])));
  const calendar = showsCalendar(ui.view)
    ? buildCalendarSection({ workspace, eventIndex, ui, frame, dark: mode !== "light", actions, systemZone: env.systemZone, memo: env.memo?.calendar })
    : NO_CALENDAR;
  const drawer = buildEventDrawer({ workspace, ui, frame, actions, latest });
  // The queue shows in the chief-of-staff bar of every screen; the commitment lists only where drawn.
  const queue = buildQueueSection({ workspace, ui, dark: mode !== "light", actions, memo: env.memo && (env.memo.queue ??= {}) });
  const commitments =
    ui.view === "commitments" || ui.view === "today"
      ? buildCommitmentsSection({ workspace, ui, frame, dark: mode !== "light", actions, latest, memo: env.memo && (env.memo.commitments ??= {}) })
      : NO_COMMITMENTS;
  const dark = mode !== "light";
  if (env.memo && !env.memo.memory) env.memo.memory = {};
  if (env.memo && !env.memo.companies) env.memo.companies = {};
  const day = () => rememberedDay(workspace, frame, env.memo && (env.memo.day ??= {}), eventIndex);
  const slotLabel = (label: string) => slotLabelIn(label, frame.nowMs, env.systemZone, frame.zone);
  const zoneName = () => remember(memo && (memo.zoneName ??= {}), [frame.zone, frame.todayKey, frame.now.offset], () => zoneNameAt(frame));
  const shown = screenOf(ui.view)?.model?.({ workspace, ui, frame, actions, latest, bases, dark, env, queue, commitments, day, slotLabel, zoneName });
  const models: ScreenModels = { ...NO_SCREEN_MODELS, ...shown };

  const modeSwitch = appearanceModes.map((m) => ({
    id: m.id,
    label: m.label,
    title: `${m.label} mode`,
    active: m.id === mode,
    onPick: () => {
      const next = nextAppearance(mode, m.id);
      if (next) void actions.setSetting("appearance", next).catch(() => undefined);
    },
  }));

  // Object.assign rather than spreads: far quicker for objects this wide.
  return Object.assign({}, shell, calendar, mirroring, queue, commitments, models, { frame, mode, modeSwitch, drawer, ws: workspace, ui, act: actions, latest, bases, slotLabel });
}
