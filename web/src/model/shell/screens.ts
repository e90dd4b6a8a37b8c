// The screens of the app, one record each, in the sidebar's order. The sidebar, the palette,
// the page head and the model build read them; screens/shell/screen-views.tsx holds each
// screen's view under the same id, and contract/views.json the names the tool server may ask for.
import type { AgentBase } from "../../agents/bases";
import { buildAgentScreen, type AgentScreenModel } from "../agents/agent-screen";
import type { CommitmentsSection } from "../commitments/commitments";
import type { TodayEvents } from "../calendar/day";
import { buildFlowModel, type FlowModel } from "../calendar/flow";
import type { Frame } from "../core/frame";
import { buildCompaniesScreen, type CompaniesScreenModel } from "../companies/companies";
import { buildMemoryScreen, type MemoryScreenModel } from "../memory/memory-screen";
import { buildNotesScreen, type NotesScreenModel } from "../notes/notes-screen";
import { HEAD_TEXT, todayHead, type HeadInput, type PageHead } from "./page-heads";
import { buildPlanSection, type PlanView } from "../plans/plan-section";
import { buildProjectScreen, type ProjectScreenModel } from "../companies/project";
import type { QueueSection } from "../commitments/queue";
import type { WorkspaceState } from "../core/records";
import { buildSetupSection, type SetupSection } from "../setup/setup-section";
import { buildTodayModel, type TodayModel } from "../calendar/today";
import type { ModelActions, ModelEnv } from "./model-inputs";
import type { UiFields } from "../core/ui-state";

/** What the sidebar counts, for a screen's badge and mark. */
export interface NavCounts {
  candidates: number;
  pendingNotes: number;
  stale: boolean;
}

/** The models that only their own screen draws; each is null while another screen shows. */
export interface ScreenModels {
  setup: SetupSection | null;
  plan: PlanView | null;
  notesScreen: NotesScreenModel | null;
  agentScreen: AgentScreenModel | null;
  memoryScreen: MemoryScreenModel | null;
  companiesScreen: CompaniesScreenModel | null;
  projectScreen: ProjectScreenModel | null;
  flow: FlowModel | null;
  today: TodayModel | null;
}

export const NO_SCREEN_MODELS: ScreenModels = {
  setup: null,
  plan: null,
  notesScreen: null,
  agentScreen: null,
  memoryScreen: null,
  companiesScreen: null,
  projectScreen: null,
  flow: null,
  today: null,
};

/** What a screen's model may be built from. */
export interface ScreenModelInput {
  workspace: WorkspaceState;
  ui: UiFields;
  frame: Frame;
  actions: ModelActions;
  latest: () => WorkspaceState;
  bases: readonly AgentBase[];
  dark: boolean;
  env: ModelEnv;
  queue: QueueSection;
  commitments: CommitmentsSection;
  /** The day's placed events, worked out once for the screens that show them. */
  day: () => TodayEvents;
  /** A schedule slot's label in the profile's zone. */
  slotLabel: (label: string) => string;
  /** The profile zone's name now, remembered for the day and offset. */
  zoneName: () => string;
}

export interface ScreenRecord {
  id: string;
  /** The sidebar entry; screens opened from within another have none. */
  nav?: {
    label: string;
    /** The icon's name in screens/shell/icons.tsx. */
    icon: string;
    /** Inner screens under which this entry shows as the active one. */
    also?: readonly string[];
    badge?: (counts: NavCounts) => number;
    mark?: (counts: NavCounts) => boolean;
  };
  /** The palette's Go entry; `place` is its position among the Go entries. */
  go?: { id: string; label: string; hint: string; place: number };
  head?: (input: HeadInput) => PageHead;
  /** The screen's own model, built only while it shows. */
  model?: (input: ScreenModelInput) => Partial<ScreenModels>;
  /** The page shows without the sidebar. */
  bare?: boolean;
}

export const SCREENS = [
  {
    id: "flow",
    nav: { label: "Flow", icon: "flow" },
    go: { id: "g-flow", label: "Flow", hint: "What to do right now", place: 0 },
    model: (m) => ({
      flow: buildFlowModel({
        workspace: m.workspace,
        ui: m.ui,
        frame: m.frame,
        dark: m.dark,
        actions: m.actions,
        latest: m.latest,
        proposalCount: m.queue.proposalCount,
        day: m.day(),
      }),
    }),
  },
  {
    id: "today",
    nav: { label: "Today", icon: "today" },
    go: { id: "g-today", label: "Today", hint: "Your curated day", place: 1 },
    head: todayHead,
    model: (m) => ({
      today: buildTodayModel({
        workspace: m.workspace,
        ui: m.ui,
        frame: m.frame,
        dark: m.dark,
        actions: m.actions,
        candidateCount: m.commitments.candidateCountVisible,
        day: m.day(),
        zoneName: m.zoneName(),
      }),
    }),
  },
  {
    id: "calendar",
    nav: { label: "Calendar", icon: "calendar" },
    go: { id: "g-cal", label: "Calendar", hint: "Every calendar, one week", place: 2 },
    head: ({ frame }) => HEAD_TEXT.calendar(frame),
  },
  {
    id: "commitments",
    nav: { label: "Commitments", icon: "commitments", badge: (c) => c.candidates },
    go: { id: "g-com", label: "Commitments", hint: "Candidates, your list, waiting on", place: 5 },
    head: () => ({ ...HEAD_TEXT.commitments }),
  },
  {
    id: "notes",
    nav: { label: "Meeting notes", icon: "notes", badge: (c) => c.pendingNotes },
    go: { id: "g-notes", label: "Meeting notes", hint: "Import notes and see what they turned into", place: 3 },
    head: () => ({ ...HEAD_TEXT.notes }),
    model: (m) => ({
      notesScreen: buildNotesScreen({
        workspace: m.workspace,
        ui: m.ui,
        frame: m.frame,
        actions: m.actions,
        nowMs: m.env.nowMs,
        memo: m.env.memo && (m.env.memo.notes ??= {}),
      }),
    }),
  },
  {
    id: "memory",
    nav: { label: "Memory", icon: "memory" },
    go: { id: "g-memory", label: "Memory", hint: "Everything connected: people, projects, meetings, decisions", place: 4 },
    head: () => ({ ...HEAD_TEXT.memory }),
    model: (m) => ({
      memoryScreen: buildMemoryScreen({ workspace: m.workspace, ui: m.ui, frame: m.frame, actions: m.actions, memo: m.env.memo?.memory }),
    }),
  },
  {
    id: "plan",
    nav: { label: "Plan", icon: "plan" },
    go: { id: "g-plan", label: "Plan", hint: "Programs, roadmap, sprints, artifacts", place: 6 },
    bare: true,
    model: (m) => ({
      plan: buildPlanSection({
        workspace: m.workspace,
        ui: m.ui,
        frame: m.frame,
        actions: m.actions,
        latest: m.latest,
        bases: m.bases,
        dark: m.dark,
        memo: m.env.memo?.plan,
        clock: () => Date.now(),
      }).plan,
    }),
  },
  {
    id: "companies",
    nav: { label: "Companies", icon: "companies", also: ["project"] },
    go: { id: "g-cos", label: "Companies & projects", hint: "Context switcher", place: 7 },
    head: () => ({ ...HEAD_TEXT.companies }),
    model: (m) => ({
      companiesScreen: buildCompaniesScreen({
        workspace: m.workspace,
        ui: m.ui,
        frame: m.frame,
        actions: m.actions,
        nowMs: m.env.nowMs,
        memo: m.env.memo?.companies,
      }),
    }),
  },
  {
    id: "project",
    model: (m) => ({
      projectScreen: buildProjectScreen({
        workspace: m.workspace,
        ui: m.ui,
        frame: m.frame,
        actions: m.actions,
        nowMs: m.env.nowMs,
        dark: m.dark,
        latest: m.latest,
      }),
    }),
  },
  {
    id: "agents",
    nav: { label: "Agents", icon: "agents", also: ["agent"], mark: (c) => c.stale },
    go: { id: "g-ag", label: "Agents", hint: "Quenby and the services", place: 8 },
    head: () => ({ ...HEAD_TEXT.agents }),
  },
  {
    id: "agent",
    model: (m) => ({
      agentScreen: buildAgentScreen({
        workspace: m.workspace,
        ui: m.ui,
        frame: m.frame,
        actions: m.actions,
        latest: m.latest,
        bases: m.bases,
        slotLabel: m.slotLabel,
      }),
    }),
  },
  {
    id: "setup",
    nav: { label: "Setup", icon: "setup" },
    go: { id: "g-set", label: "Setup", hint: "Accounts, calendars, runner", place: 9 },
    head: () => ({ ...HEAD_TEXT.setup }),
    model: (m) => {
      const { env } = m;
      if (!env.setup) return {};
      const memo = env.memo ? (env.memo.setupRules ??= {}) : undefined;
      return {
        setup: buildSetupSection({
          workspace: m.workspace,
          ui: m.ui,
          frame: m.frame,
          services: env.setup,
          latest: m.latest,
          bases: m.bases,
          nowMs: env.nowMs,
          systemZone: env.systemZone,
          memo,
        }),
      };
    },
  },
] as const satisfies readonly ScreenRecord[];

export type ScreenId = (typeof SCREENS)[number]["id"];

const BY_ID = new Map<string, ScreenRecord>(SCREENS.map((s) => [s.id, s]));

/** The record of the screen named `view`, or undefined for a name no screen has. */
export function screenOf(view: unknown): (ScreenRecord & { id: ScreenId }) | undefined {
  return typeof view === "string" ? (BY_ID.get(view) as (ScreenRecord & { id: ScreenId }) | undefined) : undefined;
}
