// Instants and wall-clock times in one IANA zone, read the way the front end reads them: a text
// with an offset is that instant; one without is wall-clock time in the zone (a date alone is
// midnight there).

import { timeParts } from "../times.mjs";
import { zonedMs, zonedText } from "../zone-time.mjs";

export const DAY_MS = 86_400_000;
export const MINUTE_MS = 60_000;
// Slots the engine offers from the clock start on the quarter hour.
export const SLOT_STEP_MS = 15 * MINUTE_MS;

/** The first instant at or after ms on a whole step (every zone's offset is whole quarter hours). */
export const stepUp = (ms, step = SLOT_STEP_MS) => Math.ceil(ms / step) * step;

const WEEKDAYS = { Mon: 1, Tue: 2, Wed: 3, Thu: 4, Fri: 5, Sat: 6, Sun: 7 };

const formats = new Map();

function formatOf(zone) {
  let f = formats.get(zone);
  if (!f) {
    f = new Intl.DateTimeFormat("en-US", {
      timeZone: zone,
      hourCycle: "h23",
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      second: "2-digit",
      weekday: "short",
    });
    formats.set(zone, f);
  }
  return f;
}

/** Whether the zone is one this machine knows. */
export function isKnownZone(zone) {
  if (typeof zone !== "string" || zone === "") return false;
  try {
    formatOf(zone);
    return true;
  } catch {
    return false;
  }
}

/** The zone of the profile, else this machine's. */
export function zoneOf(profile) {
  const z = profile && typeof profile === "object" ? profile.timeZone : undefined;
  return isKnownZone(z) ? z : Intl.DateTimeFormat().resolvedOptions().timeZone;
}

/** Wall-clock fields of an instant in the zone. */
export function zoneParts(ms, zone) {
  const out = {};
  for (const p of formatOf(zone).formatToParts(new Date(ms))) out[p.type] = p.value;
  return {
    year: Number(out.year),
    month: Number(out.month),
    day: Number(out.day),
    hour: Number(out.hour),
    minute: Number(out.minute),
    second: Number(out.second),
    weekday: WEEKDAYS[out.weekday],
  };
}

const pad = (n, w = 2) => String(n).padStart(w, "0");

/** The instant of a wall-clock time in the zone. */
export function zonedInstant(year, month, day, hour, minute, second, millis, zone) {
  return zonedMs(`${pad(year, 4)}-${pad(month)}-${pad(day)}`, `${pad(hour)}:${pad(minute)}`, zone) + second * 1000 + millis;
}

/** Milliseconds of a time text, or null when it does not read or names no real moment. */
export function parseInstant(text, zone) {
  const p = timeParts(text);
  if (p === null) return null;
  if (p.offset !== null) {
    const ms = Date.parse(text.toUpperCase());
    return Number.isFinite(ms) ? ms : null;
  }
  return zonedInstant(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millis, zone);
}

/** "HH:mm" and ISO weekday of a time text's wall clock in the zone, or null when it does not read. */
export function wallClock(text, zone) {
  const ms = parseInstant(text, zone);
  if (ms === null) return null;
  const p = zoneParts(ms, zone);
  return { hhmm: `${String(p.hour).padStart(2, "0")}:${String(p.minute).padStart(2, "0")}`, weekday: p.weekday };
}

/** RFC 3339 with the zone's numeric offset, without fraction. */
export const formatInZone = (ms, zone) => zonedText(ms, zone);

/** Midnight of the zone's day that holds the instant, `days` days later. */
export function startOfDay(ms, zone, days = 0) {
  const p = zoneParts(ms, zone);
  const d = new Date(Date.UTC(p.year, p.month - 1, p.day + days));
  return zonedInstant(d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate(), 0, 0, 0, 0, zone);
}

const SHORT_DAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];
const SHORT_MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

/** "Tue 15 Sep, 09:00" for proposal texts. */
export function dayTimeLabel(ms, zone) {
  const p = zoneParts(ms, zone);
  return `${SHORT_DAYS[p.weekday - 1]} ${p.day} ${SHORT_MONTHS[p.month - 1]}, ${pad(p.hour)}:${pad(p.minute)}`;
}

/** "Thu 17 Dec, 09:00–10:00", or "Thu 17 Dec, 23:00 to Fri 18 Dec, 01:00" across midnight. */
export function spanLabel(startMs, endMs, zone) {
  const s = zoneParts(startMs, zone);
  const e = zoneParts(endMs, zone);
  const sameDay = s.year === e.year && s.month === e.month && s.day === e.day;
  return sameDay
    ? `${dayTimeLabel(startMs, zone)}–${hourMinute(endMs, zone)}`
    : `${dayTimeLabel(startMs, zone)} to ${dayTimeLabel(endMs, zone)}`;
}

/** "14:00" in the zone. */
export function hourMinute(ms, zone) {
  const p = zoneParts(ms, zone);
  return `${pad(p.hour)}:${pad(p.minute)}`;
}

/** "Thu 14:00–14:45", the label a commitment carries for the focus block that serves it. */
export function blockLabel(startMs, endMs, zone) {
  const s = zoneParts(startMs, zone);
  const e = zoneParts(endMs, zone);
  return `${SHORT_DAYS[s.weekday - 1]} ${pad(s.hour)}:${pad(s.minute)}–${pad(e.hour)}:${pad(e.minute)}`;
}
