// The calendar section of the screen model: mirror status of the week's events, overlaps,
// event cards, the lenses, the five-day grid, the legend, the sync chips and the note.
import { PLATFORM_WORDS as W } from "../../platform-words";
import { FOREST, companyPalettes, lightDarkPair } from "../core/colours";
import { defaultSchedule, effectiveRules } from "../core/defaults";
import { LOCALE, countLabel, durationLabel, hourLabel, joinAnd, type Frame } from "../core/frame";
import { dayName } from "../core/date-label";
import { eventDecisionKey, isBusyTitle, mirrorDecider, type MirrorContext, type MirrorDecider, type MirrorVerdict } from "./mirror";
import type { EventIndex } from "./event-index";
import { MIN_HOURS, placeEvents, placeIndexed, type PlacedEvent } from "./placement";
import type {
  AgentDoc,
  CommitmentDoc,
  CompanyDoc,
  EventDoc,
  MirrorDecisions,
  MirrorRule,
  RulesSetting,
  WorkspaceState,
} from "../core/records";
import { dailySlotIn } from "../agents/slot-label";
import { dayNumberToIsoDate, zoneClock } from "../core/zone-clock";
import type { UiFields } from "../core/ui-state";

export const GRID = {
  days: 5,
  hourPx: 56,
  firstHour: 6,
  hourCount: 13,
  columnPx: 728,
} as const;
const LAST_HOUR = GRID.firstHour + GRID.hourCount;
const WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];
const DAY_MS = 86_400_000;

export interface CalendarActions {
  setUi(patch: UiFields): void;
}

export interface MirrorStatus {
  keep: boolean;
  reason: string;
  written: boolean;
}

export interface EventCard {
  dur: number;
  time: string;
  startLabel: string;
  endLabel: string;
  coName: string;
  color: string;
  tint: string;
  deep: string;
  isMeeting: boolean;
  isFocus: boolean;
  kindLabel: string;
  meta: string;
  conflict: boolean;
  conflictWith: string;
  past: boolean;
  opacity: number;
  onOpen(): void;
}

export type BlockVariant = "event" | "busy" | "skipped";

export interface CalendarBlock {
  id: string;
  variant: BlockVariant;
  label: string;
  /** The time line, or null when the block is too short, Busy or skipped. */
  time: string | null;
  top: number;
  height: number;
  left: string;
  width: string;
  opacity: number;
  color: string;
  tint: string;
  deep: string;
  conflict: boolean;
  conflictWith: string;
  partial: string | null;
  onOpen: (() => void) | null;
}

/** An event of the day that lies wholly outside the grid's hours, listed by title beside the grid. */
export interface OffHoursEntry {
  id: string;
  variant: BlockVariant;
  label: string;
  time: string;
  opacity: number;
  color: string;
  tint: string;
  deep: string;
  onOpen: (() => void) | null;
}

export interface CalendarDay {
  day: number;
  dateKey: string;
  weekday: string;
  date: string;
  isToday: boolean;
  blocks: CalendarBlock[];
  /** All-day events (a holiday, an offsite), above the grid with what ends before its hours. */
  allDay: OffHoursEntry[];
  /** Events that end by the grid's first hour (above it) and start from its last (below it). */
  early: OffHoursEntry[];
  late: OffHoursEntry[];
}

export interface CalendarLens {
  id: string;
  label: string;
  active: boolean;
  onPick(): void;
}

export interface SyncChip {
  co: string;
  label: string;
  status: string;
  stale: boolean;
}

export interface CalendarLegend {
  skipped: number;
  waiting: number;
  busyOff: string;
  preview: string | null;
  skippedToggle: { label: string; onToggle(): void } | null;
  waitingText: string | null;
  busyOffText: string | null;
}

export interface CalendarWeek {
  heading: string;
  note: string | null;
  onPrev(): void;
  onNext(): void;
  onThisWeek(): void;
}

export interface CalendarSection {
  calViews: CalendarLens[];
  calView: string;
  isHubLens: boolean;
  calWeek: CalendarWeek;
  syncStatus: SyncChip[];
  days: CalendarDay[];
  hours: { label: string; top: number }[];
  calLegend: CalendarLegend;
  nowTop: number | null;
  nowDot: number | null;
  calNote: string;
  /** Every placed event of the shown week (Monday to Sunday) with its status and card. */
  weekEvents: PlacedEvent[];
  mirrorStatus: Map<string, MirrorStatus>;
  /** The card of a placed event of the shown week, or null. */
  cardFor(id: string): EventCard | null;
}

export const CALENDAR_TEXT = {
  hubLens: (short: string | null) => (short ? `Hub · ${short} · all titles` : "Hub · all titles"),
  companyLens: (short: string) => `As ${short} sees it`,
  onHub: "on your hub",
  busyPlaceholder: "a Busy placeholder",
  waitingForYou: "waiting for your keep or skip",
  busy: "Busy",
  allDay: "All day",
  skipped: (title: string) => `Skipped · ${title}`,
  notBlocked: (names: string[]) => `Not blocked on ${names.join(" or ")}`,
  preview: (short: string | null) =>
    short
      ? `Preview of your ${short} hub after sync: its own events plus the meetings your rules keep.`
      : "Preview of your hub after sync: its own events plus the meetings your rules keep.",
  showSkipped: (n: number) => `Show ${n} skipped by rules`,
  hideSkipped: (n: number) => `Hide ${n} skipped by rules`,
  waiting: (n: number) => (n === 1 ? `${n} copy waits for your approval` : `${n} copies wait for your approval`),
  busyOff: (names: string) => `not blocked on ${names}`,
  pastWeek: "Past weeks show what the agents read while they were current.",
  farWeek: "Agents read up to two weeks ahead; later weeks fill in as they get closer.",
  companyNote: (short: string) =>
    `${short}’s calendar only sees plain Busy blocks for the other companies — titles never leave their own company. The overlap math runs as code in the planning engine, not in the model.`,
  hubNote: (times: string) =>
    `Your hub holds full copies of every meeting. Overlaps carry a mark; the fix waits in Quenby. Checks run at ${times} from ${W.thisComputer}.`,
  noFixedTimes: "no fixed times",
  sync: {
    noAgent: "no calendar agent",
    checking: "checking now",
    noAccount: "needs an account",
    stale: (last: string) => `stale since ${last}`,
    synced: (last: string) => `synced ${last}`,
    notYet: "not checked yet",
  },
  kind: { meeting: "Meeting", focus: "Focus block", routine: "Routine", brief: "Brief" },
  personal: "Personal",
  you: "You",
  quenby: "Quenby",
  routineMeta: (d: string) => `${d} · personal · Quenby logs it`,
  focusMeta: (d: string) => `${d} · planned by Quenby`,
  focusFor: (text: string) => ` for “${text}”`,
  briefMeta: (d: string) => `${d} · headlines, overlaps and what needs you`,
} as const;

// Colours of events that belong to no company.
const ROUTINE_PALETTE = companyPalettes[6]!;

const str = (v: unknown): string => (typeof v === "string" ? v : "");
const percent = (fraction: number) => Math.round(fraction * 1e6) / 1e4;

export function companyShort(company: CompanyDoc | undefined): string {
  return str(company?.short) || str(company?.name) || str(company?.id);
}

/** The runner's time slots that are on and begin with a digit, in stored order. */
export function scheduleTimes(runner: unknown): string[] {
  const stored = (runner as { schedule?: unknown } | null | undefined)?.schedule;
  const schedule = stored && typeof stored === "object" && !Array.isArray(stored) ? (stored as Record<string, unknown>) : defaultSchedule();
  return Object.entries(schedule)
    .filter(([slot, on]) => on === true && /^\d/.test(slot))
    .map(([slot]) => slot);
}

/** "September 14–18", or "Dec 29 – Jan 2" across months, in the screens' one date style. */
export function weekHeading(frame: Frame): string {
  const monday = frame.weekStart;
  const friday = monday.plus({ days: 4 });
  if (monday.month === friday.month && monday.year === friday.year) {
    return `${monday.setLocale(LOCALE).toFormat("LLLL d")}–${friday.day}`;
  }
  return `${dayName(monday)} – ${dayName(friday)}`;
}

/** Each company's first calendar agent, in one pass over the agents. */
function calendarAgents(agents: readonly AgentDoc[]): Map<string, AgentDoc> {
  const out = new Map<string, AgentDoc>();
  for (const a of agents) if (a && a.service === "Calendar" && typeof a.co === "string" && !out.has(a.co)) out.set(a.co, a);
  return out;
}

export function syncStatusOf(agent: AgentDoc | undefined, running: readonly string[] | undefined): { status: string; stale: boolean } {
  const t = CALENDAR_TEXT.sync;
  if (!agent) return { status: t.noAgent, stale: false };
  const isRunning = Array.isArray(running) && running.includes(agent.id);
  if (agent.busy === true || isRunning) return { status: t.checking, stale: false };
  if (!agent.accountId) return { status: t.noAccount, stale: false };
  const last = str(agent.last);
  if (agent.status === "stale") return { status: t.stale(last || "—"), stale: true };
  if (last) return { status: t.synced(last), stale: false };
  return { status: t.notYet, stale: false };
}

function syncChips(companyList: readonly CompanyDoc[], workspace: WorkspaceState): SyncChip[] {
  const agentOf = calendarAgents(workspace.agents ?? []);
  return companyList.map((c) => {
    const { status, stale } = syncStatusOf(agentOf.get(c.id), workspace.running);
    return { co: c.id, label: companyShort(c), status, stale };
  });
}

interface Palette3 {
  color: string;
  tint: string;
  deep: string;
}

function fixedColours(p: Palette3, dark: boolean): Palette3 {
  if (!dark) return { color: p.color, tint: p.tint, deep: p.deep };
  return { color: lightDarkPair(p.color), tint: lightDarkPair(p.tint), deep: lightDarkPair(p.deep) };
}

export interface CardContext {
  companies: Map<string, CompanyDoc>;
  commitments: readonly CommitmentDoc[];
  frame: Frame;
  dark: boolean;
  setUi: CalendarActions["setUi"];
  /** The commitments by id, the first where ids repeat; made by the first card that asks. */
  commitmentById?: Map<unknown, CommitmentDoc>;
}

function commitmentFor(ctx: CardContext, id: unknown): CommitmentDoc | undefined {
  if (!ctx.commitmentById) {
    const byId = new Map<unknown, CommitmentDoc>();
    for (const c of ctx.commitments) if (c && !byId.has(c.id)) byId.set(c.id, c);
    ctx.commitmentById = byId;
  }
  return ctx.commitmentById.get(id);
}

/** An event decorated for display. */
export function decorateEvent(placed: PlacedEvent, partner: PlacedEvent | null, ctx: CardContext): EventCard {
  const ev = placed.event;
  const company = typeof ev.co === "string" ? ctx.companies.get(ev.co) : undefined;
  const kind = str(ev.kind);
  let colours: Palette3;
  let coName: string;
  if (company) {
    coName = companyShort(company);
    colours = { color: str(company.color), tint: str(company.tint), deep: str(company.deep) };
  } else if (kind === "routine") {
    coName = CALENDAR_TEXT.you;
    colours = fixedColours(ROUTINE_PALETTE, ctx.dark);
  } else {
    coName = CALENDAR_TEXT.quenby;
    colours = fixedColours(FOREST, ctx.dark);
  }
  // Hours on the wall, through midnight to the end's own day.
  const dur = Math.round(((placed.endDay - placed.day) * 24 + placed.endAt - placed.s) * 60);
  const d = durationLabel(dur);
  let meta: string;
  if (kind === "routine") meta = CALENDAR_TEXT.routineMeta(d);
  else if (kind === "focus") {
    const target = ev.forId ? commitmentFor(ctx, ev.forId) : undefined;
    meta = CALENDAR_TEXT.focusMeta(d) + (target ? CALENDAR_TEXT.focusFor(str(target.text)) : "");
  } else if (kind === "brief") meta = CALENDAR_TEXT.briefMeta(d);
  else {
    const people = typeof ev.people === "number" && Number.isFinite(ev.people) ? countLabel(ev.people, "person", "people") : "";
    meta = [d, people, str(ev.tool), str(ev.note)].filter((x) => x !== "").join(" · ");
  }
  const startLabel = hourLabel(placed.s);
  const endLabel = hourLabel(placed.endAt);
  const past = placed.dateKey === ctx.frame.todayKey && placed.e <= ctx.frame.nowHours;
  let conflictWith = "";
  if (partner) {
    const partnerCo = typeof partner.event.co === "string" ? ctx.companies.get(partner.event.co) : undefined;
    conflictWith = `${partnerCo ? companyShort(partnerCo) : CALENDAR_TEXT.personal} · ${str(partner.event.title)}`;
  }
  const kindLabel =
    kind === "meeting"
      ? CALENDAR_TEXT.kind.meeting
      : kind === "focus"
        ? CALENDAR_TEXT.kind.focus
        : kind === "routine"
          ? CALENDAR_TEXT.kind.routine
          : CALENDAR_TEXT.kind.brief;
  const id = placed.id;
  return {
    dur,
    time: `${startLabel}–${endLabel}`,
    startLabel,
    endLabel,
    coName,
    ...colours,
    isMeeting: kind === "meeting",
    isFocus: kind === "focus",
    kindLabel,
    meta,
    conflict: partner !== null,
    conflictWith,
    past,
    opacity: past ? 0.55 : 1,
    onOpen: () => ctx.setUi({ eventId: id }),
  };
}

/** For each kept meeting, the last kept meeting of the same date (workspace order) that it intersects. */
export function findOverlaps(kept: readonly PlacedEvent[]): Map<PlacedEvent, PlacedEvent> {
  const byDate = new Map<string, PlacedEvent[]>();
  for (const e of kept) {
    if (e.event.kind !== "meeting") continue;
    const list = byDate.get(e.dateKey);
    if (list) list.push(e);
    else byDate.set(e.dateKey, [e]);
  }
  const partners = new Map<PlacedEvent, PlacedEvent>();
  for (const list of byDate.values()) {
    for (const a of list) {
      for (let j = list.length - 1; j >= 0; j -= 1) {
        const b = list[j]!;
        if (b !== a && a.s < b.e && b.s < a.e) {
          partners.set(a, b);
          break;
        }
      }
    }
  }
  return partners;
}

export interface ColumnPlacement {
  event: PlacedEvent;
  lane: number;
  /** The lanes of its cluster: the most of its blocks that run at once. */
  lanes: number;
  /** The lanes it covers from its own rightwards: those beside it that no block it intersects holds. */
  span: number;
  top: number;
  height: number;
}

/**
 * Lanes and heights of one day column. Blocks that intersect, directly or through others, form
 * a cluster; in start order (longer first on equal starts) each takes the leftmost lane whose
 * blocks have ended, so a cluster uses as many lanes as it has blocks running at once. A block
 * then widens over the lanes to its right until one holds a block it intersects.
 */
export function layoutColumn(events: readonly PlacedEvent[]): ColumnPlacement[] {
  return layColumn(events, (event, lane, lanes, span, top, height) => ({ event, lane, lanes, span, top, height }));
}

/** `layoutColumn`, each drawn event handed to `make` with its lane, lane count, span, top and height. */
function layColumn<T>(
  events: readonly PlacedEvent[],
  make: (event: PlacedEvent, lane: number, lanes: number, span: number, top: number, height: number) => T,
): T[] {
  const drawn = events.filter((e) => e.e > GRID.firstHour && e.s < LAST_HOUR).sort((a, b) => a.s - b.s || b.e - a.e);
  const count = drawn.length;
  const out: T[] = [];
  const laneOf = new Int32Array(count);
  // Per lane of the open cluster, its blocks in start order; they never intersect, so their ends
  // run in order too and a search finds the one that could meet a given span.
  const lanes: number[][] = [];
  // The end of each lane's last block, which decides whether the next start fits in it.
  const laneEnds: number[] = [];
  let from = 0;
  let clusterEnd = -Infinity;
  const holds = (items: readonly number[], s: number, e: number): boolean => {
    let lo = 0;
    let hi = items.length;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (drawn[items[mid]!]!.e > s) hi = mid;
      else lo = mid + 1;
    }
    return lo < items.length && drawn[items[lo]!]!.s < e;
  };
  const close = (to: number) => {
    const laneCount = lanes.length;
    for (let i = from; i < to; i += 1) {
      const ev = drawn[i]!;
      const lane = laneOf[i]!;
      let span = 1;
      while (lane + span < laneCount && !holds(lanes[lane + span]!, ev.s, ev.e)) span += 1;
      const top = Math.max(ev.s, GRID.firstHour);
      out.push(make(ev, lane, laneCount, span, (top - GRID.firstHour) * GRID.hourPx + 1, Math.max((ev.e - top) * GRID.hourPx - 3, 22)));
    }
    lanes.length = 0;
    laneEnds.length = 0;
    from = to;
  };
  for (let i = 0; i < count; i += 1) {
    const ev = drawn[i]!;
    if (ev.s >= clusterEnd) close(i);
    let lane = 0;
    while (lane < laneEnds.length && laneEnds[lane]! > ev.s) lane += 1;
    if (lane === lanes.length) lanes.push([i]);
    else lanes[lane]!.push(i);
    laneEnds[lane] = ev.e;
    laneOf[i] = lane;
    clusterEnd = Math.max(clusterEnd, ev.e);
  }
  close(count);
  return out;
}

/** The events of a column that the grid cannot draw: those ending by its first hour and those
 * starting at or after its last, each in start order. */
export function outsideGridHours<T extends { s: number; e: number }>(events: readonly T[]): { early: T[]; late: T[] } {
  const byStart = (a: T, b: T) => a.s - b.s;
  return {
    early: events.filter((e) => e.e <= GRID.firstHour).sort(byStart),
    late: events.filter((e) => e.s >= LAST_HOUR).sort(byStart),
  };
}

export interface CalendarInput {
  workspace: WorkspaceState;
  /** The events' index, when the caller keeps one. */
  eventIndex?: () => EventIndex;
  ui: { calView?: unknown; focus?: unknown; showSkipped?: unknown; weekOffset?: unknown };
  frame: Frame;
  dark: boolean;
  actions: CalendarActions;
  /** The machine's zone, in which the runner's check times are kept. */
  systemZone: string;
  memo?: CalendarMemo;
}

export function mirrorContextOf(workspace: WorkspaceState, rules: RulesSetting, zone: string): MirrorContext {
  const settings = workspace.settings ?? {};
  return {
    skip: Array.isArray(rules.skip) ? rules.skip : [],
    mirrorRules: Array.isArray(settings.mirror_rules) ? (settings.mirror_rules as MirrorRule[]) : [],
    decisions:
      settings.mirror_decisions && typeof settings.mirror_decisions === "object" && !Array.isArray(settings.mirror_decisions)
        ? (settings.mirror_decisions as MirrorDecisions)
        : {},
    decisionEvents:
      settings.mirror_decision_events &&
      typeof settings.mirror_decision_events === "object" &&
      !Array.isArray(settings.mirror_decision_events)
        ? settings.mirror_decision_events
        : {},
    zone,
    busyBlocks: rules.busyBlocks !== false,
    hubCopies: rules.hubCopies !== false,
  };
}

/** The week's events with their mirror status and overlaps: what every lens draws from. */
export interface WeekCore {
  companyList: CompanyDoc[];
  companies: Map<string, CompanyDoc>;
  hubId: string | null;
  rules: RulesSetting;
  busyReceivers: Map<string, boolean>;
  weekStartDay: number;
  weekEvents: PlacedEvent[];
  statusOf: Map<PlacedEvent, MirrorStatus>;
  mirrorStatus: Map<string, MirrorStatus>;
  partners: Map<PlacedEvent, PlacedEvent>;
  /** Per day of the week, the all-day events on it, which the grid's hours do not place. */
  allDay: EventDoc[][];
}

const WHOLE_WEEK = { firstDay: 0, lastDay: 6 };

/** Everything of the workspace that buildWeekCore reads. */
export function weekCoreInputs(workspace: WorkspaceState): readonly unknown[] {
  const settings = workspace.settings ?? {};
  return [
    workspace.events,
    workspace.companies,
    workspace.sources,
    settings.rules,
    settings.profile,
    settings.mirror_rules,
    settings.mirror_decisions,
    settings.mirror_decision_events,
  ];
}

/**
 * The shown week's placed events with their mirror status and overlaps; `days` (indexes from
 * the week's Monday) narrows it to those days, as Flow and Today need only today: overlaps
 * never cross a day, so each day's part is the same either way.
 */
export function buildWeekCore(
  workspace: WorkspaceState,
  frame: Frame,
  days: { firstDay: number; lastDay: number } = WHOLE_WEEK,
  index?: EventIndex,
): WeekCore {
  const settings = workspace.settings ?? {};
  const rules = effectiveRules(settings.rules);
  const companyList = (workspace.companies ?? []).filter((c): c is CompanyDoc => !!c && typeof c.id === "string");
  const companies = new Map(companyList.map((c) => [c.id, c]));
  const hubId = typeof settings.profile?.hubCo === "string" && settings.profile.hubCo ? settings.profile.hubCo : null;

  const weekStartMs = frame.weekStart.toMillis();
  const clock = zoneClock(frame.zone, { from: weekStartMs - 3 * DAY_MS, to: weekStartMs + 10 * DAY_MS });
  const weekStartDay = clock.dayNumber(weekStartMs);
  const events = workspace.events ?? [];
  // The keys copies were written for: from the index, else gathered in the same walk over the events.
  let written: Set<string>;
  let weekEvents: PlacedEvent[];
  if (index) {
    written = index.written;
    weekEvents = placeIndexed(events, index, clock, weekStartDay, days);
  } else {
    written = new Set<string>();
    weekEvents = placeEvents(events, clock, weekStartDay, days, written);
  }

  const decide = mirrorDecider({ ...mirrorContextOf(workspace, rules, frame.zone), clock });
  const { statusOf, mirrorStatus } = mirrorStatuses(weekEvents, decide, written, hubId);
  const partners = findOverlaps(weekEvents.filter((e) => statusOf.get(e)!.keep));
  // Companies receive Busy blocks unless one of their calendar sources turned them off.
  const keepsOwn = new Set<unknown>();
  for (const s of workspace.sources ?? []) if (s && s.busyBlocks === false) keepsOwn.add(s.co);
  const busyReceivers = new Map(companyList.map((c) => [c.id, !keepsOwn.has(c.id)]));
  return {
    companyList,
    companies,
    hubId,
    rules,
    busyReceivers,
    weekStartDay,
    weekEvents,
    statusOf,
    mirrorStatus,
    partners,
    allDay: allDayOfWeek(events, weekStartDay),
  };
}

/** The all-day events of each day of the week: from the start's date up to the end's, which is not
 *  its own (the form calendars store), or the start's date alone. Copies, Busy placeholders,
 *  cancelled and declined ones are left out as in the grid. */
function allDayOfWeek(events: readonly EventDoc[], weekStartDay: number): EventDoc[][] {
  const keys = Array.from({ length: GRID.days }, (_, d) => dayNumberToIsoDate(weekStartDay + d));
  const out: EventDoc[][] = keys.map(() => []);
  for (const e of events) {
    if (!e || e.allDay !== true || e.kind === "busy" || e.kind === "hub" || e.status === "cancelled" || e.response === "declined") continue;
    if (typeof e.tag === "string" && e.tag) continue;
    const from = str(e.start).slice(0, 10);
    if (from.length !== 10) continue;
    const end = str(e.end).slice(0, 10);
    const to = end > from ? end : from;
    keys.forEach((key, d) => {
      if (key === from || (key > from && key < to)) out[d]!.push(e);
    });
  }
  return out;
}

/** The mirror status of each placed event, first hit wins. */
function mirrorStatuses(
  weekEvents: readonly PlacedEvent[],
  decide: MirrorDecider,
  written: ReadonlySet<string>,
  hubId: string | null,
): Pick<WeekCore, "statusOf" | "mirrorStatus"> {
  // Statuses repeat a handful of values, so each distinct one is made once.
  const statuses = new Map<string, MirrorStatus>();
  const status = (keep: boolean, reason: string, isWritten: boolean): MirrorStatus => {
    const k = `${keep ? 1 : 0}${isWritten ? 1 : 0}${reason}`;
    let found = statuses.get(k);
    if (!found) statuses.set(k, (found = { keep, reason, written: isWritten }));
    return found;
  };
  // Verdicts repeat too: the status of each, written or not.
  const fromVerdict = new Map<MirrorVerdict, [MirrorStatus | undefined, MirrorStatus | undefined]>();
  const verdictStatus = (verdict: MirrorVerdict, isWritten: boolean): MirrorStatus => {
    let pair = fromVerdict.get(verdict);
    if (!pair) fromVerdict.set(verdict, (pair = [undefined, undefined]));
    const at = isWritten ? 1 : 0;
    return (pair[at] ??= status(verdict.keep, verdict.ask ? CALENDAR_TEXT.waitingForYou : verdict.reason, isWritten));
  };
  const unmirrored = status(true, "", true);
  const onHub = status(true, CALENDAR_TEXT.onHub, true);
  const placeholder = status(false, CALENDAR_TEXT.busyPlaceholder, false);
  const mirrorStatus = new Map<string, MirrorStatus>();
  const statusOf = new Map<PlacedEvent, MirrorStatus>();
  for (let i = 0; i < weekEvents.length; i += 1) {
    const e = weekEvents[i]!;
    const event = e.event;
    let found: MirrorStatus;
    const key = eventDecisionKey(event);
    if (key === null || typeof event.calendarId !== "string" || event.calendarId === "") found = unmirrored;
    else if (hubId !== null && event.co === hubId) found = onHub;
    else if (isBusyTitle(event.title)) found = placeholder;
    else found = verdictStatus(decide(event, key, e.startMs), written.has(key));
    statusOf.set(e, found);
    mirrorStatus.set(e.id, found);
  }
  return { statusOf, mirrorStatus };
}

export interface LensInput {
  calView: string;
  focus: string | null;
  showSkipped: boolean;
  dark: boolean;
  todayKey: string;
  setUi: CalendarActions["setUi"];
}

/** What the blocks of one company share under a lens. */
interface Look {
  colours: Palette3;
  /** Another company is in focus. */
  dimmed: boolean;
  /** The partial mark of its kept meetings, or null. */
  partial: string | null;
}

/** The five day columns of one lens. */
export function layoutDays(core: WeekCore, lens: LensInput): CalendarDay[] {
  const { companyList, companies, hubId, rules, busyReceivers, weekEvents, statusOf, partners, weekStartDay, allDay } = core;
  const { calView, focus, showSkipped, dark, setUi } = lens;
  const isHubLens = calView === "hub";
  const timeLabels = new Map<number, string>();
  const timeLabel = (e: PlacedEvent) => {
    // Labels show whole minutes, so the rounded minutes are the key. The end is read on its own
    // day, as the drawer reads it: a meeting past midnight ends at 00:30, not 24:00.
    const k = Math.round(e.s * 60) * 4096 + Math.round(e.endAt * 60);
    let label = timeLabels.get(k);
    if (label === undefined) timeLabels.set(k, (label = `${hourLabel(e.s)}–${hourLabel(e.endAt)}`));
    return label;
  };
  // Each left edge once per lane of a lane count, each width once per span of it (filed one
  // count after another). Maps, as a crowded day's places run into the thousands and an array
  // written that far ahead of its length turns into a slow dictionary.
  const widths = new Map<number, string>();
  const lefts = new Map<number, string>();
  const widthOf = (span: number, lanes: number) => {
    const at = (((lanes - 1) * lanes) >> 1) + span - 1;
    let text = widths.get(at);
    if (text === undefined) widths.set(at, (text = `calc(${percent(span / lanes)}% - 4px)`));
    return text;
  };
  const leftOf = (lane: number, lanes: number) => {
    const at = (((lanes - 1) * lanes) >> 1) + lane;
    let text = lefts.get(at);
    if (text === undefined) lefts.set(at, (text = `calc(${percent(lane / lanes)}% + 2px)`));
    return text;
  };
  const routine = fixedColours(ROUTINE_PALETTE, dark);
  const accent = fixedColours(FOREST, dark);
  // Crowded days name the same few partners again and again.
  const conflictTexts = new Map<PlacedEvent, string>();
  const conflictText = (partner: PlacedEvent) => {
    let text = conflictTexts.get(partner);
    if (text === undefined) {
      const partnerCo = typeof partner.event.co === "string" ? companies.get(partner.event.co) : undefined;
      conflictTexts.set(partner, (text = `${partnerCo ? companyShort(partnerCo) : CALENDAR_TEXT.personal} · ${str(partner.event.title)}`));
    }
    return text;
  };
  const lensGetsBusy = !isHubLens && busyReceivers.get(calView) === true && rules.busyBlocks !== false;
  const shows = (e: PlacedEvent): boolean => {
    if (e.event.kind === "brief") return false;
    const status = statusOf.get(e)!;
    if (isHubLens) return status.keep || showSkipped;
    if (e.event.co === calView) return true;
    return lensGetsBusy && status.keep && (hubId === null || e.event.co !== hubId || rules.shareHub === true);
  };
  // Only a kept meeting is copied anywhere, so only it can be missing somewhere: the companies
  // that take no Busy blocks, other than its own.
  const offCompanies = isHubLens && rules.busyBlocks !== false ? companyList.filter((c) => busyReceivers.get(c.id) === false) : [];
  const partialOf = (co: unknown): string | null => {
    if (offCompanies.length === 0 || typeof co !== "string" || !co || co === hubId) return null;
    const names = offCompanies.filter((c) => c.id !== co).map(companyShort);
    return names.length ? CALENDAR_TEXT.notBlocked(names) : null;
  };
  // What blocks of one company (or of none, by kind) share, worked out once.
  const looks = new Map<unknown, Look>();
  const routineLooks = new Map<unknown, Look>();
  const lookOf = (ev: EventDoc): Look => {
    const co = ev.co;
    const company = typeof co === "string" ? companies.get(co) : undefined;
    const byCo = !company && ev.kind === "routine" ? routineLooks : looks;
    let look = byCo.get(co);
    if (!look) {
      byCo.set(
        co,
        (look = {
          colours: company
            ? { color: str(company.color), tint: str(company.tint), deep: str(company.deep) }
            : byCo === routineLooks
              ? routine
              : accent,
          dimmed: focus !== null && typeof co === "string" && co !== "" && co !== focus,
          partial: partialOf(co),
        }),
      );
    }
    return look;
  };

  // What a block and an entry beside the grid share: Busy under another company's lens, skipped in the hub lens.
  const variantOf = (ev: EventDoc, status: MirrorStatus): BlockVariant =>
    !isHubLens && ev.co !== calView ? "busy" : isHubLens && !status.keep ? "skipped" : "event";
  const labelOf = (ev: EventDoc, variant: BlockVariant) =>
    variant === "busy" ? CALENDAR_TEXT.busy : variant === "skipped" ? CALENDAR_TEXT.skipped(str(ev.title)) : str(ev.title);
  const opacityOf = (look: Look, variant: BlockVariant) => (look.dimmed ? 0.35 : variant === "skipped" ? 0.6 : 1);
  const offHoursEntry = (part: PlacedEvent): OffHoursEntry => {
    const e = wholeOf(part);
    const ev = e.event;
    const look = lookOf(ev);
    const variant = variantOf(ev, statusOf.get(e)!);
    const id = e.id;
    return {
      id,
      variant,
      label: labelOf(ev, variant),
      time: variant === "busy" ? "" : timeLabel(e),
      opacity: opacityOf(look, variant),
      ...look.colours,
      onOpen: variant === "busy" ? null : () => setUi({ eventId: id }),
    };
  };

  // An all-day event is shown by its title; it has no hours to open in the drawer.
  const allDayEntry = (ev: EventDoc): OffHoursEntry => ({
    id: str(ev.id),
    variant: "event",
    label: str(ev.title),
    time: CALENDAR_TEXT.allDay,
    opacity: lookOf(ev).dimmed ? 0.35 : 1,
    ...lookOf(ev).colours,
    onOpen: null,
  });

  const columns: PlacedEvent[][] = Array.from({ length: GRID.days }, () => []);
  // A meeting past midnight shows on each later day it reaches too, from 00:00: a part that
  // stands for the whole event in everything but its place.
  const wholes = new Map<PlacedEvent, PlacedEvent>();
  const wholeOf = (e: PlacedEvent) => wholes.get(e) ?? e;
  for (const e of weekEvents) {
    if (!shows(e)) continue;
    if (e.day >= 0 && e.day < GRID.days) columns[e.day]!.push(e);
    const lastDay = Math.min(e.endAt > 0 ? e.endDay : e.endDay - 1, GRID.days - 1);
    for (let day = Math.max(e.day + 1, 0); day <= lastDay; day += 1) {
      const part: PlacedEvent = {
        ...e,
        day,
        s: 0,
        e: day === e.endDay ? Math.max(e.endAt, MIN_HOURS) : 24,
        dateKey: dayNumberToIsoDate(weekStartDay + day),
      };
      wholes.set(part, e);
      columns[day]!.push(part);
    }
  }
  return columns.map((column, day): CalendarDay => {
    const dateKey = dayNumberToIsoDate(weekStartDay + day);
    const blocks = layColumn(column, (part, lane, lanes, span, top, height): CalendarBlock => {
      const e = wholeOf(part);
      const ev = e.event;
      // Overlaps are counted on the start's date; a later day's part marks none.
      const partner = part === e ? (partners.get(e) ?? null) : null;
      const status = statusOf.get(e)!;
      const look = lookOf(ev);
      const id = e.id;
      const variant = variantOf(ev, status);
      return {
        id,
        variant,
        label: labelOf(ev, variant),
        time: height >= 40 && variant === "event" ? timeLabel(e) : null,
        top,
        height,
        left: leftOf(lane, lanes),
        width: widthOf(span, lanes),
        opacity: opacityOf(look, variant),
        color: look.colours.color,
        tint: look.colours.tint,
        deep: look.colours.deep,
        conflict: partner !== null,
        // A Busy block names nothing of what it hides.
        conflictWith: partner === null || variant === "busy" ? "" : conflictText(partner),
        partial: look.partial !== null && ev.kind === "meeting" && status.keep && !isBusyTitle(ev.title) ? look.partial : null,
        onOpen: variant === "busy" ? null : () => setUi({ eventId: id }),
      };
    });
    const { early, late } = outsideGridHours(column);
    return {
      day,
      dateKey,
      weekday: WEEKDAYS[day]!,
      date: String(Number(dateKey.slice(8, 10))),
      isToday: dateKey === lens.todayKey,
      blocks,
      allDay: (allDay[day] ?? []).filter((ev) => isHubLens || ev.co === calView).map(allDayEntry),
      early: early.map(offHoursEntry),
      late: late.map(offHoursEntry),
    };
  });
}

/**
 * Remembers the last week and the last lens drawn, so that a redraw with the same workspace
 * (a clock tick, typing in the palette) reuses them. Owned by the caller; optional.
 */
export interface CalendarMemo {
  core?: { key: readonly unknown[]; value: WeekCore };
  days?: { key: readonly unknown[]; value: CalendarDay[] };
  sync?: { key: readonly unknown[]; value: SyncChip[] };
  checkTimes?: { key: readonly unknown[]; value: string[] };
}

const sameKey = (a: readonly unknown[], b: readonly unknown[]) => a.length === b.length && a.every((x, i) => x === b[i]);

function remembered<T>(memo: CalendarMemo | undefined, slot: keyof CalendarMemo, key: readonly unknown[], make: () => T): T {
  const held = memo?.[slot] as { key: readonly unknown[]; value: T } | undefined;
  if (held && sameKey(held.key, key)) return held.value;
  const value = make();
  if (memo) (memo as Record<string, unknown>)[slot] = { key, value };
  return value;
}

export function buildCalendarSection({
  workspace,
  eventIndex,
  ui,
  frame,
  dark,
  actions,
  systemZone,
  memo,
}: CalendarInput): CalendarSection {
  const settings = workspace.settings ?? {};
  const focus = typeof ui.focus === "string" && ui.focus ? ui.focus : null;
  const showSkipped = ui.showSkipped === true;
  const weekOffset = typeof ui.weekOffset === "number" ? ui.weekOffset : 0;
  const weekStartMs = frame.weekStart.toMillis();
  // Keyed on the parts of the workspace the week reads: a reload keeps unchanged collections
  // and settings as the same objects, so a change elsewhere reuses the week.
  const core = remembered(memo, "core", [...weekCoreInputs(workspace), frame.zone, weekStartMs], () =>
    buildWeekCore(workspace, frame, WHOLE_WEEK, eventIndex?.()),
  );
  const { companyList, companies, hubId, busyReceivers, weekEvents, statusOf, partners, mirrorStatus } = core;
  const hub = hubId ? companies.get(hubId) : undefined;
  const hubShort = hub ? companyShort(hub) : null;

  // Lenses: the hub first, then every other company.
  const lensCompanies = companyList.filter((c) => c.id !== hubId);
  const calView = typeof ui.calView === "string" && lensCompanies.some((c) => c.id === ui.calView) ? ui.calView : "hub";
  const isHubLens = calView === "hub";
  const calViews: CalendarLens[] = [
    { id: "hub", label: CALENDAR_TEXT.hubLens(hubShort), active: isHubLens, onPick: () => actions.setUi({ calView: "hub" }) },
    ...lensCompanies.map((c) => ({
      id: c.id,
      label: CALENDAR_TEXT.companyLens(companyShort(c)),
      active: calView === c.id,
      onPick: () => actions.setUi({ calView: c.id }),
    })),
  ];
  const days = remembered(memo, "days", [core, calView, focus, showSkipped, dark, frame.todayKey, actions.setUi], () =>
    layoutDays(core, { calView, focus, showSkipped, dark, todayKey: frame.todayKey, setUi: actions.setUi }),
  );

  // Cards are made when asked for: the grid needs only a few of their fields.
  const cardContext: CardContext = { companies, commitments: workspace.commitments ?? [], frame, dark, setUi: actions.setUi };
  const byId = new Map<string, PlacedEvent>();
  const madeCards = new Map<string, EventCard>();
  const cardFor = (id: string): EventCard | null => {
    const made = madeCards.get(id);
    if (made) return made;
    if (byId.size === 0) for (const e of weekEvents) byId.set(e.id, e);
    const placed = byId.get(id);
    if (!placed) return null;
    const card = decorateEvent(placed, partners.get(placed) ?? null, cardContext);
    madeCards.set(id, card);
    return card;
  };

  const hours = Array.from({ length: GRID.hourCount }, (_, i) => ({
    label: hourLabel(GRID.firstHour + i),
    top: i * GRID.hourPx,
  }));
  const todayShown = days.some((d) => d.isToday);
  const nowTop = todayShown ? Math.round((frame.nowHours - GRID.firstHour) * GRID.hourPx) : null;

  // Legend over the whole shown week, Monday to Sunday.
  let skipped = 0;
  let waiting = 0;
  for (const e of weekEvents) {
    const status = statusOf.get(e)!;
    if (!status.keep && !isBusyTitle(e.event.title)) skipped += 1;
    if (status.keep && !status.written && (hubId === null || e.event.co !== hubId) && e.endMs > frame.nowMs) waiting += 1;
  }
  const busyOffNames = companyList.filter((c) => busyReceivers.get(c.id) === false).map(companyShort);
  const busyOff = busyOffNames.join(" and ");
  const calLegend: CalendarLegend = {
    skipped,
    waiting,
    busyOff,
    preview: isHubLens ? CALENDAR_TEXT.preview(hubShort) : null,
    skippedToggle:
      isHubLens && skipped > 0
        ? {
            label: showSkipped ? CALENDAR_TEXT.hideSkipped(skipped) : CALENDAR_TEXT.showSkipped(skipped),
            onToggle: () => actions.setUi({ showSkipped: !showSkipped }),
          }
        : null,
    waitingText: isHubLens && waiting > 0 ? CALENDAR_TEXT.waiting(waiting) : null,
    busyOffText: isHubLens && busyOffNames.length > 0 ? CALENDAR_TEXT.busyOff(busyOff) : null,
  };

  const lensCompany = isHubLens ? undefined : companies.get(calView);
  // The runner keeps its times on the machine's clock; the note gives them in the profile's zone.
  const times = remembered(memo, "checkTimes", [settings.runner, systemZone, frame.zone, frame.todayKey], () =>
    scheduleTimes(settings.runner).map((slot) => dailySlotIn(slot, frame.nowMs, systemZone, frame.zone)),
  );
  const calNote = lensCompany
    ? CALENDAR_TEXT.companyNote(companyShort(lensCompany))
    : CALENDAR_TEXT.hubNote(times.length ? joinAnd(times) : CALENDAR_TEXT.noFixedTimes);

  const calWeek: CalendarWeek = {
    heading: weekHeading(frame),
    note: weekOffset < 0 ? CALENDAR_TEXT.pastWeek : weekOffset > 2 ? CALENDAR_TEXT.farWeek : null,
    onPrev: () => actions.setUi({ weekOffset: weekOffset - 1 }),
    onNext: () => actions.setUi({ weekOffset: weekOffset + 1 }),
    onThisWeek: () => actions.setUi({ weekOffset: 0 }),
  };

  const syncStatus = remembered(memo, "sync", [companyList, workspace.agents, workspace.running], () => syncChips(companyList, workspace));

  return {
    calViews,
    calView,
    isHubLens,
    calWeek,
    syncStatus,
    days,
    hours,
    calLegend,
    nowTop,
    nowDot: nowTop === null ? null : nowTop - 4,
    calNote,
    weekEvents,
    mirrorStatus,
    cardFor,
  };
}
