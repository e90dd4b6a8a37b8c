// The week's placement, which passes over most events by the text of their start, against
// placing every event with Luxon, over workspaces whose starts and zones make that shortcut risky.
import { DateTime } from "luxon";
import { describe, expect, it } from "vitest";
import { indexEvents } from "../../src/model/calendar/event-index";
import { isPlaceable, MIN_HOURS, placeEvents, placeIndexed, type PlaceWindow } from "../../src/model/calendar/placement";
import type { EventDoc } from "../../src/model/core/records";
import { dayNumberToIsoDate, zoneClock } from "../../src/model/core/zone-clock";

const DAY_MS = 86_400_000;

/** Every event read with Luxon, kept when its start's date in the zone falls on the window's days. */
function plainPlacement(events: readonly EventDoc[], zone: string, monday: DateTime, window: PlaceWindow) {
  const out = [];
  for (const event of events) {
    if (!isPlaceable(event) || typeof event.start !== "string" || typeof event.end !== "string") continue;
    const start = DateTime.fromISO(event.start, { zone });
    const end = DateTime.fromISO(event.end, { zone });
    if (!start.isValid || !end.isValid) continue;
    const day = Math.round(start.startOf("day").diff(monday, "days").days);
    if (day < window.firstDay || day > window.lastDay) continue;
    const s = start.hour + start.minute / 60 + (start.second + start.millisecond / 1000) / 3600;
    const sameDate = end.toISODate() === start.toISODate();
    const rawEnd = end < start ? s : sameDate ? end.hour + end.minute / 60 + (end.second + end.millisecond / 1000) / 3600 : 24;
    // The end the drawer shows: the stored one, or the shortest span after the start.
    const shown = DateTime.max(end, start.plus({ minutes: MIN_HOURS * 60 }));
    const endDay = Math.round(shown.startOf("day").diff(monday, "days").days);
    const endAt = shown.hour + shown.minute / 60 + (shown.second + shown.millisecond / 1000) / 3600;
    out.push({
      id: event.id,
      day,
      s,
      e: Math.max(rawEnd, s + MIN_HOURS),
      dateKey: start.toISODate(),
      endDay,
      endAt,
      startMs: start.toMillis(),
      endMs: end.toMillis(),
    });
  }
  return out;
}

const tags = (events: readonly EventDoc[]) =>
  new Set(events.flatMap((e) => (typeof e?.tag === "string" && e.tag !== "" ? [e.tag.slice(e.tag.lastIndexOf(":") + 1)] : [])));

function around(monday: string, zone: string): EventDoc[] {
  const base = DateTime.fromISO(monday, { zone });
  const events: EventDoc[] = [];
  // Every six hours from ten days before the Monday to ten days after the Sunday, in three spellings.
  for (let h = -240; h < 17 * 24 + 240; h += 6) {
    const start = base.plus({ hours: h });
    const end = start.plus({ minutes: 45 });
    const n = events.length;
    events.push({ id: `z${n}`, co: "acme", start: start.toUTC().toISO()!, end: end.toUTC().toISO()! });
    events.push({ id: `o${n}`, co: "acme", start: start.setZone("UTC+14").toISO()!, end: end.setZone("UTC-12").toISO()! });
    events.push({ id: `l${n}`, co: "acme", start: start.toISO({ includeOffset: false })!, end: end.toISO({ includeOffset: false })! });
  }
  return events;
}

const ODD: EventDoc[] = [
  // Dates far off in their text but not in the zone, and texts that do not begin with a date.
  { id: "far-east", start: "2026-09-20T23:30:00-12:00", end: "2026-09-21T01:00:00-12:00" },
  { id: "far-west", start: "2026-09-14T00:15:00+14:00", end: "2026-09-14T02:00:00+14:00" },
  { id: "basic", start: "20260915T093000Z", end: "20260915T103000Z" },
  { id: "week-date", start: "2026-W38-3T10:00", end: "2026-W38-3T11:00" },
  { id: "ordinal", start: "2026-259T10:00", end: "2026-259T11:00" },
  { id: "date-only", start: "2026-09-16", end: "2026-09-16T01:00" },
  { id: "expanded", start: "+002026-09-16T10:00:00Z", end: "+002026-09-16T11:00:00Z" },
  { id: "ends-first", start: "2026-09-16T10:00:00Z", end: "2026-09-16T09:00:00Z" },
  { id: "overnight", start: "2026-09-18T22:00:00Z", end: "2026-09-19T03:00:00Z" },
  { id: "bad-day", start: "2026-09-31T10:00:00Z", end: "2026-09-31T11:00:00Z" },
  { id: "bad-end", start: "2026-09-16T10:00:00Z", end: "soon" },
  { id: "short", start: "2026-09", end: "2026-09-16T11:00:00Z" },
  // dashes where a date has them, but no date
  { id: "letters", start: "20X6-09-16T10:00:00Z", end: "20X6-09-16T11:00:00Z" },
  { id: "no-month", start: "2026-0X-16T10:00:00Z", end: "2026-09-16T11:00:00Z" },
  { id: "dashes", start: "----------", end: "2026-09-16T11:00:00Z" },
  { id: "short-year", start: "+001-09-16T10:00:00Z", end: "+001-09-16T11:00:00Z" },
  { id: "spaced", start: "2026-09-16 10:00", end: "2026-09-16 11:00" },
  { id: "lower", start: "2026-09-16t10:00:00z", end: "2026-09-16t11:00:00z" },
  { id: "no-start", end: "2026-09-16T11:00:00Z" },
  { id: "copy", kind: "hub", tag: "hub:zdx:abc", start: "2026-09-16T10:00:00Z", end: "2026-09-16T11:00:00Z" },
  { id: "far-copy", kind: "busy", tag: "zdx:def", start: "2025-01-01T10:00:00Z", end: "2025-01-01T11:00:00Z" },
  { id: "declined", response: "declined", start: "2026-09-16T10:00:00Z", end: "2026-09-16T11:00:00Z" },
  { id: "all-day", allDay: true, start: "2026-09-16", end: "2026-09-17" },
];

describe("placing the shown week", () => {
  const cases: [string, string, string, PlaceWindow][] = [
    ["a plain week", "Europe/Berlin", "2026-09-14", { firstDay: 0, lastDay: 6 }],
    ["summer time ends on its Sunday", "Europe/Berlin", "2026-10-19", { firstDay: 0, lastDay: 6 }],
    ["summer time begins on its Sunday, west of UTC", "America/New_York", "2026-03-02", { firstDay: 0, lastDay: 6 }],
    ["the next week after the change", "America/New_York", "2026-03-09", { firstDay: 0, lastDay: 6 }],
    ["a zone fourteen hours east", "Pacific/Kiritimati", "2026-09-14", { firstDay: 0, lastDay: 6 }],
    ["a zone with half hours", "Asia/Kolkata", "2026-09-14", { firstDay: 0, lastDay: 6 }],
    ["one day, as Today reads it", "Pacific/Auckland", "2026-04-06", { firstDay: 2, lastDay: 2 }],
    ["the last day of a year", "America/Los_Angeles", "2026-12-28", { firstDay: 3, lastDay: 6 }],
  ];

  it.each(cases)("%s (%s, week of %s) places what Luxon places", (_name, zone, monday, window) => {
    const events = [...around(monday, zone), ...ODD.map((e) => ({ ...e, id: `odd-${e.id}` }))];
    const mondayAt = DateTime.fromISO(monday, { zone });
    const clock = zoneClock(zone, { from: mondayAt.toMillis() - 3 * DAY_MS, to: mondayAt.toMillis() + 10 * DAY_MS });
    const weekStartDay = clock.dayNumber(mondayAt.toMillis());
    expect(dayNumberToIsoDate(weekStartDay)).toBe(monday);
    const written = new Set<string>();
    const index = indexEvents(events);
    const expected = plainPlacement(events, zone, mondayAt, window);
    expect(expected.length).toBeGreaterThan(window.lastDay === window.firstDay ? 3 : 20);
    // by walking every event, and through the index of the whole list
    for (const placed of [
      placeEvents(events, clock, weekStartDay, window, written),
      placeIndexed(events, index, clock, weekStartDay, window),
    ]) {
      expect(placed.map(({ event, ...rest }) => ({ ...rest, event: event.id }))).toEqual(expected.map((e) => ({ ...e, event: e.id })));
      expect(placed.every((p) => p.event === events.find((e) => e.id === p.id))).toBe(true);
    }
    expect(written).toEqual(tags(events));
    expect(index.written).toEqual(tags(events));
  });
});
