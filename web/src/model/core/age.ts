// How long ago something happened, as the inbox and the account menu say it.
import { DateTime } from "luxon";
import { dayName } from "./date-label";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** "just now", "{m}m ago", "{h}h ago", else the day; "" for an unreadable time. */
export function ageLabel(at: string | undefined | null, nowMs: number, zone: string): string {
  if (typeof at !== "string" || at === "") return "";
  const ms = Date.parse(at);
  if (Number.isNaN(ms)) return "";
  const elapsed = nowMs - ms;
  if (elapsed < MINUTE) return "just now";
  if (elapsed < HOUR) return `${Math.floor(elapsed / MINUTE)}m ago`;
  if (elapsed < DAY) return `${Math.round(elapsed / HOUR)}h ago`;
  return dayName(DateTime.fromMillis(ms, { zone }));
}
