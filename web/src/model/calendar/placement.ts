// Events placed on the days of the shown week, in the profile's zone.
import { positionsNear, type EventIndex } from "./event-index";
import type { EventDoc } from "../core/records";
import { dayNumberToIsoDate, parseInstant, type ZoneClock } from "../core/zone-clock";

/** An event with its place in the week; the event itself stays as stored (copies of large documents are slow). */
export interface PlacedEvent {
  event: EventDoc;
  id: string;
  /** Calendar days from the shown week's Monday to the start's date. */
  day: number;
  /** Start as fractional hours of its day. */
  s: number;
  /** End as fractional hours of the start's day: 24 when it ends on a later date; at least s + 0.25. */
  e: number;
  /** The start's ISO date in the zone. */
  dateKey: string;
  /** Calendar days from the shown week's Monday to the shown end's date: later than `day` for a
   * meeting that runs past midnight. The shown end is the stored one, or 15 minutes after the start. */
  endDay: number;
  /** The shown end as fractional hours of its own day, as the drawer reads it. */
  endAt: number;
  startMs: number;
  endMs: number;
}

/** The shortest span an event is shown with, in the grid and the drawer alike. */
export const MIN_HOURS = 0.25;
const DAY_MS = 86_400_000;
const HOUR_MS = 3_600_000;
// Offsets reach from -12:00 to +14:00, so a start's own date and its date in the zone differ by two days at most.
const DATE_MARGIN_DAYS = 3;

/** Events the calendar never draws: the mirroring's own writes, cancelled or declined ones, all-day ones. */
export function isPlaceable(event: EventDoc): boolean {
  if (!event || typeof event !== "object") return false;
  if (event.kind === "busy" || event.kind === "hub") return false;
  if (event.status === "cancelled" || event.response === "declined") return false;
  return event.allDay !== true;
}

/**
 * Whether a time text, if it reads at all, begins with a date before `low` or after `high`
 * (both "YYYY-MM-DD"). A text that reads and has dashes where a date has them begins with
 * that date's digits: the forms without them (basic, week and ordinal dates, longer years)
 * have no dash there. So the first ten characters are compared as text, without cutting them out.
 */
export function dateOutside(text: string, low: string, high: string): boolean {
  return (
    (text < low || (text > high && !text.startsWith(high))) && text.length >= 10 && text.charCodeAt(4) === 45 && text.charCodeAt(7) === 45
  );
}

export interface PlaceWindow {
  /** First and last day (from the shown Monday, inclusive) to keep. */
  firstDay: number;
  lastDay: number;
}

/**
 * The placeable events whose start falls on the window's days, in workspace order. Texts that
 * begin with a date far outside the window are passed over before any parsing. `written`, when
 * given, takes in the last colon-separated segment of every event's tag in the same pass: the
 * decision key of the meeting that a copy was written for.
 */
export function placeEvents(
  events: readonly EventDoc[],
  clock: ZoneClock,
  weekStartDay: number,
  window: PlaceWindow,
  written?: Set<string>,
): PlacedEvent[] {
  const { firstDay, lastDay, place } = placer(clock, weekStartDay, window);
  const lowKey = dayNumberToIsoDate(firstDay - DATE_MARGIN_DAYS);
  const highKey = dayNumberToIsoDate(lastDay + DATE_MARGIN_DAYS);
  const placed: PlacedEvent[] = [];
  for (let i = 0; i < events.length; i += 1) {
    const event = events[i]!;
    if (!event || typeof event !== "object") continue;
    if (written) {
      const tag = event.tag;
      if (typeof tag === "string" && tag !== "") written.add(tag.slice(tag.lastIndexOf(":") + 1));
    }
    const start = event.start;
    if (typeof start !== "string" || dateOutside(start, lowKey, highKey)) continue;
    const p = place(event, start);
    if (p) placed.push(p);
  }
  return placed;
}

/** `placeEvents` over the events the index files near the window, without reading the others. */
export function placeIndexed(
  events: readonly EventDoc[],
  index: EventIndex,
  clock: ZoneClock,
  weekStartDay: number,
  window: PlaceWindow,
): PlacedEvent[] {
  const { firstDay, lastDay, place } = placer(clock, weekStartDay, window);
  const placed: PlacedEvent[] = [];
  for (const i of positionsNear(index, firstDay - DATE_MARGIN_DAYS, lastDay + DATE_MARGIN_DAYS)) {
    const event = events[i]!;
    const p = place(event, event.start as string);
    if (p) placed.push(p);
  }
  return placed;
}

interface Placer {
  firstDay: number;
  lastDay: number;
  /** The event placed on the window's days, or null. */
  place(event: EventDoc, start: string): PlacedEvent | null;
}

function placer(clock: ZoneClock, weekStartDay: number, window: PlaceWindow): Placer {
  const firstDay = weekStartDay + window.firstDay;
  const lastDay = weekStartDay + window.lastDay;
  const dateKeys: string[] = [];
  const place = (event: EventDoc, start: string): PlacedEvent | null => {
    if (!isPlaceable(event)) return null;
    const startMs = parseInstant(start, clock.zone);
    if (startMs === null) return null;
    const startLocal = clock.localMs(startMs);
    const startDay = Math.floor(startLocal / DAY_MS);
    if (startDay < firstDay || startDay > lastDay) return null;
    const endMs = parseInstant(event.end, clock.zone);
    if (endMs === null) return null;
    const s = (startLocal - startDay * DAY_MS) / HOUR_MS;
    // An end on a later date runs to midnight; an end before the start counts as no length at all.
    let rawEnd = 24;
    if (endMs < startMs) rawEnd = s;
    else {
      const endLocal = clock.localMs(endMs);
      if (Math.floor(endLocal / DAY_MS) === startDay) rawEnd = (endLocal - startDay * DAY_MS) / HOUR_MS;
    }
    const shownEnd = clock.localMs(Math.max(endMs, startMs + MIN_HOURS * HOUR_MS));
    const endDay = Math.floor(shownEnd / DAY_MS);
    return {
      event,
      id: event.id,
      day: startDay - weekStartDay,
      s,
      e: Math.max(rawEnd, s + MIN_HOURS),
      dateKey: (dateKeys[startDay - firstDay] ??= dayNumberToIsoDate(startDay)),
      endDay: endDay - weekStartDay,
      endAt: (shownEnd - endDay * DAY_MS) / HOUR_MS,
      startMs,
      endMs,
    };
  };
  return { firstDay, lastDay, place };
}
