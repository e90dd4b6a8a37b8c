// The Project screen: head, tabs, "Switching in", the week's meetings, commitments, notes with
// their re-analysis and the paste form, decisions and people.
import { DateTime } from "luxon";
import { companyShort } from "../calendar/calendar";
import { isLiveCandidate, lastTouchedLabel, meetingsBetween } from "./companies";
import { setCompanyFocus } from "./company-focus";
import { dayName } from "../core/date-label";
import { LOCALE, countLabel, shownWeekStart, type Frame } from "../core/frame";
import type { RandomSource } from "../core/ids";
import { commitmentContext, projectCommitmentCards, type CommitmentActions, type CommitmentCard } from "../commitments/commitments";
import {
  NOTES_TEXT,
  analyseAgain,
  buildPastedNote,
  noteTooLong,
  notesAgentState,
  saveNote,
  savedNoteToast,
  shortDate,
  sortNotes,
  type NoteAttempt,
  type NoteWriteActions,
} from "../notes/notes";
import type { CompanyDoc, NoteDoc, ProjectDoc, WorkspaceState } from "../core/records";
import type { UiFields } from "../core/ui-state";

export interface ProjectActions extends NoteWriteActions, CommitmentActions {
  setUi(patch: UiFields): void;
}

export const PROJECT_TEXT = {
  none: "No project yet",
  role: (role: string) => `Your role here: ${role}`,
  tabs: [
    ["overview", "Overview"],
    ["meetings", "Meetings"],
    ["commitments", "Commitments"],
    ["notes", "Notes"],
    ["decisions", "Decisions"],
  ] as const,
  switchingIn: "Switching in",
  lastTouched: "Last touched",
  sinceThen: "Since then",
  next: "Next",
  candidates: (n: number) => (n === 1 ? `${n} new candidate from your notes` : `${n} new candidates from your notes`),
  nextToday: (title: string, time: string) => `${title} · today ${time}`,
  nextLater: (title: string, day: string, time: string) => `${title} · ${day} ${time}`,
  noMeetingLeft: "no meeting left this week",
  focusOn: (short: string) => `Focus on ${short}`,
  meetingsThisWeek: "Meetings this week",
  commitments: "Commitments",
  notes: "Notes",
  noteLine: (date: string, lines: number) => `${date} · ${countLabel(lines, "line")} · evidence-linked`,
  analyzeAgain: "Analyse again",
  decisions: "Decisions",
  people: "People",
  addNotes: "+ Add meeting notes",
  title: "Title",
  titlePlaceholder: "Discovery call",
  notesField: "Notes or transcript",
  notesPlaceholder: "Paste the notes. Every candidate the agent finds cites its line.",
  addAndAnalyse: "Add and analyse",
  noMeetings: "No meetings this week.",
} as const;

const str = (v: unknown): string => (typeof v === "string" ? v : "");

/** First letters of the first two words, letters and spaces kept, upper case. */
export function initials(name: string): string {
  const words = name
    .replace(/[^\p{L}\s]/gu, "")
    .split(/\s+/)
    .filter(Boolean);
  return words
    .slice(0, 2)
    .map((w) => [...w][0] ?? "")
    .join("")
    .toUpperCase();
}

export interface ProjectTab {
  id: string;
  label: string;
  active: boolean;
  onPick(): void;
}

export interface ProjectMeetingRow {
  id: string;
  day: string;
  time: string;
  title: string;
  onOpen(): void;
}

export interface ProjectNoteRow {
  id: string;
  title: string;
  line: string;
  onAnalyzeAgain(): void;
}

export interface ProjectScreenModel {
  hasProject: boolean;
  id: string;
  name: string;
  companyName: string;
  color: string;
  tint: string;
  deep: string;
  roleLine: string;
  tabs: ProjectTab[];
  showMeetings: boolean;
  showCommitments: boolean;
  showNotes: boolean;
  showDecisions: boolean;
  lastTouched: string;
  sinceThen: string;
  next: string;
  focusLabel: string;
  onFocus(): void;
  meetings: ProjectMeetingRow[];
  /** Other than dismissed ones, snoozed ones included, with the cards' status and due labels. */
  commitments: CommitmentCard[];
  notes: ProjectNoteRow[];
  decisions: string[];
  people: { name: string; initials: string }[];
  /** Writes a pasted note for this project; false when the notes are empty. The form holds `attempt` across its retries. */
  addNote(title: string, text: string, attempt?: NoteAttempt): Promise<boolean>;
}

export interface ProjectInput {
  workspace: WorkspaceState;
  ui: { projectId?: unknown; projectTab?: unknown };
  frame: Frame;
  actions: ProjectActions;
  nowMs: number;
  /** Whether the dark colours are drawn, for the cards of commitments without a company. */
  dark?: boolean;
  /** The newest loaded workspace, for the cards' actions. */
  latest?: () => WorkspaceState;
  random?: RandomSource;
}

/** The next meeting from now in the current week (whatever week the calendar shows). */
export function nextMeetingLabel(projectId: string, workspace: Pick<WorkspaceState, "events">, frame: Frame): string {
  const weekEnd = shownWeekStart(frame.now).plus({ weeks: 1 }).toMillis();
  const next = meetingsBetween(workspace.events ?? [], frame.nowMs, weekEnd, frame.zone, (e) => e.project === projectId)[0];
  if (!next) return PROJECT_TEXT.noMeetingLeft;
  const at = DateTime.fromMillis(next.startMs, { zone: frame.zone, locale: LOCALE });
  const title = str(next.event.title);
  return at.toISODate() === frame.todayKey
    ? PROJECT_TEXT.nextToday(title, at.toFormat("HH:mm"))
    : PROJECT_TEXT.nextLater(title, dayName(at, "weekday"), at.toFormat("HH:mm"));
}

export function buildProjectScreen({
  workspace,
  ui,
  frame,
  actions,
  nowMs,
  dark = false,
  latest = () => workspace,
  random,
}: ProjectInput): ProjectScreenModel {
  const projects = (workspace.projects ?? []).filter((p): p is ProjectDoc => !!p && typeof p.id === "string");
  const project = projects.find((p) => p.id === ui.projectId) ?? projects[0];
  const tab = PROJECT_TEXT.tabs.some(([id]) => id === ui.projectTab) ? String(ui.projectTab) : "overview";
  const company: CompanyDoc | undefined = project ? (workspace.companies ?? []).find((c) => c && c.id === project.co) : undefined;
  const id = project?.id ?? "";
  const notes = sortNotes((workspace.notes ?? []).filter((n): n is NoteDoc => !!n && !!project && n.projectId === id));
  const commitments = project ? projectCommitmentCards(workspace, id, commitmentContext({ workspace, frame, dark, actions, latest })) : [];
  const short = company ? companyShort(company) : "";
  const weekFrom = frame.weekStart.toMillis();
  const weekTo = frame.weekStart.plus({ weeks: 1 }).toMillis();
  const meetings = project
    ? meetingsBetween(workspace.events ?? [], weekFrom, weekTo, frame.zone, (e) => e.project === id).map((m): ProjectMeetingRow => {
        const at = DateTime.fromMillis(m.startMs, { zone: frame.zone, locale: LOCALE });
        const eventId = m.event.id;
        return {
          id: eventId,
          day: dayName(at, "weekday"),
          time: at.toFormat("HH:mm"),
          title: str(m.event.title),
          onOpen: () => actions.setUi({ eventId }),
        };
      })
    : [];
  const live = commitments.filter((c) => isLiveCandidate(c, frame.todayKey)).length;

  return {
    hasProject: !!project,
    id,
    name: str(project?.name),
    companyName: company ? str(company.name) || short : "",
    color: str(company?.color),
    tint: str(company?.tint),
    deep: str(company?.deep),
    roleLine: PROJECT_TEXT.role(str(company?.role)),
    tabs: PROJECT_TEXT.tabs.map(([tabId, label]) => ({
      id: tabId,
      label,
      active: tab === tabId,
      onPick: () => actions.setUi({ projectTab: tabId }),
    })),
    showMeetings: tab === "overview" || tab === "meetings",
    showCommitments: tab === "overview" || tab === "commitments",
    showNotes: tab === "overview" || tab === "notes",
    showDecisions: tab === "overview" || tab === "decisions",
    lastTouched: project ? lastTouchedLabel(project, workspace.notes ?? [], frame.zone) : "—",
    sinceThen: str(project?.since) || PROJECT_TEXT.candidates(live),
    next: project ? nextMeetingLabel(id, workspace, frame) : PROJECT_TEXT.noMeetingLeft,
    focusLabel: PROJECT_TEXT.focusOn(short),
    onFocus: () => {
      if (company) setCompanyFocus(actions, null, company);
    },
    meetings,
    commitments,
    notes: notes.map((n) => ({
      id: n.id,
      title: str(n.title),
      line: PROJECT_TEXT.noteLine(shortDate(n.date, frame.zone), Number(n.lines) || 0),
      onAnalyzeAgain: () => {
        void analyseAgain(n, actions, NOTES_TEXT.projectAgainToast(str(n.title))).catch(() => undefined);
      },
    })),
    decisions: (Array.isArray(project?.decisions) ? project.decisions : []).filter((d): d is string => typeof d === "string"),
    people: (Array.isArray(project?.people) ? project.people : [])
      .filter((p): p is string => typeof p === "string")
      .map((name) => ({ name, initials: initials(name) })),
    addNote: async (title, text, attempt) => {
      if (!project) return false;
      if (text.trim() === "") {
        actions.toast(NOTES_TEXT.emptyPaste);
        return false;
      }
      const refusal = noteTooLong(title, text, { title: PROJECT_TEXT.title, text: PROJECT_TEXT.notesField });
      if (refusal) {
        actions.toast(refusal);
        return false;
      }
      const note = buildPastedNote(
        { title, text, date: frame.todayKey, co: typeof project.co === "string" ? project.co : null, projectId: id },
        frame.zone,
        nowMs,
        random,
      );
      await saveNote(note, actions, savedNoteToast(NOTES_TEXT.pastedToast, notesAgentState(latest())), attempt);
      return true;
    },
  };
}

/** Evidence as the page quotes it: the quote marks the page draws are not written twice. */
export function bareQuote(text: string): string {
  return text
    .trim()
    .replace(/^["“”„'‘’]+|["“”„'‘’]+$/gu, "")
    .trim();
}
