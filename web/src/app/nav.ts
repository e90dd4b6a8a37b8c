// Navigation requests that agents write into the `ui_nav` setting.
import { DateTime } from "luxon";
import { shownWeekStart } from "../model/core/frame";
import type { AppearanceSetting, NavRequest } from "../model/core/records";
import type { UiState } from "./ui-state";

/** Weeks from the week the calendar opens on (next week on Saturday and Sunday) to the week of `date`. */
export function navWeekOffset(date: string, nowMs: number, zone: string): number {
  const target = DateTime.fromISO(date, { zone });
  if (!target.isValid) return 0;
  const current = shownWeekStart(DateTime.fromMillis(nowMs, { zone }));
  return Math.round(target.startOf("week").diff(current, "weeks").weeks);
}

export interface NavOutcome {
  at: number;
  /** The appearance to store, when the request changes it. */
  appearance: AppearanceSetting | null;
  ui: Partial<UiState>;
}

/** What following `nav` does, or null when it is not newer than the last request followed. */
export function followNav(
  nav: unknown,
  lastAt: number,
  appearance: AppearanceSetting | undefined,
  nowMs: number,
  zone: string,
): NavOutcome | null {
  if (!nav || typeof nav !== "object") return null;
  const { at, view, params } = nav as NavRequest;
  if (typeof at !== "number" || !(at > lastAt)) return null;
  const { date, ...rest } = params && typeof params === "object" && !Array.isArray(params) ? params : {};
  const weekOffset = typeof date === "string" ? navWeekOffset(date, nowMs, zone) : undefined;
  const mode = typeof appearance?.mode === "string" && appearance.mode ? appearance.mode : "light";

  if (view === "god") {
    return {
      at,
      appearance: mode === "god" ? null : { mode: "god", back: mode },
      ui: {
        eventId: null,
        cmdOpen: false,
        quenbyOpen: false,
        ...(weekOffset === undefined ? {} : { weekOffset }),
        ...rest,
      },
    };
  }
  const back = typeof appearance?.back === "string" && appearance.back ? appearance.back : "light";
  return {
    at,
    appearance: mode === "god" ? { mode: back } : null,
    ui: {
      ...(typeof view === "string" ? { view } : {}),
      weekOffset: weekOffset ?? 0,
      eventId: null,
      cmdOpen: false,
      ...rest,
    },
  };
}
