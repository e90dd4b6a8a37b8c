// The one flat screen model, rebuilt on every render from the workspace, the UI state, the
// actions and the moment. Building it reads no clock, no document and no randomness; the
// handlers it holds only call the actions when used.
import type { AgentBase } from "../../agents/bases";
import { buildCalendarSection, type CalendarSection } from "../calendar/calendar";
import { buildCommitmentsSection, NO_COMMITMENTS, type CommitmentsSection } from "../commitments/commitments";
import { nextAppearance, appearanceModes } from "../core/colours";
import { rememberedDay } from "../calendar/day";
import { buildEventDrawer, type EventDrawerModel } from "../calendar/event-drawer";
import { indexEvents } from "../calendar/event-index";
import { modelFrame, type Frame } from "../core/frame";
import { remember } from "../core/memo-slot";
import { slotLabelIn } from "../agents/slot-label";
import { buildMirroringSection, type MirroringSection } from "../calendar/mirroring";
import { buildQueueSection, type QueueSection } from "../commitments/queue";
import type { WorkspaceState } from "../core/records";
import type { ModelActions, ModelEnv } from "./model-inputs";
import { NO_SCREEN_MODELS, screenOf, type ScreenModels } from "./screens";
import { buildShellSection, type ShellSection } from "./shell";
import { NO_CALENDAR, showsCalendar } from "./shown-sections";
import { zoneName as zoneNameAt } from "../calendar/today";
import type { UiFields } from "../core/ui-state";

export { createModelMemo, type ModelActions, type ModelEnv, type ModelMemo } from "./model-inputs";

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
  ui: UiFields;
  act: ModelActions;
  /** The newest loaded workspace, for read-modify-write at the click. */
  latest: () => WorkspaceState;
  bases: readonly AgentBase[];
  /** A scheduler slot label ("18:00", "Tue 06:00") moved from the machine's zone into the profile's. */
  slotLabel(label: string): string;
}

export function buildViewModel(workspace: WorkspaceState, ui: UiFields, actions: ModelActions, env: ModelEnv): ViewModel {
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
    ? buildCalendarSection({
        workspace,
        eventIndex,
        ui,
        frame,
        dark: mode !== "light",
        actions,
        systemZone: env.systemZone,
        memo: env.memo?.calendar,
      })
    : NO_CALENDAR;
  const drawer = buildEventDrawer({ workspace, ui, frame, actions, latest });
  // The queue shows in the chief-of-staff bar of every screen; the commitment lists only where drawn.
  const queue = buildQueueSection({ workspace, ui, dark: mode !== "light", actions, memo: env.memo && (env.memo.queue ??= {}) });
  const commitments =
    ui.view === "commitments" || ui.view === "today"
      ? buildCommitmentsSection({
          workspace,
          ui,
          frame,
          dark: mode !== "light",
          actions,
          latest,
          memo: env.memo && (env.memo.commitments ??= {}),
        })
      : NO_COMMITMENTS;
  const dark = mode !== "light";
  if (env.memo && !env.memo.memory) env.memo.memory = {};
  if (env.memo && !env.memo.companies) env.memo.companies = {};
  const day = () => rememberedDay(workspace, frame, env.memo && (env.memo.day ??= {}), eventIndex);
  const slotLabel = (label: string) => slotLabelIn(label, frame.nowMs, env.systemZone, frame.zone);
  const zoneName = () => remember(memo && (memo.zoneName ??= {}), [frame.zone, frame.todayKey, frame.now.offset], () => zoneNameAt(frame));
  const shown = screenOf(ui.view)?.model?.({
    workspace,
    ui,
    frame,
    actions,
    latest,
    bases,
    dark,
    env,
    queue,
    commitments,
    day,
    slotLabel,
    zoneName,
  });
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
  return Object.assign({}, shell, calendar, mirroring, queue, commitments, models, {
    frame,
    mode,
    modeSwitch,
    drawer,
    ws: workspace,
    ui,
    act: actions,
    latest,
    bases,
    slotLabel,
  });
}
