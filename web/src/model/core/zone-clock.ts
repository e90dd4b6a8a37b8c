// Instants and wall-clock times in one IANA zone, fast enough for tens of thousands of events.
// Luxon decides every offset; the common RFC 3339 form is read without it, and offsets over
// a known span of time are looked up in a small table of the zone's changes.
import { DateTime, IANAZone } from "luxon";

const DAY_MS = 86_400_000;
const HOUR_MS = 3_600_000;
const MINUTE_MS = 60_000;

const CUMULATIVE_DAYS = [0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334];

function isLeap(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

function daysInMonth(year: number, month: number): number {
  if (month === 2) return isLeap(year) ? 29 : 28;
  return month === 4 || month === 6 || month === 9 || month === 11 ? 30 : 31;
}

/** Days from 1970-01-01 to a proleptic Gregorian date. */
export function civilDayNumber(year: number, month: number, day: number): number {
  const y = year - 1;
  const leapDays = Math.floor(y / 4) - Math.floor(y / 100) + Math.floor(y / 400) - 477; // 477 leap days before 1970
  return (year - 1970) * 365 + leapDays + CUMULATIVE_DAYS[month - 1]! + (month > 2 && isLeap(year) ? 1 : 0) + day - 1;
}

function digits(text: string, at: number, count: number): number {
  let value = 0;
  for (let i = at; i < at + count; i += 1) {
    const c = text.charCodeAt(i) - 48;
    if (c < 0 || c > 9) return -1;
    value = value * 10 + c;
  }
  return value;
}

/**
 * Milliseconds of an RFC 3339 text in the form the calendar sources write (full date, "T",
 * hours and minutes, optional seconds and fraction, "Z" or an offset with a colon), or
 * undefined for anything else, which Luxon then reads.
 */
function fastInstant(text: string): number | undefined {
  const n = text.length;
  if (n < 17 || text.charCodeAt(4) !== 45 || text.charCodeAt(7) !== 45 || text.charCodeAt(10) !== 84 || text.charCodeAt(13) !== 58)
    return undefined;
  const year = digits(text, 0, 4);
  const month = digits(text, 5, 2);
  const day = digits(text, 8, 2);
  const hour = digits(text, 11, 2);
  const minute = digits(text, 14, 2);
  if (
    year < 0 ||
    month < 1 ||
    month > 12 ||
    day < 1 ||
    day > daysInMonth(year, month) ||
    hour < 0 ||
    hour > 23 ||
    minute < 0 ||
    minute > 59
  ) {
    return undefined;
  }
  let at = 16;
  let second = 0;
  let millis = 0;
  if (text.charCodeAt(at) === 58) {
    second = digits(text, at + 1, 2);
    if (second < 0 || second > 59) return undefined;
    at += 3;
    if (text.charCodeAt(at) === 46) {
      let count = 0;
      let scale = 100;
      at += 1;
      while (at < n) {
        const c = text.charCodeAt(at) - 48;
        if (c < 0 || c > 9) break;
        if (scale >= 1) millis += c * scale;
        scale /= 10;
        count += 1;
        at += 1;
      }
      if (count === 0 || count > 9) return undefined;
    }
  }
  let offsetMinutes: number;
  if (at === n - 1 && text.charCodeAt(at) === 90) offsetMinutes = 0;
  else if (at === n - 6 && (text.charCodeAt(at) === 43 || text.charCodeAt(at) === 45) && text.charCodeAt(at + 3) === 58) {
    const oh = digits(text, at + 1, 2);
    const om = digits(text, at + 4, 2);
    if (oh < 0 || oh > 23 || om < 0 || om > 59) return undefined;
    offsetMinutes = (text.charCodeAt(at) === 45 ? -1 : 1) * (oh * 60 + om);
  } else return undefined;
  const local = civilDayNumber(year, month, day) * DAY_MS + hour * HOUR_MS + minute * MINUTE_MS + second * 1000 + millis;
  return local - offsetMinutes * MINUTE_MS;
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

// Zones change their offset a few times a year at most, never twice in a day.
const SAMPLE_MS = 24 * HOUR_MS;

// One class rather than closures per clock, so that every clock shares the same methods.
class TableClock implements ZoneClock {
  readonly zone: string;
  private readonly iana: IANAZone;
  private readonly spans: OffsetSpan[];

  constructor(zone: string, span?: { from: number; to: number }) {
    this.zone = zone;
    this.iana = IANAZone.create(zone);
    this.spans = span && span.to > span.from ? offsetSpans(this.iana, span) : [];
  }

  offsetAt(ms: number): number {
    for (const s of this.spans) if (ms >= s.from && ms < s.to) return s.offset;
    return this.iana.offset(ms);
  }

  localMs(ms: number): number {
    return ms + this.offsetAt(ms) * MINUTE_MS;
  }

  dayNumber(ms: number): number {
    return Math.floor(this.localMs(ms) / DAY_MS);
  }

  hoursOfDay(ms: number): number {
    const l = this.localMs(ms);
    return (l - Math.floor(l / DAY_MS) * DAY_MS) / HOUR_MS;
  }
}

/** The zone's offsets over a span, each with the instants it holds between. */
function offsetSpans(iana: IANAZone, span: { from: number; to: number }): OffsetSpan[] {
  const ask = (ms: number) => iana.offset(ms);
  const spans: OffsetSpan[] = [];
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
  return spans;
}

/**
 * A clock for `zone`. Given a span, offsets inside it come from a table built once (the zone
 * changes its offset at most a few times a year); outside it every lookup asks Luxon.
 */
export function zoneClock(zone: string, span?: { from: number; to: number }): ZoneClock {
  return new TableClock(zone, span);
}

/** The ISO date of a day number. */
export function dayNumberToIsoDate(day: number): string {
  // Civil date from a day count (Howard Hinnant's algorithm), with no Date object.
  const z = day + 719468;
  const era = Math.floor(z / 146097);
  const doe = z - era * 146097;
  const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36524) - Math.floor(doe / 146096)) / 365);
  const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
  const mp = Math.floor((5 * doy + 2) / 153);
  const d = doy - Math.floor((153 * mp + 2) / 5) + 1;
  const m = mp < 10 ? mp + 3 : mp - 9;
  const y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  // Years beyond four digits take the expanded form, as Date writes it.
  if (y < 0 || y > 9999) return new Date(day * DAY_MS).toISOString().slice(0, -14);
  return `${String(y).padStart(4, "0")}-${m < 10 ? "0" : ""}${m}-${d < 10 ? "0" : ""}${d}`;
}

/** ISO weekday, 1 = Monday, of a day number. */
export function dayNumberWeekday(day: number): number {
  return ((((day + 3) % 7) + 7) % 7) + 1;
}

/** "HH:mm" and ISO weekday of a time text's wall clock in the zone, or null when it does not read. */
export function wallClockInZone(text: unknown, clock: ZoneClock): { hhmm: string; weekday: number } | null {
  const ms = parseInstant(text, clock.zone);
  return ms === null ? null : wallClockAt(ms, clock);
}

/** "HH:mm" and ISO weekday of an instant's wall clock in the clock's zone. */
export function wallClockAt(ms: number, clock: ZoneClock): { hhmm: string; weekday: number } {
  const l = clock.localMs(ms);
  const day = Math.floor(l / DAY_MS);
  const minutes = Math.floor((l - day * DAY_MS) / MINUTE_MS);
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return { hhmm: `${h < 10 ? "0" : ""}${h}:${m < 10 ? "0" : ""}${m}`, weekday: dayNumberWeekday(day) };
}
