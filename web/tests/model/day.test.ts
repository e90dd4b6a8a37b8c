// Flow and Today place today alone; what they get is the part of the whole week that falls
// today, on every day of a crowded week, with overlaps, rules and a zone of its own.
import { DateTime } from "luxon";
import { describe, expect, it } from "vitest";
import { buildWeekCore } from "../../src/model/calendar/calendar";
import { todayEvents } from "../../src/model/calendar/day";
import { modelFrame } from "../../src/model/core/frame";
import { bigWorkspace } from "../../bench/big-workspace";

describe("today's events", () => {
  it("are those of the whole week that fall today, each day of the week", () => {
    const zone = "Europe/Berlin";
    const workspace = bigWorkspace({ events: 3_000, weekEvents: 600, monday: "2026-09-14", zone });
    for (let day = 0; day < 7; day += 1) {
      const nowMs = DateTime.fromISO("2026-09-14T10:30", { zone }).plus({ days: day }).toMillis();
      const frame = modelFrame(workspace, {}, { nowMs, systemZone: "UTC" });
      const week = buildWeekCore(workspace, { ...frame, weekStart: frame.now.startOf("week") });
      const expected = week.weekEvents
        .filter((e) => e.dateKey === frame.todayKey && week.statusOf.get(e)!.keep)
        .sort((a, b) => a.startMs - b.startMs);
      const got = todayEvents(workspace, frame);
      const plain = (list: typeof expected) => list.map((e) => ({ ...e, event: e.event.id }));
      expect(plain(got.events)).toEqual(plain(expected));
      expect(got.events.length > 0).toBe(day < 5);
      expect(got.anyToday).toBe(week.weekEvents.some((e) => e.dateKey === frame.todayKey));
      const partners = (list: typeof expected, of: (e: (typeof expected)[number]) => (typeof expected)[number] | undefined) =>
        list.map((e) => of(e)?.id ?? null);
      expect(partners(got.events, (e) => got.partners.get(e))).toEqual(partners(expected, (e) => week.partners.get(e)));
      if (day < 5) expect(got.partners.size).toBeGreaterThan(0);
    }
  });
});
