// The shell section of the screen model: zoom, colours, navigation, the sidebar's counts and
// lines, focus, the command palette and the page heads.
import { PLATFORM_WORDS as W } from "../../platform-words";
import { DateTime } from "luxon";
import { companyShort } from "../calendar/calendar";
import { isSnoozed } from "../commitments/commitments";
import { setCompanyFocus } from "../companies/company-focus";
import { FOREST, lightDarkPair } from "../core/colours";
import type { Frame } from "../core/frame";
import type { HeadInput, PageHead } from "./page-heads";
import { isOpenProposal } from "../commitments/queue";
import type { AgentDoc, CompanyDoc, RunDoc, WorkspaceState } from "../core/records";
import { SCREENS, screenOf, type NavCounts, type ScreenId, type ScreenRecord } from "./screens";
import { slotLabelIn } from "../agents/slot-label";
import { parseInstant } from "../core/zone-clock";
import type { UiFields } from "../core/ui-state";

export interface ShellActions {
  setUi(patch: UiFields): void;
  toast(text: string): void;
  sendToQuenby(text: string): Promise<unknown>;
}

export interface NavItem {
  id: ScreenId;
  label: string;
  /** The icon's name in screens/shell/icons.tsx. */
  icon: string;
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

export type { PageHead };

export interface ShellSection {
  zoom: number;
  vh100: string;
  theme: ShellTheme;
  showShell: boolean;
  shellCols: string;
  /** The sidebar's entries, in its order. */
  nav: NavItem[];
  openFlow(): void;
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
  /** The screen shown, or null when the view names none. */
  screen: ScreenId | null;
  toast: string;
  hasToast: boolean;
}

export const SHELL_TEXT = {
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

// The palette's Go entries, in their own order.
const GO_SCREENS = SCREENS.filter((s) => "go" in s).sort((a, b) => a.go.place - b.go.place);
const PALETTE_LIMIT = 9;

/** "auto" follows the window width (2048 px is 1, held between 1 and 1.5); a number is a percentage. */
export function shellZoom(uiScale: unknown, windowWidth: unknown): number {
  const percent =
    typeof uiScale === "number"
      ? uiScale
      : typeof uiScale === "string" && uiScale.trim() !== "" && uiScale !== "auto"
        ? Number(uiScale)
        : NaN;
  if (Number.isFinite(percent) && percent > 0) return percent / 100;
  const width = typeof windowWidth === "number" && Number.isFinite(windowWidth) && windowWidth > 0 ? windowWidth : 1440;
  return Math.min(1.5, Math.max(1, Math.round((width / 2048) * 100) / 100));
}

/** The zoomed shell's height, so that zoomed it is the window's: in pixels, which every engine
 *  zooms, where a vh length is zoomed by some engines and not by others. */
export function zoomedHeight(windowHeight: unknown, zoom: number): string {
  if (typeof windowHeight === "number" && Number.isFinite(windowHeight) && windowHeight > 0)
    return `${Math.round((windowHeight / zoom) * 1000) / 1000}px`;
  return `${Math.round((100 / zoom) * 1000) / 1000}vh`;
}

/** Below this content width the sidebar narrows, so the smallest window keeps every screen. */
export const NARROW_SHELL_PX = 1280;

/** The shell's grid columns: the sidebar beside the content, narrower in a small window, and
 *  wider with larger text (in ems of the shell's 14 px text), so the screens' names stay whole. */
export function shellColumns(showShell: boolean, windowWidth: unknown, zoom: number): string {
  if (!showShell) return "minmax(0, 1fr)";
  const width = typeof windowWidth === "number" && Number.isFinite(windowWidth) && windowWidth > 0 ? windowWidth : 1440;
  return width / zoom < NARROW_SHELL_PX ? "max(224px, 16em) minmax(0, 1fr)" : "max(248px, 17.7em) minmax(0, 1fr)";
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
  const times = calendarAgents
    .map((a) => str(a.next))
    .filter((n) => /^\d{2}:\d{2}$/.test(n))
    .sort();
  const next = times[0] ?? (calendarAgents[0] && str(calendarAgents[0].next) ? str(calendarAgents[0].next) : "—");
  return SHELL_TEXT.runnerLine(last, slotLabelIn(next, frame.nowMs, systemZone, frame.zone));
}

export interface ShellInput {
  workspace: WorkspaceState;
  ui: UiFields;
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
  const view = str(ui.view);
  const shown = screenOf(view);
  const companies = (workspace.companies ?? []).filter((c): c is CompanyDoc => !!c && typeof c.id === "string");
  const agents = (workspace.agents ?? []).filter((a): a is AgentDoc => !!a && typeof a.id === "string");
  const focusId = typeof ui.focus === "string" && ui.focus ? ui.focus : null;
  const focusCo = focusId ? companies.find((c) => c.id === focusId) : undefined;
  const theme = settings.theme && typeof settings.theme === "object" ? settings.theme : {};
  const dark = mode !== "light";

  const zoom = shellZoom(theme.uiScale ?? "auto", ui.vw);
  const showShell = shown?.bare !== true;

  const page = dark ? lightDarkPair("#f8f9f6") : "#f8f9f6";
  const shellTheme: ShellTheme =
    focusCo && theme.contextTheme !== "off"
      ? {
          page,
          accent: str(focusCo.color),
          deep: str(focusCo.deep),
          tint: str(focusCo.tint),
          mid: str(focusCo.mid),
          label: companyShort(focusCo),
        }
      : {
          page,
          accent: dark ? lightDarkPair(FOREST.color) : FOREST.color,
          deep: dark ? lightDarkPair(FOREST.deep) : FOREST.deep,
          tint: "light-dark(#EDF2E8, #1E2D24)",
          mid: dark ? lightDarkPair(FOREST.mid) : FOREST.mid,
          label: SHELL_TEXT.allCompanies,
        };

  const go = (target: ScreenId, extra: Record<string, unknown> = {}) =>
    actions.setUi({ view: target, cmdOpen: false, cmdQuery: "", ...extra });
  const focusOn = (co: CompanyDoc) => setCompanyFocus(actions, focusId, co);
  const clearFocus = () => setCompanyFocus(actions, focusId, null);

  const candidateCount = (workspace.commitments ?? []).filter((c) => c && c.status === "candidate" && !isSnoozed(c, frame.todayKey)).length;
  const pendingNotes = (workspace.notes ?? []).filter((n) => n && n.analyzed !== true).length;
  const stale = agents.find((a) => a.status === "stale");
  const calendarAgents = agents.filter((a) => a.service === "Calendar");

  const counts: NavCounts = { candidates: candidateCount, pendingNotes, stale: stale !== undefined };
  const nav: NavItem[] = [];
  for (const screen of SCREENS) {
    if (!("nav" in screen)) continue;
    const { label, icon } = screen.nav;
    const also: readonly string[] = "also" in screen.nav ? screen.nav.also : [];
    const badge = "badge" in screen.nav ? screen.nav.badge(counts) : 0;
    nav.push({
      id: screen.id,
      label,
      icon,
      active: view === screen.id || also.includes(view),
      badge: badge > 0 ? badge : null,
      mark: "mark" in screen.nav ? screen.nav.mark(counts) : false,
      onPick: () => go(screen.id),
    });
  }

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
    ...GO_SCREENS.map(({ id: target, go: { id, label, hint } }): PaletteEntry => ({ id, kind: "Go", label, hint, run: () => go(target) })),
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
    vh100: zoomedHeight(ui.vh, zoom),
    theme: shellTheme,
    showShell,
    shellCols: shellColumns(showShell, ui.vw, zoom),
    nav,
    openFlow: () => go("flow"),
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
    ...pageHead(shown, { frame, companies, focusCo, openProposals }),
    screen: shown?.id ?? null,
    toast: str(ui.toast),
    hasToast: str(ui.toast) !== "",
  };
}

function pageHead(shown: ScreenRecord | undefined, input: HeadInput): { showHead: boolean; head: PageHead | null } {
  const head = shown?.head?.(input) ?? null;
  return { showHead: head !== null, head };
}
