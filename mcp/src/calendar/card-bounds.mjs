// How far a card may reach into a calendar: a focus block of a few hours, a move that keeps the
// meeting's length, both at times of day inside the days the calendars are read. Checked when a
// card is filed and again when an approved one is handed out, so a card filed before these
// bounds cannot write a block of seventy years either.
import { timeParts } from "../times.mjs";
import { READ_DAYS, readWindow } from "./report.mjs";
import { MINUTE_MS, parseInstant } from "./time.mjs";

export const FOCUS_MAX_HOURS = 4;

const timeOfDay = (text) => timeParts(text)?.hasTime === true;

/** Why a card's start and end cannot be written, as a clause ("it lasts …"), or null. */
function spanProblem({ start, end }, { zone, now }) {
  // A date alone would be written as an all-day event, or read as midnight.
  if (!timeOfDay(start) || !timeOfDay(end)) return "it names a day without a time of day";
  const s = parseInstant(start, zone);
  const e = parseInstant(end, zone);
  if (s === null || e === null || e <= s) return "it names no readable start before its end";
  const { from, to } = readWindow(now, zone);
  if (s < from || e > to) return `it lies outside the ${READ_DAYS} days from today on, the days the calendars are read`;
  return null;
}

/** The same for a focus block, which lasts a few hours at most. */
export function focusSpanProblem(payload, where) {
  const problem = spanProblem(payload, where);
  if (problem) return problem;
  const length = parseInstant(payload.end, where.zone) - parseInstant(payload.start, where.zone);
  return length > FOCUS_MAX_HOURS * 60 * MINUTE_MS ? `it lasts longer than ${FOCUS_MAX_HOURS} hours` : null;
}

/** The same for a move of a meeting, which also keeps the meeting's length as it stands. */
export function moveProblem(event, payload, where) {
  const problem = spanProblem(payload, where);
  if (problem) return problem;
  const es = parseInstant(event.start, where.zone);
  const ee = parseInstant(event.end, where.zone);
  if (es === null || ee === null) return "the meeting it moves has no readable start and end";
  const length = parseInstant(payload.end, where.zone) - parseInstant(payload.start, where.zone);
  if (ee - es !== length) return `it changes the meeting's length of ${Math.round((ee - es) / MINUTE_MS)} minutes`;
  return null;
}
