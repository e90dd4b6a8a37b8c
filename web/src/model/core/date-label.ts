// How every screen names a day, in one style: the short label commitments and plans carry
// ("Mar 3", which the native side and the tool server write the same way, tests/cases/date_label.json),
// with the weekday before it when a screen names one ("Tue, Mar 3", "Tuesday, March 3").
import type { DateTime } from "luxon";
import { LOCALE } from "./frame";

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

/** "Mar 3" for "2026-03-03" or a time on that day; other text as it is. */
export function dateLabel(isoDate: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(isoDate);
  const month = m ? MONTHS[Number(m[2]) - 1] : undefined;
  return m && month ? `${month} ${Number(m[3])}` : isoDate;
}

/** "short" Mar 3, "weekday" Tue, Mar 3, "long" Tuesday, March 3. */
export type DayForm = "short" | "weekday" | "long";

const PATTERNS: Record<DayForm, string> = { short: "LLL d", weekday: "ccc, LLL d", long: "cccc, LLLL d" };

/** The day of `d` (in its own zone) as the screens name it. */
export function dayName(d: DateTime, form: DayForm = "short"): string {
  return d.setLocale(LOCALE).toFormat(PATTERNS[form]);
}
