// Which day an event falls on, in the user's zone.
import { dateInZone, timeMs } from "./times.mjs";

export function eventDate(event, zone) {
  if (typeof event?.start !== "string") return null;
  if (event.allDay || event.start.length === 10) return event.start.slice(0, 10);
  const ms = timeMs(event.start);
  return Number.isNaN(ms) ? null : dateInZone(new Date(ms), zone);
}

export function byStart(a, b) {
  return (timeMs(a.start) || 0) - (timeMs(b.start) || 0);
}
