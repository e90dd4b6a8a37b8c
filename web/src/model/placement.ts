// Events placed on the days of the shown week, in the profile's zone.
import type { EventDoc } from "./records";
import { dayNumberToIsoDate, parseInstant, type ZoneClock } from "./zone-clock";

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
  startMs: number;
  endMs: number;
}

/** The shortest span an event is shown with, in the grid and the drawer alike. */
export const MIN_HOURS = 0.25;
// Offsets reach from -12:00 to +14:00, so a start's own date and its date in the zone differ by two days at most.
const DATE_MARGIN_DAYS = 3;

/** Events the calendar never draws: the mirroring's own writes, cancelled or declined ones, all-day ones. */
export function isPlaceable(event: EventDoc): boolean {
  if (!event || typeof event !== "object") return false;
  if (event.kind === "busy" || event.kind === "hub") return false;
  if (event.status === "cancelled" || event.response === "declined") return false;
  return event.allDay !== true;
}

/** Whether a text begins with "YYYY-MM-DD". */
function startsWithDate(text: string): boolean {
  if (text.length < 10 || text.charCodeAt(4) !== 45 || text.charCodeAt(7) !== 45) return false;
  for (const i of DIGIT_AT) {
    const c = text.charCodeAt(i);
    if (c < 48 || c > 57) return false;
  }
  return true;
}
const DIGIT_AT = [0, 1, 2, 3, 5, 6, 8, 9];

/** Whether the first ten characters of `a` sort before those of `b` (ISO dates sort as text). */
function prefixBefore(a: string, b: string): boolean {
  for (let i = 0; i < 10; i += 1) {
    const d = a.charCodeAt(i) - b.charCodeAt(i);
    if (d !== 0) return d < 0;
  }
  return false;
}

export interface PlaceWindow {
  /** First and last day (from the shown Monday, inclusive) to keep. */
  firstDay: number;
  lastDay: number;
}

/**
 * The placeable events whose start falls on the window's days, in workspace order. Texts that
 * begin with a date far outside the window are passed over before any parsing.
 */
export function placeEvents(
  events: readonly EventDoc[],
  clock: ZoneClock,
  weekStartDay: number,
  window: PlaceWindow,
): PlacedEvent[] {
  const firstDay = weekStartDay + window.firstDay;
  const lastDay = weekStartDay + window.lastDay;
  const lowKey = dayNumberToIsoDate(firstDay - DATE_MARGIN_DAYS);
  const highKey = dayNumberToIsoDate(lastDay + DATE_MARGIN_DAYS);
  const placed: PlacedEvent[] = [];
  for (const event of events) {
    if (!isPlaceable(event)) continue;
    const start = event.start;
    if (typeof start !== "string") continue;
    if (startsWithDate(start) && (prefixBefore(start, lowKey) || prefixBefore(highKey, start))) continue;
    const startMs = parseInstant(start, clock.zone);
    if (startMs === null) continue;
    const startDay = clock.dayNumber(startMs);
    if (startDay < firstDay || startDay > lastDay) continue;
    const endMs = parseInstant(event.end, clock.zone);
    if (endMs === null) continue;
    const s = clock.hoursOfDay(startMs);
    const endDay = clock.dayNumber(endMs);
    // An end on a later date runs to midnight; an end before the start counts as no length at all.
    const rawEnd = endMs < startMs ? s : endDay === startDay ? clock.hoursOfDay(endMs) : 24;
    placed.push({
      event,
      id: event.id,
      day: startDay - weekStartDay,
      s,
      e: Math.max(rawEnd, s + MIN_HOURS),
      dateKey: dayNumberToIsoDate(startDay),
      startMs,
      endMs,
    });
  }
  return placed;
}
