// A calendar date as the date fields show it: day, month name and year, in the order the app
// writes dates ("16 December 2026"), read from and written back as ISO text.
import { DateTime, Info } from "luxon";
import { LOCALE } from "./frame";

export interface DateParts {
  day: number;
  month: number;
  year: number;
}

export const MONTH_NAMES: readonly string[] = Info.months("long", { locale: LOCALE });

/** The parts of `iso`, else of `fallback` when `iso` is no date. */
export function datePartsOf(iso: string, fallback: string): DateParts {
  const read = DateTime.fromISO(iso);
  const d = read.isValid ? read : DateTime.fromISO(fallback);
  return d.isValid ? { day: d.day, month: d.month, year: d.year } : { day: 1, month: 1, year: 2026 };
}

/** The ISO date of the parts; a day past the month's end becomes its last day (31 February → 28). */
export function isoOfParts(parts: DateParts): string {
  const first = DateTime.fromObject({ year: parts.year, month: parts.month, day: 1 });
  return first.set({ day: Math.min(parts.day, first.daysInMonth ?? 28) }).toISODate() ?? "";
}

/** The years a date field offers: a few either side of the shown year and of this year. */
export function yearChoices(shown: number, thisYear: number): number[] {
  const from = Math.min(shown, thisYear) - 2;
  const to = Math.max(shown, thisYear) + 3;
  return Array.from({ length: to - from + 1 }, (_, i) => from + i);
}
