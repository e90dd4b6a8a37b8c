// The one flat screen model, rebuilt on every render from the workspace, the UI state, the
// actions and the moment. Building it reads no clock, no document and no randomness; the
// handlers it holds only call the actions when used.
import type { AgentBase } from "../agents/bases";
import { buildCalendarSection, type CalendarMemo, type CalendarSection } from "./calendar";
import { buildCommitmentsSection, NO_COMMITMENTS, type CommitmentsMemo, type CommitmentsSection } from "./commitments";
import { nextAppearance, appearanceModes } from "./colours";
import { buildEventDrawer, type EventDrawerModel } from "./event-drawer";
import { modelFrame, type Frame } from "./frame";
import { buildMirroringSection, type MirroringSection } from "./mirroring";
import { buildQueueSection, type QueueMemo, type QueueSection } from "./queue";
import type { StoredCollection, WorkspaceState } from "./records";
import { buildShellSection, type ShellSection } from "./shell";

/** What the model may ask of the actions object. */
export interface ModelActions {
  setUi(patch: Record<string, unknown>): void;
  toast(text: string): void;
  setSetting(key: string, value: unknown): Promise<unknown>;
  patch(collection: StoredCollection, id: string, patch: Record<string, unknown>): Promise<unknown>;
  offerUndo(label: string, reversal: () => unknown): void;
  decide(id: string, approve: boolean): Promise<void>;
  request(fields: { service: string; reason: string }): Promise<unknown>;
  sendToQuenby(text: string): Promise<unknown>;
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
}

export interface ModelMemo {
  calendar: CalendarMemo;
  queue?: QueueMemo;
  commitments?: CommitmentsMemo;
}

export function createModelMemo(): ModelMemo {
  return { calendar: {} };
}

export interface AppearanceOption {
  id: string;
  label: string;
  title: string;
  active: boolean;
  onPick(): void;
}

export interface ViewModel extends ShellSection, CalendarSection, MirroringSection, QueueSection, CommitmentsSection {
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
  const shell = buildShellSection({ workspace, ui, frame, mode, actions, onRunCheck: mirroring.onRunCheck });
  const calendar = buildCalendarSection({ workspace, ui, frame, dark: mode !== "light", actions, memo: env.memo?.calendar });
  const drawer = buildEventDrawer({ workspace, ui, frame, actions, latest });
  // The queue shows in the chief-of-staff bar of every screen; the commitment lists only where drawn.
  const queue = buildQueueSection({ workspace, ui, dark: mode !== "light", actions, memo: env.memo && (env.memo.queue ??= {}) });
  const commitments =
    ui.view === "commitments" || ui.view === "today"
      ? buildCommitmentsSection({ workspace, ui, frame, dark: mode !== "light", actions, latest, memo: env.memo && (env.memo.commitments ??= {}) })
      : NO_COMMITMENTS;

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
  return Object.assign({}, shell, calendar, mirroring, queue, commitments, { frame, mode, modeSwitch, drawer, ws: workspace, ui, act: actions, latest, bases });
}
