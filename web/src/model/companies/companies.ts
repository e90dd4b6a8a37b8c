// The Companies screen: one card per company with its colours, focus, the week's meetings,
// its open commitments, today and its projects.
import { DateTime } from "luxon";
import { companyShort } from "../calendar/calendar";
import { companyPalettes, firstHexColour } from "../core/colours";
import { isSnoozed } from "../commitments/commitments";
import { setCompanyFocus } from "./company-focus";
import { dayName } from "../core/date-label";
import { LOCALE, durationLabel, type Frame } from "../core/frame";
import { randomDocId, type RandomSource } from "../core/ids";
import { isBusyTitle } from "../calendar/mirror";
import { TEXT_LIMITS, tooLong } from "../core/text-limits";
import type {
  CommitmentDoc,
  CompanyDoc,
  EventDoc,
  NoteDoc,
  ProjectDoc,
  StoredCollection,
  WorkspaceDoc,
  WorkspaceState,
} from "../core/records";
import { parseInstant } from "../core/zone-clock";
import { groupBy, remember, type MemoSlot } from "../core/memo-slot";
import type { UiFields } from "../core/ui-state";

export interface CompaniesActions {
  setUi(patch: UiFields): void;
  toast(text: string): void;
  put(collection: StoredCollection, doc: WorkspaceDoc): Promise<unknown>;
  patch(collection: StoredCollection, id: string, patch: Record<string, unknown>): Promise<unknown>;
}

export const COMPANIES_TEXT = {
  recoloured: (short: string, colour: string) => `${short} is now ${colour} — the whole interface follows when you switch into it.`,
  focus: "Focus",
  focused: "Focused",
  meetingsThisWeek: "meetings this week",
  inRooms: "in rooms",
  openWaiting: (open: number, waiting: number) => `${open} open · ${waiting} waiting`,
  today: (n: number, first: string) => `${n} today · first at ${first}`,
  nothingToday: "Nothing today",
  projectLine: (open: number, last: string) => `${open} open · last touched ${last}`,
  addProject: "+ Add project",
  projectName: "Project name",
  add: "Add",
  emptyTitle: "No companies yet.",
  emptyLine: "Add each company with the account its calendar lives in. Its calendar agent does the rest.",
  openSetup: "Open Setup",
} as const;

const str = (v: unknown): string => (typeof v === "string" ? v : "");

export interface TimedMeeting {
  event: EventDoc;
  startMs: number;
  endMs: number;
}

/** Meetings (not Busy placeholders, copies, cancelled, declined or all-day ones: a holiday is no time
 *  in a room) starting in [fromMs, toMs), in start order. */
export function meetingsBetween(
  events: readonly EventDoc[],
  fromMs: number,
  toMs: number,
  zone: string,
  keep: (e: EventDoc) => boolean,
): TimedMeeting[] {
  const out: TimedMeeting[] = [];
  for (const e of events) {
    if (!e || e.kind !== "meeting" || !keep(e)) continue;
    if (
      (typeof e.tag === "string" && e.tag) ||
      isBusyTitle(e.title) ||
      e.status === "cancelled" ||
      e.response === "declined" ||
      e.allDay === true
    )
      continue;
    const startMs = parseInstant(e.start, zone);
    if (startMs === null || startMs < fromMs || startMs >= toMs) continue;
    const endMs = parseInstant(e.end, zone) ?? startMs;
    out.push({ event: e, startMs, endMs: Math.max(endMs, startMs) });
  }
  return out.sort((a, b) => a.startMs - b.startMs);
}

/** A candidate that is not snoozed. */
export function isLiveCandidate(c: CommitmentDoc, todayKey: string): boolean {
  return c.status === "candidate" && !isSnoozed(c, todayKey);
}

/** Live candidates and confirmed ones: a snoozed commitment counts again once its day comes. */
export function isOpenCommitment(c: CommitmentDoc, todayKey: string): boolean {
  return (c.status === "confirmed" || c.status === "candidate") && !isSnoozed(c, todayKey);
}

/** A waiting commitment that is not snoozed. */
export function isLiveWaiting(c: CommitmentDoc, todayKey: string): boolean {
  return c.status === "waiting" && !isSnoozed(c, todayKey);
}

/** The project's `last`, else the date of its newest note as "ccc d LLL", else "not yet". */
// Said of a project no note or date has touched: "last touched not yet".
const NOT_TOUCHED = "not yet";

export function lastTouchedLabel(project: ProjectDoc, notes: readonly NoteDoc[], zone: string): string {
  if (str(project.last)) return str(project.last);
  let newest = "";
  for (const n of notes) if (n && n.projectId === project.id && typeof n.date === "string" && n.date > newest) newest = n.date;
  if (!newest) return NOT_TOUCHED;
  const d = DateTime.fromISO(newest.slice(0, 10), { zone, locale: LOCALE });
  return d.isValid ? dayName(d, "weekday") : NOT_TOUCHED;
}

export function buildProject(co: string, name: string, nowMs: number, random?: RandomSource): ProjectDoc {
  return { id: randomDocId("prj", random), co, name: name.trim(), kind: "Project", people: [], decisions: [], sort: nowMs };
}

export interface Swatch {
  name: string;
  color: string;
  current: boolean;
  onPick(): void;
}

export interface CompanyProjectRow {
  id: string;
  name: string;
  line: string;
  onOpen(): void;
}

export interface CompanyCard {
  id: string;
  name: string;
  short: string;
  role: string;
  color: string;
  tint: string;
  mid: string;
  deep: string;
  swatches: Swatch[];
  focused: boolean;
  focusLabel: string;
  onFocus(): void;
  meetings: number;
  inRooms: string;
  counts: string;
  today: string;
  projects: CompanyProjectRow[];
  /** Writes a project of this company and opens it; false when the name is blank. */
  addProject(name: string): Promise<boolean>;
}

export interface CompaniesScreenModel {
  cards: CompanyCard[];
  empty: boolean;
  onOpenSetup(): void;
}

export interface CompaniesInput {
  workspace: WorkspaceState;
  ui: { focus?: unknown };
  frame: Frame;
  actions: CompaniesActions;
  /** The real time, for the `sort` of what is written. */
  nowMs: number;
  random?: RandomSource;
  memo?: CompaniesMemo;
}

interface CompanyMeetings {
  week: TimedMeeting[];
  minutes: number;
  today: TimedMeeting[];
}
const NO_MEETINGS: CompanyMeetings = { week: [], minutes: 0, today: [] };

/** Kept by the caller: the meetings of every company, for one set of events, week and day. */
export interface CompaniesMemo {
  key?: readonly unknown[];
  value?: Map<string, CompanyMeetings>;
  counts?: MemoSlot<CommitmentCounts>;
  touched?: MemoSlot<Map<string, string>>;
  cards?: MemoSlot<CompanyCard[]>;
  live?: CompaniesLive;
}

/** What the handlers of remembered cards read when used: the newest build's actions and time. */
interface CompaniesLive {
  actions: CompaniesActions;
  nowMs: number;
  random?: RandomSource;
}

interface CommitmentCounts {
  /** Open and waiting commitments of each company. */
  ofCompany: Map<string, { open: number; waiting: number }>;
  /** Open commitments of each project. */
  ofProject: Map<string, number>;
}

/** The counts the cards show, in one pass over the commitments. */
function commitmentCounts(commitments: readonly CommitmentDoc[], todayKey: string): CommitmentCounts {
  const ofCompany = new Map<string, { open: number; waiting: number }>();
  const ofProject = new Map<string, number>();
  for (const x of commitments) {
    const open = isOpenCommitment(x, todayKey);
    const waiting = isLiveWaiting(x, todayKey);
    if (open && typeof x.project === "string") ofProject.set(x.project, (ofProject.get(x.project) ?? 0) + 1);
    if (typeof x.co !== "string" || (!open && !waiting)) continue;
    const count = ofCompany.get(x.co) ?? { open: 0, waiting: 0 };
    if (open) count.open += 1;
    if (waiting) count.waiting += 1;
    ofCompany.set(x.co, count);
  }
  return { ofCompany, ofProject };
}

/** Each project's "last touched" label, with its notes found in one pass. */
function lastTouchedLabels(projects: readonly ProjectDoc[], notes: readonly NoteDoc[], zone: string): Map<string, string> {
  const newest = new Map<string, NoteDoc>();
  for (const n of notes) {
    if (!n || typeof n.projectId !== "string" || typeof n.date !== "string") continue;
    const held = newest.get(n.projectId);
    if (!held || n.date > (held.date as string)) newest.set(n.projectId, n);
  }
  const out = new Map<string, string>();
  for (const p of projects) out.set(p.id, lastTouchedLabel(p, newest.has(p.id) ? [newest.get(p.id)!] : [], zone));
  return out;
}

const DAY_MS = 86_400_000;
const ISO_DATE = /^\d{4}-\d{2}-\d{2}$/;
const utcDate = (ms: number) => new Date(ms).toISOString().slice(0, 10);

/** Each company's meetings of the shown week and of today, in one pass over the events. */
function companyMeetings(events: readonly EventDoc[], frame: Frame, memo: CompaniesMemo | undefined): Map<string, CompanyMeetings> {
  const weekFrom = frame.weekStart.toMillis();
  const dayFrom = frame.now.startOf("day").toMillis();
  const key = [events, frame.zone, weekFrom, dayFrom];
  if (memo?.key && memo.value && memo.key.every((k, i) => k === key[i])) return memo.value;
  const weekTo = frame.weekStart.plus({ weeks: 1 }).toMillis();
  const dayTo = frame.now.startOf("day").plus({ days: 1 }).toMillis();
  // A start whose date lies more than a day outside a range cannot fall in it, whatever its
  // offset: such events are passed over before their time is read.
  const near = (from: number, to: number) => [utcDate(from - DAY_MS), utcDate(to + DAY_MS)] as const;
  const [weekFirst, weekLast] = near(weekFrom, weekTo);
  const [dayFirst, dayLast] = near(dayFrom, dayTo);
  const byCompany = new Map<string, EventDoc[]>();
  for (const e of events) {
    if (!e || typeof e.co !== "string" || e.kind !== "meeting") continue;
    const date = typeof e.start === "string" ? e.start.slice(0, 10) : "";
    if (ISO_DATE.test(date) && (date < weekFirst || date > weekLast) && (date < dayFirst || date > dayLast)) continue;
    const list = byCompany.get(e.co);
    if (list) list.push(e);
    else byCompany.set(e.co, [e]);
  }
  const everyOne = () => true;
  const out = new Map<string, CompanyMeetings>();
  for (const [co, own] of byCompany) {
    const week = meetingsBetween(own, weekFrom, weekTo, frame.zone, everyOne);
    out.set(co, {
      week,
      minutes: week.reduce((sum, m) => sum + (m.endMs - m.startMs) / 60_000, 0),
      today: meetingsBetween(own, dayFrom, dayTo, frame.zone, everyOne),
    });
  }
  if (memo) {
    memo.key = key;
    memo.value = out;
  }
  return out;
}

interface CardInputs {
  companies: readonly CompanyDoc[];
  projects: readonly ProjectDoc[];
  meetings: Map<string, CompanyMeetings>;
  counts: CommitmentCounts;
  touched: Map<string, string>;
  focus: string | null;
  zone: string;
  live: CompaniesLive;
}

function companyCards({ companies, projects, meetings, counts, touched, focus, zone, live }: CardInputs): CompanyCard[] {
  const projectsOf = groupBy(projects, (p) => p.co);
  return companies.map((c): CompanyCard => {
    const short = companyShort(c);
    const current = firstHexColour(c.color);
    const { week, minutes, today } = meetings.get(c.id) ?? NO_MEETINGS;
    const { open, waiting } = counts.ofCompany.get(c.id) ?? { open: 0, waiting: 0 };
    const first = today[0];
    return {
      id: c.id,
      name: str(c.name) || short,
      short,
      role: str(c.role),
      color: str(c.color),
      tint: str(c.tint),
      mid: str(c.mid),
      deep: str(c.deep),
      swatches: companyPalettes.map((p) => ({
        name: p.name,
        color: p.color,
        current: current === p.color,
        onPick: () => {
          void live.actions
            .patch("companies", c.id, { color: p.color, tint: p.tint, mid: p.mid, deep: p.deep })
            .then(() => live.actions.toast(COMPANIES_TEXT.recoloured(short, p.name.toLowerCase())))
            .catch(() => undefined);
        },
      })),
      focused: focus === c.id,
      focusLabel: focus === c.id ? COMPANIES_TEXT.focused : COMPANIES_TEXT.focus,
      onFocus: () => setCompanyFocus(live.actions, focus, focus === c.id ? null : c),
      meetings: week.length,
      inRooms: durationLabel(minutes),
      counts: COMPANIES_TEXT.openWaiting(open, waiting),
      today: first
        ? COMPANIES_TEXT.today(today.length, DateTime.fromMillis(first.startMs, { zone }).toFormat("HH:mm"))
        : COMPANIES_TEXT.nothingToday,
      projects: (projectsOf.get(c.id) ?? []).map((p) => ({
        id: p.id,
        name: str(p.name),
        line: COMPANIES_TEXT.projectLine(counts.ofProject.get(p.id) ?? 0, touched.get(p.id) ?? "—"),
        onOpen: () => live.actions.setUi({ view: "project", projectId: p.id, projectTab: "overview" }),
      })),
      addProject: async (name) => {
        if (name.trim() === "") return false;
        const refusal = tooLong([["Project name", name, TEXT_LIMITS.name]]);
        if (refusal) {
          live.actions.toast(refusal);
          return false;
        }
        const project = buildProject(c.id, name, live.nowMs, live.random);
        await live.actions.put("projects", project);
        live.actions.setUi({ view: "project", projectId: project.id, projectTab: "overview" });
        return true;
      },
    };
  });
}

export function buildCompaniesScreen({ workspace, ui, frame, actions, nowMs, random, memo }: CompaniesInput): CompaniesScreenModel {
  const companies = (workspace.companies ?? []).filter((c): c is CompanyDoc => !!c && typeof c.id === "string");
  const focus = typeof ui.focus === "string" && ui.focus ? ui.focus : null;
  const events = workspace.events ?? [];
  const commitments = (workspace.commitments ?? []).filter((c): c is CommitmentDoc => !!c);
  const projects = (workspace.projects ?? []).filter((p): p is ProjectDoc => !!p && typeof p.id === "string");
  const notes = workspace.notes ?? [];

  const meetings = companyMeetings(events, frame, memo);
  const counts = remember(memo && (memo.counts ??= {}), [workspace.commitments, frame.todayKey], () =>
    commitmentCounts(commitments, frame.todayKey),
  );
  const touched = remember(memo && (memo.touched ??= {}), [workspace.projects, workspace.notes, frame.zone], () =>
    lastTouchedLabels(projects, notes, frame.zone),
  );

  // The cards outlive a redraw that changed nothing they show; their handlers read `live`.
  const live = memo ? Object.assign((memo.live ??= { actions, nowMs }), { actions, nowMs, random }) : { actions, nowMs, random };
  const cards = remember(
    memo && (memo.cards ??= {}),
    [workspace.companies, workspace.projects, meetings, counts, touched, focus, frame.zone],
    () => companyCards({ companies, projects, meetings, counts, touched, focus, zone: frame.zone, live }),
  );
  return { cards, empty: cards.length === 0, onOpenSetup: () => actions.setUi({ view: "setup", setupStep: 0 }) };
}
