import { DateTime } from "luxon";
import { describe, expect, it } from "vitest";
import {
  countLabel,
  durationLabel,
  hourLabel,
  joinAnd,
  modelFrame,
  resolveZone,
  shownWeekStart,
  zoneCity,
} from "../../src/model/core/frame";
import {
  civilDayNumber,
  dayNumberToIsoDate,
  dayNumberWeekday,
  parseInstant,
  wallClockInZone,
  zoneClock,
} from "../../src/model/core/zone-clock";

describe("labels", () => {
  it.each([
    [9, "09:00"],
    [9.5, "09:30"],
    [9.999, "10:00"],
    [13.25, "13:15"],
    [0, "00:00"],
    [24, "24:00"],
    [23.9999, "24:00"],
  ])("hourLabel(%s) is %s", (hours, label) => {
    expect(hourLabel(hours)).toBe(label);
  });

  it.each([
    [15, "15m"],
    [60, "1h"],
    [90, "1h 30m"],
    [119.6, "2h"],
    [0.4, "0m"],
    [1440, "24h"],
  ])("durationLabel(%s) is %s", (minutes, label) => {
    expect(durationLabel(minutes)).toBe(label);
  });

  it("counts and joins", () => {
    expect(countLabel(1, "copy", "copies")).toBe("1 copy");
    expect(countLabel(2, "copy", "copies")).toBe("2 copies");
    expect(countLabel(0, "meeting")).toBe("0 meetings");
    expect(joinAnd(["06:00", "12:00", "18:00"])).toBe("06:00, 12:00 and 18:00");
    expect(joinAnd(["06:00"])).toBe("06:00");
    expect(zoneCity("America/New_York")).toBe("New York");
  });
});

describe("the frame", () => {
  const frameAt = (iso: string, zone: string, ui: { clock?: number | null; weekOffset?: number } = {}, systemZone = "UTC") =>
    modelFrame({ settings: { profile: { timeZone: zone } } }, ui, { nowMs: DateTime.fromISO(iso, { zone }).toMillis(), systemZone });

  it.each([
    // label, now, zone, offset, shown Monday
    ["a Wednesday", "2026-09-16T10:00", "Europe/Berlin", 0, "2026-09-14T00:00:00.000+02:00"],
    ["a Saturday opens on the next Monday", "2026-09-19T10:00", "Europe/Berlin", 0, "2026-09-21T00:00:00.000+02:00"],
    ["a Sunday, one week back", "2026-09-20T23:59", "Europe/Berlin", -1, "2026-09-14T00:00:00.000+02:00"],
    ["the week after summer time ends keeps midnight", "2026-10-21T10:00", "Europe/Berlin", 1, "2026-10-26T00:00:00.000+01:00"],
    ["the week summer time starts in New York", "2026-03-04T10:00", "America/New_York", 1, "2026-03-09T00:00:00.000-04:00"],
    ["Kiritimati, a day ahead of UTC", "2026-09-14T01:00", "Pacific/Kiritimati", 0, "2026-09-14T00:00:00.000+14:00"],
  ])("%s", (_label, now, zone, offset, monday) => {
    expect(frameAt(now, zone, { weekOffset: offset }).weekStart.toISO()).toBe(monday);
  });

  it("takes the preview clock over the real time and works in the profile's zone, not the machine's", () => {
    const clock = DateTime.fromISO("2026-09-18T23:30", { zone: "Asia/Tokyo" }).toMillis();
    const frame = modelFrame(
      { settings: { profile: { timeZone: "Asia/Tokyo" } } },
      { clock },
      { nowMs: 0, systemZone: "America/Los_Angeles" },
    );
    expect(frame.todayKey).toBe("2026-09-18");
    expect(frame.nowHours).toBe(23.5);
    expect(frame.city).toBe("Tokyo");
    expect(frame.weekStart.toISODate()).toBe("2026-09-14");
  });

  it("falls back to the system zone for a missing or unknown profile zone", () => {
    expect(resolveZone("Mars/Base", "Europe/Lisbon")).toBe("Europe/Lisbon");
    expect(resolveZone(undefined, "Nowhere/Else")).toBe("UTC");
    expect(modelFrame({ settings: {} }, {}, { nowMs: 0, systemZone: "Asia/Kolkata" }).zone).toBe("Asia/Kolkata");
  });

  it("shares the week rule with ui_nav", () => {
    const sat = DateTime.fromISO("2026-09-19T12:00", { zone: "UTC" });
    expect(shownWeekStart(sat).toISODate()).toBe("2026-09-21");
  });
});

describe("instants and wall clocks", () => {
  it.each([
    "2026-09-14T09:00:00+02:00",
    "2026-09-14T09:00:00Z",
    "2026-09-14T09:00Z",
    "2026-09-14T09:00:00.250-04:30",
    "2026-09-14T23:59:59.999999+14:00",
    "2026-09-14T09:00:00+0200",
    "2026-09-14T09:00:00+02",
    "2026-09-14T24:00:00Z",
    "2026-09-14t09:00:00z",
    "2026-09-14T09:00:00",
    "2026-09-14",
    "2026-W38-1T09:00",
    "2026-02-29T09:00:00Z",
    "2026-09-14T09:60:00Z",
    "0099-12-31T23:00:00-01:00",
    "2028-02-29T12:00:00Z",
    "2027-02-29T12:00:00Z",
    "1900-02-28T23:59:59-12:00",
    "2026-09-14T09:00:00.Z",
    "2026-09-14T09:00:00.1Z",
    "2026-09-14T09:00:00.1234567891Z",
    "2026-09-14T09:00:00+05:45",
    "2026-09-14T09:00:00+02:00 ",
    "2026-09-14T9:00:00Z",
    "not a time",
  ])("parseInstant(%j) agrees with Luxon", (text) => {
    const zone = "America/New_York";
    const luxon = DateTime.fromISO(text, { zone });
    expect(parseInstant(text, zone)).toBe(luxon.isValid ? luxon.toMillis() : null);
  });

  it("counts days without Date objects, as Date does", () => {
    // from the year 1 to the year 9999
    for (let day = -719_162; day <= 2_932_896; day += 997) {
      const iso = new Date(day * 86_400_000).toISOString().slice(0, 10);
      expect(dayNumberToIsoDate(day)).toBe(iso);
      const [y, m, d] = iso.split("-").map(Number);
      expect(civilDayNumber(y!, m!, d!)).toBe(day);
    }
    expect(dayNumberWeekday(civilDayNumber(2026, 9, 14))).toBe(1);
    expect(dayNumberWeekday(civilDayNumber(1969, 12, 28))).toBe(7);
  });

  it.each(["Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Pacific/Kiritimati", "UTC"])(
    "zoneClock in %s agrees with Luxon across a year of offset changes",
    (zone) => {
      const from = Date.UTC(2026, 0, 1);
      const to = Date.UTC(2027, 0, 1);
      const clock = zoneClock(zone, { from, to });
      const plain = zoneClock(zone);
      // every 97 minutes, and a minute either side of each change
      const probes: number[] = [];
      for (let t = from; t < to; t += 97 * 60_000) probes.push(t);
      for (let t = from; t < to; t += 3_600_000) {
        if (plain.offsetAt(t) !== plain.offsetAt(t + 3_600_000)) for (let d = -60; d <= 3660; d += 30) probes.push(t + d * 1000);
      }
      for (const t of probes) {
        const dt = DateTime.fromMillis(t, { zone });
        expect(clock.dayNumber(t)).toBe(Math.floor(Date.UTC(dt.year, dt.month - 1, dt.day) / 86_400_000));
        expect(clock.hoursOfDay(t)).toBeCloseTo(dt.hour + dt.minute / 60 + dt.second / 3600 + dt.millisecond / 3_600_000, 9);
      }
      expect(wallClockInZone("2026-07-01T12:00:00Z", clock)).toEqual({
        hhmm: DateTime.fromISO("2026-07-01T12:00:00Z", { zone }).toFormat("HH:mm"),
        weekday: DateTime.fromISO("2026-07-01T12:00:00Z", { zone }).weekday,
      });
    },
  );
});
