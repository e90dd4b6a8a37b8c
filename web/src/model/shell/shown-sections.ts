// Sections that only one screen draws are built while that screen shows; the others get an
// empty stand-in, so that a reload on a large workspace pays for the shown screen alone.
import type { CalendarSection } from "../calendar/calendar";

const nothing = () => {};

export function showsCalendar(view: unknown): boolean {
  return view === "calendar";
}

/** The calendar section while another screen shows. */
export const NO_CALENDAR: CalendarSection = {
  calViews: [],
  calView: "hub",
  isHubLens: true,
  calWeek: { heading: "", note: null, onPrev: nothing, onNext: nothing, onThisWeek: nothing },
  syncStatus: [],
  days: [],
  hours: [],
  calLegend: { skipped: 0, waiting: 0, busyOff: "", preview: null, skippedToggle: null, waitingText: null, busyOffText: null },
  nowTop: null,
  nowDot: null,
  calNote: "",
  weekEvents: [],
  mirrorStatus: new Map(),
  cardFor: () => null,
};
