// How far a card may reach into a calendar: a focus block of a few hours, a move that keeps the
// meeting's length, both inside the days the calendars are read. Checked when a card is filed
// and again when an approved one is handed out, so a card filed before these bounds cannot
// write a block of seventy years either.
import { READ_DAYS, readWindow } from "./report.mjs";
import { MINUTE_MS, parseInstant } from "./time.mjs";

export const FOCUS_MAX_HOURS = 4;

/** Why a card's start and end cannot be written, as a clause ("it lasts …"), or null. */
export function spanProblem(kind, s, e, { zone, now }) {
  if (s === null || e === null || e <= s) return "it names no readable start before its end";
  const { from, to } = readWindow(now, zone);
  if (s < from || e > to) return `it lies outside the ${READ_DAYS} days from today on, the days the calendars are read`;
  if (kind === "focus-block" && e - s > FOCUS_MAX_HOURS * 60 * MINUTE_MS) return `it lasts longer than ${FOCUS_MAX_HOURS} hours`;
  return null;
}

/** The same for a move of a meeting, which also keeps the meeting's length. */
export function moveProblem(event, s, e, where) {
  const problem = spanProblem("calendar-move", s, e, where);
  if (problem) return problem;
  const es = parseInstant(event.start, where.zone);
  const ee = parseInstant(event.end, where.zone);
  if (es === null || ee === null) return "the meeting it moves has no readable start and end";
  if (ee - es !== e - s) return `it changes the meeting's length of ${Math.round((ee - es) / MINUTE_MS)} minutes`;
  return null;
}
