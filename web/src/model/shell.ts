// The shell section of the screen model: zoom, colours, navigation, the sidebar's counts and
// lines, focus, the command palette and the page heads.
import { PLATFORM_WORDS as W } from "../platform-words";
import { DateTime } from "luxon";
import { companyShort } from "./calendar";
import { isSnoozed } from "./commitments";
import { setCompanyFocus } from "./company-focus";
import { FOREST, lightDarkPair } from "./colours";
import { hourLabel, type Frame } from "./frame";
import { isOpenProposal } from "./queue";
import type { AgentDoc, CompanyDoc, RunDoc, WorkspaceState } from "./records";
import { slotLabelIn } from "./slot-label";
import { parseInstant } from "./zone-clock";

export interface ShellActions {
  setUi(patch: Record<string, unknown>): void;
  toast(text: string): void;
  sendToQuenby(text: string): Promise<unknown>;
}

export type ViewId =
  | "flow" | "today" | "calendar" | "commitments" | "notes" | "memory" | "plan"
  | "companies" | "project" | "agents" | "agent" | "setup";

export interface NavItem {
  id: ViewId;
  label: string;
  active: boolean;
  badge: number | null;
  mark: boolean;
  onPick(): void;
}

export interface ShellTheme {
  page: string;
  accent: string;
  deep: string;
  tint: string;
  mid: string;
  label: string;
}

export interface SideCompany {
  id: string;
  label: string;
  color: string;
  active: boolean;
  onPick(): void;
}

export type PaletteKind = "Switch" | "Go" | "Run" | "Quenby" | "Agent";

export interface PaletteEntry {
  id: string;
  kind: PaletteKind;
  label: string;
  hint: string;
  run(): void;
}

export interface PageHead {
  eyebrow: string;
  title: string;
  line: string;
}

export interface ShellSection {
  zoom: number;
  vh100: string;
  theme: ShellTheme;
  showShell: boolean;
  shellCols: string;
  navFlow: NavItem;
  navToday: NavItem;
  navCalendar: NavItem;
  navCommitments: NavItem;
  navNotes: NavItem;
  navMemory: NavItem;
  navPlan: NavItem;
  navCompanies: NavItem;
  navAgents: NavItem;
  navSetup: NavItem;
  pendingNotes: number;
  hasPendingNotes: boolean;
  candidateCount: number;
  hasCandidates: boolean;
  hasStale: boolean;
  sideCos: SideCompany[];
  allCompaniesActive: boolean;
  onFocusAll(): void;
  staleNote: { text: string; warn: boolean };
  runnerLine: string;
  userInitial: string;
  userName: string;
  cmdOpen: boolean;
  cmdQuery: string;
  cmdResults: PaletteEntry[];
  openCmd(): void;
  closeCmd(): void;
  onCmdQuery(text: string): void;
  cosLine: string;
  focusBanner: { text: string; onClear(): void } | null;
  showHead: boolean;
  head: PageHead | null;
  isFlow: boolean;
  isToday: boolean;
  isCalendar: boolean;
  isCompanies: boolean;
  isProject: boolean;
  isCommitments: boolean;
  isPlan: boolean;
  isAgents: boolean;
  isAgent: boolean;
  isSetup: boolean;
  toast: string;
  hasToast: boolean;
}

export const SHELL_TEXT = {
  nav: {
    flow: "Flow",
    today: "Today",
    calendar: "Calendar",
    commitments: "Commitments",
    notes: "Meeting notes",
    memory: "Memory",
    plan: "Plan",
    companies: "Companies",
    agents: "Agents",
    setup: "Setup",
  },
  allCompanies: "All companies",
  banner: (name: string) => `Focused on ${name} — the other companies are dimmed and their items are held.`,
  runnerTitle: `Runner · ${W.thisComputer}`,
  runnerLine: (last: string, next: string) => `Last check ${last} · next ${next}`,
  staleSince: (who: string, last: string) => `${who} stale since ${last}`,
  aCalendar: "A calendar",
  allFresh: "All calendars fresh",
  noCalendars: "No calendars connected yet",
  you: "You",
  cosTyping: "Working on your request…",
  cosWorking: (n: number) => (n === 1 ? `${n} agent working now` : `${n} agents working now`),
  cosCoordinating: (m: number) => (m === 1 ? `Coordinating ${m} agent` : `Coordinating ${m} agents`),
  cosWaiting: (k: number) => `${k} waiting for you`,
  nothingWaiting: "nothing waiting",
  allQuiet: "all quiet",
  askQuenby: "Ask Quenby",
  askEntry: (query: string) => `Ask Quenby: “${query}”`,
  switchTo: (short: string) => `Switch to ${short}`,
  showAll: "Show all companies",
  clearFocus: "Clear focus",
  runCheck: "Run a calendar check now",
  everyCompany: "Every company",
  planAfternoon: "Plan my afternoon",
  whatsNext: "What’s next?",
  configure: (name: string) => `Configure ${name}`,
  coordinator: "The coordinator",
  agentHint: "Skills, MCP servers, schedule",
} as const;

// The Go entries of the palette: id, label, hint and the view.
const GO_ENTRIES: readonly [string, string, string, ViewId][] = [
  ["g-flow", "Flow", "What to do right now", "flow"],
  ["g-today", "Today", "Your curated day", "today"],
  ["g-cal", "Calendar", "Every calendar, one week", "calendar"],
  ["g-notes", "Meeting notes", "Import notes and see what they turned into", "notes"],
  ["g-memory", "Memory", "Everything connected: people, projects, meetings, decisions", "memory"],
  ["g-com", "Commitments", "Candidates, your list, waiting on", "commitments"],
  ["g-plan", "Plan", "Programs, roadmap, sprints, artifacts", "plan"],
  ["g-cos", "Companies & projects", "Context switcher", "companies"],
  ["g-ag", "Agents", "Quenby and the services", "agents"],
  ["g-set", "Setup", "Accounts, calendars, runner", "setup"],
];
const PALETTE_LIMIT = 9;

const COUNT_WORDS = ["No", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten"];

export function countInWords(n: number): string {
  return COUNT_WORDS[n] ?? String(n);
}

/** "auto" follows the window width (2048 px is 1, held between 1 and 1.5); a number is a percentage. */
export function shellZoom(uiScale: unknown, windowWidth: unknown): number {
  const percent = typeof uiScale === "number" ? uiScale : typeof uiScale === "string" && uiScale.trim() !== "" && uiScale !== "auto" ? Number(uiScale) : NaN;
  if (Number.isFinite(percent) && percent > 0) return percent / 100;
  const width = typeof windowWidth === "number" && Number.isFinite(windowWidth) && windowWidth > 0 ? windowWidth : 1440;
  return Math.min(1.5, Math.max(1, Math.round((width / 2048) * 100) / 100));
}

/** Below this content width the sidebar narrows, so the smallest window keeps every screen. */
export const NARROW_SHELL_PX = 1280;

/** The shell's grid columns: the sidebar beside the content, narrower in a small window. */
export function shellColumns(showShell: boolean, windowWidth: unknown, zoom: number): string {
  if (!showShell) return "minmax(0, 1fr)";
  const width = typeof windowWidth === "number" && Number.isFinite(windowWidth) && windowWidth > 0 ? windowWidth : 1440;
  return width / zoom < NARROW_SHELL_PX ? "224px minmax(0, 1fr)" : "248px minmax(0, 1fr)";
}

/** Filters the palette: kind, label and hint joined by blanks contain the trimmed, lowered query. */
export function paletteResults(entries: readonly PaletteEntry[], query: string, ask: (q: string) => void): PaletteEntry[] {
  const q = query.trim().toLowerCase();
  const hits = q === "" ? entries : entries.filter((e) => `${e.kind} ${e.label} ${e.hint}`.toLowerCase().includes(q));
  if (hits.length > 0) return hits.slice(0, PALETTE_LIMIT);
  const typed = query.trim();
  return [{ id: "ask", kind: "Quenby", label: SHELL_TEXT.askEntry(typed), hint: SHELL_TEXT.askQuenby, run: () => ask(typed) }];
}

const str = (v: unknown): string => (typeof v === "string" ? v : "");

function runnerLine(workspace: WorkspaceState, frame: Frame, systemZone: string, calendarAgents: AgentDoc[]): string {
  const ids = new Set(calendarAgents.map((a) => a.id));
  let newest: number | null = null;
  for (const run of workspace.runs ?? []) {
    if (!run || run.status !== "ok" || typeof run.agentId !== "string" || !ids.has(run.agentId)) continue;
    const at = parseInstant((run as RunDoc).endedAt, frame.zone) ?? parseInstant(run.startedAt, frame.zone);
    if (at !== null && (newest === null || at > newest)) newest = at;
  }
  const last = newest === null ? "—" : DateTime.fromMillis(newest, { zone: frame.zone }).toFormat("HH:mm");
  const times = calendarAgents.map((a) => str(a.next)).filter((n) => /^\d{2}:\d{2}$/.test(n)).sort();
  const next = times[0] ?? (calendarAgents[0] && str(calendarAgents[0].next) ? str(calendarAgents[0].next) : "—");
  return SHELL_TEXT.runnerLine(last, slotLabelIn(next, frame.nowMs, systemZone, frame.zone));
}

export interface ShellInput {
  workspace: WorkspaceState;
  ui: Record<string, unknown> & { view?: unknown; focus?: unknown; cmdOpen?: unknown; cmdQuery?: unknown; vw?: unknown; toast?: unknown };
  frame: Frame;
  mode: string;
  actions: ShellActions;
  /** Starts a calendar check (the palette's Run entry). */
  onRunCheck(): Promise<void>;
  /** The machine's zone, in which the scheduler writes its slot labels. */
  systemZone: string;
}

export function buildShellSection({ workspace, ui, frame, mode, actions, onRunCheck, systemZone }: ShellInput): ShellSection {
  const settings = workspace.settings ?? {};
  const view = str(ui.view) as ViewId;
  const companies = (workspace.companies ?? []).filter((c): c is CompanyDoc => !!c && typeof c.id === "string");
  const agents = (workspace.agents ?? []).filter((a): a is AgentDoc => !!a && typeof a.id === "string");
  const focusId = typeof ui.focus === "string" && ui.focus ? ui.focus : null;
  const focusCo = focusId ? companies.find((c) => c.id === focusId) : undefined;
  const theme = settings.theme && typeof settings.theme === "object" ? settings.theme : {};
  const dark = mode !== "light";

  const zoom = shellZoom(theme.uiScale ?? "auto", ui.vw);
  const showShell = view !== "plan";

  const page = dark ? lightDarkPair("#f8f9f6") : "#f8f9f6";
  const shellTheme: ShellTheme =
    focusCo && theme.contextTheme !== "off"
      ? { page, accent: str(focusCo.color), deep: str(focusCo.deep), tint: str(focusCo.tint), mid: str(focusCo.mid), label: companyShort(focusCo) }
      : {
          page,
          accent: dark ? lightDarkPair(FOREST.color) : FOREST.color,
          deep: dark ? lightDarkPair(FOREST.deep) : FOREST.deep,
          tint: "light-dark(#EDF2E8, #1E2D24)",
          mid: dark ? lightDarkPair(FOREST.mid) : FOREST.mid,
          label: SHELL_TEXT.allCompanies,
        };

  const go = (target: ViewId, extra: Record<string, unknown> = {}) =>
    actions.setUi({ view: target, cmdOpen: false, cmdQuery: "", ...extra });
  const focusOn = (co: CompanyDoc) => setCompanyFocus(actions, focusId, co);
  const clearFocus = () => setCompanyFocus(actions, focusId, null);

  const candidateCount = (workspace.commitments ?? []).filter(
    (c) => c && c.status === "candidate" && !isSnoozed(c, frame.todayKey),
  ).length;
  const pendingNotes = (workspace.notes ?? []).filter((n) => n && n.analyzed !== true).length;
  const stale = agents.find((a) => a.status === "stale");
  const calendarAgents = agents.filter((a) => a.service === "Calendar");

  const nav = (id: ViewId, label: string, also: ViewId[] = [], badge: number | null = null, mark = false): NavItem => ({
    id,
    label,
    active: view === id || also.includes(view),
    badge: badge !== null && badge > 0 ? badge : null,
    mark,
    onPick: () => go(id),
  });

  const staleCompany = stale && typeof stale.co === "string" ? companies.find((c) => c.id === stale.co) : undefined;
  const staleNote = stale
    ? { text: SHELL_TEXT.staleSince(staleCompany ? companyShort(staleCompany) : SHELL_TEXT.aCalendar, str(stale.last) || "—"), warn: true }
    : { text: calendarAgents.length > 0 ? SHELL_TEXT.allFresh : SHELL_TEXT.noCalendars, warn: false };

  const profileName = str(settings.profile?.name) || SHELL_TEXT.you;

  // The palette.
  const ask = (text: string) => {
    actions.setUi({ cmdOpen: false, cmdQuery: "", quenbyOpen: true });
    void actions.sendToQuenby(text).catch(() => undefined);
  };
  // Made only while the palette is open: with many agents and companies it is not cheap.
  const byId = new Map<string, CompanyDoc>();
  const paletteEntries = (): PaletteEntry[] => [
    ...companies.map((c): PaletteEntry => ({
      id: `f-${c.id}`,
      kind: "Switch",
      label: SHELL_TEXT.switchTo(companyShort(c)),
      hint: str(c.role),
      run: () => {
        actions.setUi({ cmdOpen: false, cmdQuery: "" });
        focusOn(c);
      },
    })),
    {
      id: "f-all",
      kind: "Switch",
      label: SHELL_TEXT.showAll,
      hint: SHELL_TEXT.clearFocus,
      run: () => {
        actions.setUi({ cmdOpen: false, cmdQuery: "" });
        clearFocus();
      },
    },
    ...GO_ENTRIES.map(([id, label, hint, target]): PaletteEntry => ({ id, kind: "Go", label, hint, run: () => go(target) })),
    {
      id: "r-cal",
      kind: "Run",
      label: SHELL_TEXT.runCheck,
      hint: SHELL_TEXT.everyCompany,
      run: () => {
        actions.setUi({ cmdOpen: false, cmdQuery: "" });
        void onRunCheck().catch(() => undefined);
      },
    },
    { id: "j-plan", kind: "Quenby", label: SHELL_TEXT.planAfternoon, hint: SHELL_TEXT.askQuenby, run: () => ask(SHELL_TEXT.planAfternoon) },
    { id: "j-next", kind: "Quenby", label: SHELL_TEXT.whatsNext, hint: SHELL_TEXT.askQuenby, run: () => ask(SHELL_TEXT.whatsNext) },
    ...agents.map((a): PaletteEntry => {
      if (byId.size === 0) for (const c of companies) if (!byId.has(c.id)) byId.set(c.id, c);
      const co = typeof a.co === "string" ? byId.get(a.co) : undefined;
      const chief = a.id === "quenby" || a.base === "coordinator";
      return {
        id: `a-${a.id}`,
        kind: "Agent",
        label: SHELL_TEXT.configure(str(a.name) || a.id) + (co ? ` · ${companyShort(co)}` : ""),
        hint: chief ? SHELL_TEXT.coordinator : SHELL_TEXT.agentHint,
        run: () => go("agent", { agentId: a.id }),
      };
    }),
  ];
  const cmdQuery = str(ui.cmdQuery);
  const cmdOpen = ui.cmdOpen === true;

  // The chief of staff's line.
  const openProposals = (workspace.proposals ?? []).filter(isOpenProposal).length;
  const runningCount = Array.isArray(workspace.running) ? workspace.running.length : 0;
  let cosLine: string;
  if (settings.quenby?.typing === true) cosLine = SHELL_TEXT.cosTyping;
  else if (runningCount > 0)
    cosLine = `${SHELL_TEXT.cosWorking(runningCount)} · ${openProposals > 0 ? SHELL_TEXT.cosWaiting(openProposals) : SHELL_TEXT.nothingWaiting}`;
  else
    cosLine = `${SHELL_TEXT.cosCoordinating(Math.max(0, agents.length - 1))} · ${openProposals > 0 ? SHELL_TEXT.cosWaiting(openProposals) : SHELL_TEXT.allQuiet}`;

  return {
    zoom,
    vh100: `${Math.round((100 / zoom) * 1000) / 1000}vh`,
    theme: shellTheme,
    showShell,
    shellCols: shellColumns(showShell, ui.vw, zoom),
    navFlow: nav("flow", SHELL_TEXT.nav.flow),
    navToday: nav("today", SHELL_TEXT.nav.today),
    navCalendar: nav("calendar", SHELL_TEXT.nav.calendar),
    navCommitments: nav("commitments", SHELL_TEXT.nav.commitments, [], candidateCount),
    navNotes: nav("notes", SHELL_TEXT.nav.notes, [], pendingNotes),
    navMemory: nav("memory", SHELL_TEXT.nav.memory),
    navPlan: nav("plan", SHELL_TEXT.nav.plan),
    navCompanies: nav("companies", SHELL_TEXT.nav.companies, ["project"]),
    navAgents: nav("agents", SHELL_TEXT.nav.agents, ["agent"], null, stale !== undefined),
    navSetup: nav("setup", SHELL_TEXT.nav.setup),
    pendingNotes,
    hasPendingNotes: pendingNotes > 0,
    candidateCount,
    hasCandidates: candidateCount > 0,
    hasStale: stale !== undefined,
    sideCos: companies.map((c) => ({
      id: c.id,
      label: companyShort(c),
      color: str(c.color),
      active: focusId === c.id,
      onPick: () => (focusId === c.id ? clearFocus() : focusOn(c)),
    })),
    allCompaniesActive: !focusCo,
    onFocusAll: clearFocus,
    staleNote,
    runnerLine: runnerLine(workspace, frame, systemZone, calendarAgents),
    userInitial: profileName.charAt(0).toUpperCase(),
    userName: profileName,
    cmdOpen,
    cmdQuery,
    cmdResults: cmdOpen ? paletteResults(paletteEntries(), cmdQuery, ask) : [],
    openCmd: () => actions.setUi({ cmdOpen: true, cmdQuery: "" }),
    closeCmd: () => actions.setUi({ cmdOpen: false, cmdQuery: "" }),
    onCmdQuery: (text) => actions.setUi({ cmdQuery: text }),
    cosLine,
    focusBanner: focusCo ? { text: SHELL_TEXT.banner(str(focusCo.name) || companyShort(focusCo)), onClear: clearFocus } : null,
    ...pageHead(view, frame, companies, focusCo, openProposals),
    isFlow: view === "flow",
    isToday: view === "today",
    isCalendar: view === "calendar",
    isCompanies: view === "companies",
    isProject: view === "project",
    isCommitments: view === "commitments",
    isPlan: view === "plan",
    isAgents: view === "agents",
    isAgent: view === "agent",
    isSetup: view === "setup",
    toast: str(ui.toast),
    hasToast: str(ui.toast) !== "",
  };
}

export const HEAD_TEXT = {
  todayEyebrow: (frame: Frame) => `${frame.now.toFormat("cccc d LLLL")} · ${hourLabel(frame.nowHours)} · ${frame.city}`,
  todayFocused: (short: string) => `Just ${short}, for now.`,
  todayFocusedLine: "The other companies are dimmed. Quenby holds their items until you switch back.",
  todayTitle: (n: number) => `${countInWords(n)} ${n === 1 ? "company" : "companies"}. One day, already arranged.`,
  todayLine: (k: number) =>
    `Planned from your calendars, commitments and notes. ${
      k === 0 ? "Nothing is waiting for you." : k === 1 ? `${k} change is waiting for your OK.` : `${k} changes are waiting for your OK.`
    }`,
  todayEmpty: "Your day, once your calendars are in.",
  todayEmptyLine: "Add your companies and their accounts in Setup; the agents take it from there.",
  calendar: (frame: Frame): PageHead => ({
    eyebrow: `Week of ${frame.weekStart.toFormat("d LLLL")}`,
    title: "Every calendar, one week.",
    line: "The hub holds full copies; each company only sees Busy blocks. Pick a lens to check what each side sees.",
  }),
  companies: {
    eyebrow: "Companies & projects",
    title: "Switch context on purpose.",
    line: "Focus on one company and Quenby dims the rest, pulls its open items forward and preps the handoff.",
  },
  notes: {
    eyebrow: "Meeting notes",
    title: "The context behind the work.",
    line: "Your meeting notes, kept with their company and project. The Notes agent turns each one into a summary, decisions and commitments you review.",
  },
  memory: {
    eyebrow: "Memory",
    title: "Everything, connected.",
    line: "Companies, projects, meetings, notes, people, decisions and commitments, linked the way they happened. Quenby and the agents recall from the same memory.",
  },
  commitments: {
    eyebrow: "Commitments & follow-ups",
    title: "Follow through, thoughtfully.",
    line: "Every item quotes what was actually said. You decide what stays on the list.",
  },
  agents: {
    eyebrow: "Agents",
    title: "Your team of agents, with Quenby in charge.",
    line: "Base agents we ship, running on your own accounts. Improve them, add skills and MCP servers, or start a new one.",
  },
  setup: {
    eyebrow: "Setup",
    title: "Bring every calendar together.",
    line: "One account per company. The hub gets full copies, each company gets Busy blocks, and the runner keeps it in sync.",
  },
} as const;

function pageHead(
  view: ViewId,
  frame: Frame,
  companies: CompanyDoc[],
  focusCo: CompanyDoc | undefined,
  openProposals: number,
): { showHead: boolean; head: PageHead | null } {
  let head: PageHead | null = null;
  if (view === "today") {
    const eyebrow = HEAD_TEXT.todayEyebrow(frame);
    if (focusCo) head = { eyebrow, title: HEAD_TEXT.todayFocused(companyShort(focusCo)), line: HEAD_TEXT.todayFocusedLine };
    else if (companies.length > 0) head = { eyebrow, title: HEAD_TEXT.todayTitle(companies.length), line: HEAD_TEXT.todayLine(openProposals) };
    else head = { eyebrow, title: HEAD_TEXT.todayEmpty, line: HEAD_TEXT.todayEmptyLine };
  } else if (view === "calendar") head = HEAD_TEXT.calendar(frame);
  else if (view === "companies" || view === "notes" || view === "memory" || view === "commitments" || view === "agents" || view === "setup") {
    head = { ...HEAD_TEXT[view] };
  }
  return { showHead: head !== null, head };
}
