// Today's kept events as Flow and Today read them, and what a company's prep lines say.
import { buildWeekCore, companyShort, decorateEvent, weekCoreInputs, type CardContext, type EventCard } from "./calendar";
import type { EventIndex } from "./event-index";
import { hourLabel, type Frame } from "../core/frame";
import type { PlacedEvent } from "./placement";
import type { CommitmentDoc, CompanyDoc, WorkspaceState } from "../core/records";
import { zoneClock, type ZoneClock } from "../core/zone-clock";

const DAY_MS = 86_400_000;
const PREP_COUNT = 3;

export const DAY_TEXT = {
  owes: (owner: string, text: string) => `${owner || "Someone"} still owes: ${text}`,
  decide: (text: string) => `Needs your decision: ${text}`,
  due: (due: string) => ` · due ${due}`,
  nothingOpen: "Nothing open here. Walk in fresh.",
} as const;

const str = (v: unknown): string => (typeof v === "string" ? v : "");

export interface TodayEvents {
  /** Today's kept events in start order, every company. */
  events: PlacedEvent[];
  /** For each kept meeting of today, the kept meeting it overlaps. */
  partners: Map<PlacedEvent, PlacedEvent>;
  companies: Map<string, CompanyDoc>;
  clock: ZoneClock;
  /** Whether any event other than Busy blocks and hub copies starts today, kept or not. */
  anyToday: boolean;
}

/** Today's events that the mirror keeps, from the week that holds today (whatever week the calendar shows). */
export function todayEvents(workspace: WorkspaceState, frame: Frame, index?: EventIndex): TodayEvents {
  const week = { ...frame, weekStart: frame.now.startOf("week") };
  // Today alone: the rest of its week costs the mirror's verdicts and is never shown here.
  const today = frame.now.weekday - 1;
  const core = buildWeekCore(workspace, week, { firstDay: today, lastDay: today }, index);
  let anyToday = false;
  for (const e of core.weekEvents) if (e.dateKey === frame.todayKey) anyToday = true;
  const events = core.weekEvents
    .filter((e) => e.dateKey === frame.todayKey && core.statusOf.get(e)!.keep)
    .sort((a, b) => a.startMs - b.startMs);
  const partners = new Map<PlacedEvent, PlacedEvent>();
  for (const e of events) {
    const p = core.partners.get(e);
    if (p) partners.set(e, p);
  }
  const from = frame.now.startOf("day").toMillis();
  return {
    events,
    partners,
    companies: core.companies,
    clock: zoneClock(frame.zone, { from: from - DAY_MS, to: from + 2 * DAY_MS }),
    anyToday,
  };
}

export interface DayMemo {
  key?: readonly unknown[];
  value?: TodayEvents;
}

/** `todayEvents`, made again only when what it reads changed. */
export function rememberedDay(workspace: WorkspaceState, frame: Frame, memo: DayMemo = {}, eventIndex?: () => EventIndex): TodayEvents {
  // The parts the week reads, so that a change to another setting or collection reuses the day.
  const key = [...weekCoreInputs(workspace), frame.zone, frame.todayKey];
  if (memo.value && memo.key && memo.key.every((k, i) => k === key[i])) return memo.value;
  memo.key = key;
  memo.value = todayEvents(workspace, frame, eventIndex?.());
  return memo.value;
}

/** An instant as "HH:MM" on the zone's wall clock. */
export function clockLabel(clock: ZoneClock, ms: number): string {
  return hourLabel(clock.hoursOfDay(ms));
}

export const minutesBetween = (fromMs: number, toMs: number) => Math.round((toMs - fromMs) / 60_000);

export function eventCard(day: TodayEvents, e: PlacedEvent, ctx: CardContext): EventCard {
  return decorateEvent(e, day.partners.get(e) ?? null, ctx);
}

export function companyOf(day: Pick<TodayEvents, "companies">, e: PlacedEvent | undefined): CompanyDoc | undefined {
  const co = e?.event.co;
  return typeof co === "string" && co ? day.companies.get(co) : undefined;
}

/**
 * The lines to read before switching into a company: its own prep, else the first three open
 * items of its commitments, else one line saying there is nothing. An unknown company has none.
 */
export function companyPrep(company: CompanyDoc | undefined, commitments: readonly (CommitmentDoc | null | undefined)[]): string[] {
  if (!company) return [];
  const own = Array.isArray(company.prep) ? company.prep.filter((l) => typeof l === "string" && l !== "") : [];
  if (own.length > 0) return own;
  const lines: string[] = [];
  for (const c of commitments) {
    if (lines.length === PREP_COUNT) break;
    if (!c || c.co !== company.id) continue;
    const text = str(c.text);
    if (c.status === "waiting") lines.push(DAY_TEXT.owes(str(c.owner), text));
    else if (c.status === "candidate") lines.push(DAY_TEXT.decide(text));
    else if (c.status === "confirmed") lines.push(text + (str(c.due) ? DAY_TEXT.due(str(c.due)) : ""));
  }
  return lines.length > 0 ? lines : [DAY_TEXT.nothingOpen];
}
