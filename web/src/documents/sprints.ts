// Sprint dates of a program counted in whole days from its ISO start date, so neither the
// zone nor a clock change moves a sprint.
import { isoDayNumber, programWeeks, sprintNumber } from "../model/plans/plan-sprints";
import type { RoadmapDoc } from "../model/core/records";

export type DocSprintStatus = "closed" | "current" | "next";

/** First and last day (day numbers) of sprint n by the sprint rule; NaN when the start does not read. */
export function sprintDays(program: RoadmapDoc, n: number): { startDay: number; endDay: number } {
  const first = isoDayNumber(program.start);
  const span = programWeeks(program) * 7;
  if (!Number.isFinite(first)) return { startDay: NaN, endDay: NaN };
  const startDay = first + (n - 1) * span;
  return { startDay, endDay: startDay + span - 3 };
}

/** The status of a sprint on a day; every sprint waits ahead when it has no dates. */
export function sprintStatusOn(days: { startDay: number; endDay: number }, today: number): DocSprintStatus {
  if (!Number.isFinite(days.startDay) || !Number.isFinite(today)) return "next";
  if (today > days.endDay) return "closed";
  return today >= days.startDay ? "current" : "next";
}

export { sprintNumber };
