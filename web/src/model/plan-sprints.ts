// A program's sprint calendar and the readings of its numeric fields. Dates are local dates in
// the profile's zone; "now" is the model's now.
import { DateTime } from "luxon";
import { LOCALE } from "./frame";
import type { RoadmapDoc } from "./records";

export type SprintStatus = "closed" | "current" | "next";

export interface Sprint {
  id: string;
  n: number;
  start: DateTime;
  end: DateTime;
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

export const fmtDay = (d: DateTime) => d.setLocale(LOCALE).toFormat("LLL d");

function datesLabel(start: DateTime, end: DateTime): string {
  if (start.hasSame(end, "month")) return `${fmtDay(start)}–${end.day}`;
  return `${fmtDay(start)} – ${fmtDay(end)}`;
}

/** Whole days from `now` to midnight of `day`, counted by calendar, never negative. */
function daysTo(now: DateTime, day: DateTime): number {
  return Math.max(0, Math.round(day.startOf("day").diff(now, "days").days));
}

export function sprintCalendar(program: RoadmapDoc, now: DateTime): Sprint[] {
  const weeks = programWeeks(program);
  const count = programCount(program);
  const first = typeof program.start === "string" ? DateTime.fromISO(program.start, { zone: now.zone, locale: LOCALE }).startOf("day") : DateTime.invalid("no start");
  const todayKey = now.toISODate() ?? "";
  const out: Sprint[] = [];
  for (let n = 1; n <= count; n += 1) {
    const k = n - 1;
    if (!first.isValid) {
      // Without a readable start nothing can be dated: every sprint waits ahead.
      out.push({ id: `S${n}`, n, start: first, end: first, dates: "", status: "next", daysLeft: 0, startsIn: 0 });
      continue;
    }
    const start = first.plus({ days: k * weeks * 7 });
    const end = first.plus({ days: k * weeks * 7 + weeks * 7 - 3 });
    const status: SprintStatus = (end.toISODate() ?? "") < todayKey ? "closed" : start <= now ? "current" : "next";
    out.push({ id: `S${n}`, n, start, end, dates: datesLabel(start, end), status, daysLeft: daysTo(now, end), startsIn: daysTo(now, start) });
  }
  return out;
}
