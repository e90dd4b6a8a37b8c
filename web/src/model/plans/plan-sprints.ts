// A program's sprint calendar and the readings of its numeric fields. Dates are local dates in
// the profile's zone; "now" is the model's now.
import { DateTime } from "luxon";
import { dateLabel } from "../core/date-label";
import { LOCALE } from "../core/frame";
import { civilDayNumber, dayNumberToIsoDate, dayNumberWeekday } from "../core/zone-clock";
import type { RoadmapDoc } from "../core/records";

export type SprintStatus = "closed" | "current" | "next";

export interface Sprint {
  id: string;
  n: number;
  /** Day numbers (days since 1970-01-01) of the first and last day; NaN when the start does not read. */
  startDay: number;
  endDay: number;
  valid: boolean;
  dates: string;
  status: SprintStatus;
  daysLeft: number;
  startsIn: number;
}

const whole = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? Math.trunc(v) : null);

/** Weeks per sprint: the stored number when positive, else 2. */
export function programWeeks(p: RoadmapDoc): number {
  const w = whole(p.weeks);
  return w !== null && w > 0 ? w : 2;
}

/** Number of sprints: the stored number (0 or more), else 4. */
export function programCount(p: RoadmapDoc): number {
  const c = whole(p.count);
  return c !== null ? Math.max(0, c) : 4;
}

/** Points per sprint: the stored number, else 0 (no capacity). */
export function programCapacity(p: RoadmapDoc): number {
  return typeof p.capacity === "number" && Number.isFinite(p.capacity) ? p.capacity : 0;
}

/** The sprint number of "S{n}", or null. */
export function sprintNumber(id: unknown): number | null {
  if (typeof id !== "string") return null;
  const m = /^S(\d+)$/.exec(id);
  return m ? Number(m[1]) : null;
}

/** The ISO Monday of the week of `now` (no weekend jump), as YYYY-MM-DD. */
export function mondayOf(now: DateTime): string {
  return now.startOf("week").toISODate() ?? "";
}

const WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];

function ymd(day: number): [number, number, number] {
  const [y, m, d] = dayNumberToIsoDate(day).split("-").map(Number);
  return [y!, m!, d!];
}

/** A day number as "LLL d". */
export function dayLabel(day: number): string {
  return Number.isFinite(day) ? dateLabel(dayNumberToIsoDate(day)) : "—";
}

/** A day number as "ccc, LLL d". */
export const weekdayLabel = (day: number) => (Number.isFinite(day) ? `${WEEKDAYS[dayNumberWeekday(day) - 1]}, ${dayLabel(day)}` : "—");

/** A day number as "LLL d, yyyy". */
export const yearLabel = (day: number) => (Number.isFinite(day) ? `${dayLabel(day)}, ${ymd(day)[0]}` : "—");

/** The day number of a YYYY-MM-DD text, or NaN. */
export function isoDayNumber(text: unknown): number {
  if (typeof text !== "string") return NaN;
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return NaN;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (mo < 1 || mo > 12 || d < 1 || d > 31) return NaN;
  const day = civilDayNumber(y, mo, d);
  return dayNumberToIsoDate(day) === text ? day : NaN;
}

// Sprint dates are whole local days, so they are counted as day numbers: Luxon is far too
// slow to build a calendar on every render.
export function sprintCalendar(program: RoadmapDoc, now: DateTime): Sprint[] {
  const weeks = programWeeks(program);
  const count = programCount(program);
  const first = isoDayNumber(program.start);
  const today = isoDayNumber(now.toISODate());
  const hours = now.hour + now.minute / 60 + now.second / 3600;
  const out: Sprint[] = [];
  for (let n = 1; n <= count; n += 1) {
    const k = n - 1;
    if (!Number.isFinite(first)) {
      // Without a readable start nothing can be dated: every sprint waits ahead.
      out.push({ id: `S${n}`, n, startDay: NaN, endDay: NaN, valid: false, dates: "", status: "next", daysLeft: 0, startsIn: 0 });
      continue;
    }
    const startDay = first + k * weeks * 7;
    const endDay = first + k * weeks * 7 + weeks * 7 - 3;
    const status: SprintStatus = endDay < today ? "closed" : startDay <= today ? "current" : "next";
    const [, sm] = ymd(startDay);
    const [, em, ed] = ymd(endDay);
    const dates = sm === em ? `${dayLabel(startDay)}–${ed}` : `${dayLabel(startDay)} – ${dayLabel(endDay)}`;
    const daysTo = (day: number) => Math.max(0, Math.round(day - today - hours / 24));
    out.push({ id: `S${n}`, n, startDay, endDay, valid: true, dates, status, daysLeft: daysTo(endDay), startsIn: daysTo(startDay) });
  }
  return out;
}
