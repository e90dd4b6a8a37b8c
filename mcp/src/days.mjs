// Which day an event falls on, in the user's zone.
import { addDays, dateInZone, timeMs } from "./times.mjs";

export function eventDate(event, zone) {
  if (typeof event?.start !== "string") return null;
  if (event.allDay || event.start.length === 10) return event.start.slice(0, 10);
  const ms = timeMs(event.start);
  return Number.isNaN(ms) ? null : dateInZone(new Date(ms), zone);
}

export function byStart(a, b) {
  return (timeMs(a.start) || 0) - (timeMs(b.start) || 0);
}

// Sorts in place by start, reading each start once.
export function sortByStart(events) {
  const keys = new Map(events.map((e) => [e, timeMs(e.start) || 0]));
  return events.sort((a, b) => keys.get(a) - keys.get(b));
}

// Whether the event falls on the day; the written date settles most events
// without a zone conversion, since no offset moves a time by a whole day.
export function isOnDay(event, day, zone) {
  const written = typeof event?.start === "string" ? event.start.slice(0, 10) : "";
  if (written < addDays(day, -1) || written > addDays(day, 1)) return false;
  return eventDate(event, zone) === day;
}
