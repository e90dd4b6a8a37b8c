// The common frame of the screen model: the zone, the current moment, the shown week and the
// label functions every section uses. Nothing here reads the clock or the process zone.
import { DateTime, IANAZone } from "luxon";
import type { WorkspaceState } from "./records";

export const LOCALE = "en-US";

// Luxon keeps one zone object per name, so asking it is cheap after the first time.
export const knownZone = (name: unknown): name is string => typeof name === "string" && name !== "" && IANAZone.create(name).isValid;

/** The profile's zone when Luxon knows it, else the system zone, else UTC. */
export function resolveZone(profileZone: unknown, systemZone: string): string {
  if (knownZone(profileZone)) return profileZone;
  return knownZone(systemZone) ? systemZone : "UTC";
}

/** "America/New_York" → "New York". */
export function zoneCity(zone: string): string {
  const last = zone.split("/").pop() ?? zone;
  return last.replace(/_/g, " ");
}

/** Monday 00:00 of the week the calendar opens on (the next one on Saturday and Sunday), moved by `weekOffset` weeks. */
export function shownWeekStart(now: DateTime, weekOffset = 0): DateTime {
  let monday = now.startOf("week");
  if (now.weekday >= 6) monday = monday.plus({ weeks: 1 });
  return weekOffset ? monday.plus({ weeks: weekOffset }) : monday;
}

export interface Frame {
  zone: string;
  city: string;
  /** The model's now: the preview clock when set, else the real time; in the zone. */
  now: DateTime;
  nowMs: number;
  todayKey: string;
  nowHours: number;
  /** Monday 00:00 of the shown week. */
  weekStart: DateTime;
}

export interface FrameInput {
  /** The real time in milliseconds. */
  nowMs: number;
  /** The machine's IANA zone. */
  systemZone: string;
}

export function modelFrame(
  workspace: Pick<WorkspaceState, "settings">,
  ui: { clock?: number | null; weekOffset?: number },
  input: FrameInput,
): Frame {
  const zone = resolveZone(workspace.settings?.profile?.timeZone, input.systemZone);
  const nowMs = typeof ui.clock === "number" && Number.isFinite(ui.clock) ? ui.clock : input.nowMs;
  const now = DateTime.fromMillis(nowMs, { zone, locale: LOCALE });
  const offset = typeof ui.weekOffset === "number" && Number.isFinite(ui.weekOffset) ? Math.trunc(ui.weekOffset) : 0;
  return {
    zone,
    city: zoneCity(zone),
    now,
    nowMs,
    todayKey: now.toISODate() ?? "",
    nowHours: now.hour + now.minute / 60 + now.second / 3600,
    weekStart: shownWeekStart(now, offset),
  };
}

/** Fractional hours as "HH:MM", minutes rounded (9.999 gives 10:00); 24 and above print as they are. */
export function hourLabel(hours: number): string {
  let h = Math.floor(hours);
  let m = Math.round((hours - h) * 60);
  if (m === 60) {
    h += 1;
    m = 0;
  }
  return `${String(h).padStart(2, "0")}:${String(m).padStart(2, "0")}`;
}

export function durationLabel(minutes: number): string {
  const total = Math.round(minutes);
  const h = Math.floor(total / 60);
  const m = total - h * 60;
  if (h === 0) return `${m}m`;
  return m === 0 ? `${h}h` : `${h}h ${m}m`;
}

export function countLabel(n: number, singular: string, plural = `${singular}s`): string {
  return `${n} ${n === 1 ? singular : plural}`;
}

/** "a", "a and b", "a, b and c". */
export function joinAnd(items: readonly string[], last = " and "): string {
  if (items.length <= 1) return items.join("");
  return `${items.slice(0, -1).join(", ")}${last}${items[items.length - 1]}`;
}
