// Instants and wall-clock times in one IANA zone, fast enough for tens of thousands of events.
// Luxon decides every offset; the common RFC 3339 form is read without it, and offsets over
// a known span of time are looked up in a small table of the zone's changes.
import { DateTime, IANAZone } from "luxon";

const DAY_MS = 86_400_000;
const HOUR_MS = 3_600_000;
const MINUTE_MS = 60_000;

// Full date, time and an explicit offset: the form the calendar sources write.
const RFC3339 = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?(?:(Z)|([+-])(\d{2}):(\d{2}))$/;

function daysInMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** Milliseconds of an RFC 3339 text with its own offset, or undefined when it is not in that exact form. */
function fastInstant(text: string): number | undefined {
  const m = RFC3339.exec(text);
  if (!m) return undefined;
  const year = Number(m[1]);
  const month = Number(m[2]);
  const day = Number(m[3]);
  const hour = Number(m[4]);
  const minute = Number(m[5]);
  const second = m[6] === undefined ? 0 : Number(m[6]);
  // Anything unusual (hour 24, a leap second, odd offsets) goes to Luxon, which decides.
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return undefined;
  if (hour > 23 || minute > 59 || second > 59) return undefined;
  let offsetMinutes = 0;
  if (!m[8]) {
    const oh = Number(m[10]);
    const om = Number(m[11]);
    if (oh > 23 || om > 59) return undefined;
    offsetMinutes = (m[9] === "-" ? -1 : 1) * (oh * 60 + om);
  }
  const fraction = m[7] === undefined ? 0 : Math.floor(Number(`0.${m[7]}`) * 1000);
  const utc = Date.UTC(year, month - 1, day, hour, minute, second, fraction);
  // Date.UTC maps years 0-99 onto 1900-1999.
  const fixed = year < 100 ? new Date(utc).setUTCFullYear(year) : utc;
  return fixed - offsetMinutes * MINUTE_MS;
}

/**
 * The instant of a time text: read with its own offset, or, without one, as wall-clock time in
 * `zone` (a date alone is midnight there). Null when it does not read.
 */
export function parseInstant(text: unknown, zone: string): number | null {
  if (typeof text !== "string" || text === "") return null;
  const fast = fastInstant(text);
  if (fast !== undefined) return fast;
  const dt = DateTime.fromISO(text, { zone });
  return dt.isValid ? dt.toMillis() : null;
}

interface OffsetSpan {
  from: number;
  to: number;
  offset: number;
}

export interface ZoneClock {
  zone: string;
  /** The zone's offset from UTC, in minutes, at an instant. */
  offsetAt(ms: number): number;
  /** The instant moved by the zone's offset: its wall clock read as if it were UTC. */
  localMs(ms: number): number;
  /** Days since 1970-01-01 of the zone's wall-clock date at an instant. */
  dayNumber(ms: number): number;
  /** Wall-clock hours of the day, as a fraction, at an instant. */
  hoursOfDay(ms: number): number;
}

const SAMPLE_MS = 3 * HOUR_MS;

/**
 * A clock for `zone`. Given a span, offsets inside it come from a table built once (the zone
 * changes its offset at most a few times a year); outside it every lookup asks Luxon.
 */
export function zoneClock(zone: string, span?: { from: number; to: number }): ZoneClock {
  const iana = IANAZone.create(zone);
  const ask = (ms: number) => iana.offset(ms);
  const spans: OffsetSpan[] = [];
  if (span && span.to > span.from) {
    let at = span.from;
    let offset = ask(at);
    let start = at;
    while (at < span.to) {
      const next = Math.min(at + SAMPLE_MS, span.to);
      const nextOffset = ask(next);
      if (nextOffset !== offset) {
        // The change lies in (at, next]: find its first instant.
        let lo = at;
        let hi = next;
        while (hi - lo > 1) {
          const mid = Math.floor((lo + hi) / 2);
          if (ask(mid) === offset) lo = mid;
          else hi = mid;
        }
        spans.push({ from: start, to: hi, offset });
        start = hi;
        offset = nextOffset;
      }
      at = next;
    }
    spans.push({ from: start, to: span.to + 1, offset });
  }
  const offsetAt = (ms: number): number => {
    for (const s of spans) if (ms >= s.from && ms < s.to) return s.offset;
    return ask(ms);
  };
  const local = (ms: number) => ms + offsetAt(ms) * MINUTE_MS;
  return {
    zone,
    offsetAt,
    localMs: local,
    dayNumber: (ms) => Math.floor(local(ms) / DAY_MS),
    hoursOfDay: (ms) => {
      const l = local(ms);
      return (l - Math.floor(l / DAY_MS) * DAY_MS) / HOUR_MS;
    },
  };
}

/** The ISO date of a day number. */
export function dayNumberToIsoDate(day: number): string {
  return new Date(day * DAY_MS).toISOString().slice(0, 10);
}

/** ISO weekday, 1 = Monday, of a day number. */
export function dayNumberWeekday(day: number): number {
  return ((((day + 3) % 7) + 7) % 7) + 1;
}

/** Day number of an ISO date text. */
export function isoDateToDayNumber(date: string): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!m) return null;
  return Math.floor(Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3])) / DAY_MS);
}

/** "HH:mm" and ISO weekday of a time text's wall clock in the zone, or null when it does not read. */
export function wallClockInZone(text: unknown, clock: ZoneClock): { hhmm: string; weekday: number } | null {
  const ms = parseInstant(text, clock.zone);
  if (ms === null) return null;
  const l = clock.localMs(ms);
  const minutes = Math.floor((l - Math.floor(l / DAY_MS) * DAY_MS) / MINUTE_MS);
  const hhmm = `${String(Math.floor(minutes / 60)).padStart(2, "0")}:${String(minutes % 60).padStart(2, "0")}`;
  return { hhmm, weekday: dayNumberWeekday(clock.dayNumber(ms)) };
}
