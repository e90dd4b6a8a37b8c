import { DateTime } from "luxon";
import { describe, expect, it } from "vitest";
import type { TimelineEntry } from "../../src/model/calendar/today";
import { DAY, dayWorkspace } from "../fixtures/day";
import { model } from "../fixtures/model";

const ZONES = ["America/New_York", "Asia/Kolkata"];

const todayAt = (time: string, zone: string, ui: Record<string, unknown> = {}, edit?: Parameters<typeof dayWorkspace>[0]) =>
  model(dayWorkspace(edit), { view: "today", ...ui }, `${DAY}T${time}`, zone);

const shape = (entries: TimelineEntry[]) =>
  entries.map((e) => (e.type === "handoff" ? `${e.id} ${e.from}→${e.to} ${e.gap}` : `${e.id}${e.isNext ? ` ${e.nextLabel}` : ""}`));

describe.each(ZONES)("the Today model in %s", (zone) => {
  it.each([
    // the brief is never the next event
    ["07:00", "m1 Next · in 180 min"],
    ["09:00", "m1 Next · in 60 min"],
    ["11:10", "m2 Next · in 20 min"],
    ["13:00", "f1 Next · in 60 min"],
    ["16:00", null],
  ])("at %s the next event is %s", (time, next) => {
    const { timeline } = todayAt(time, zone).vm.today!;
    const marked = timeline.filter((e) => e.type === "event" && e.isNext);
    expect(marked.length ? shape(marked)[0] : null).toBe(next);
  });

  it("puts a handoff before each change of company and counts the switches", () => {
    const today = todayAt("09:00", zone).vm.today!;
    expect(shape(today.timeline)).toEqual([
      "brief",
      "m1 Next · in 60 min",
      "h-m2 Acme→Bolt 30 min",
      "m2",
      "h-m3 Bolt→Acme back to back",
      "m3",
      "h-f1 Acme→Bolt 75 min",
      "f1",
    ]);
    expect(today.stats).toEqual({ meetings: 3, inRooms: "2h 45m", focus: "1h 30m", switches: 3 });
    const handoff = today.timeline[2]!;
    expect(handoff.type === "handoff" && handoff.checklist).toEqual([
      "Ship the draft · due Sep 17",
      "Ida still owes: Send numbers",
      "Needs your decision: Pick a date",
    ]);
    const m3 = today.timeline.find((e) => e.id === "m3")!;
    expect(m3.type === "event" && m3.overlap).toBe("Overlaps Bolt · Bolt review — fix waiting in Quenby");
  });

  it("computes the headlines without a brief for today", () => {
    const yesterday = DateTime.fromISO(DAY).minus({ days: 1 }).toISODate()!;
    for (const brief of [undefined, { date: yesterday, headlines: ["Old news"], at: `${yesterday}T07:00:00Z` }]) {
      const today = todayAt("09:00", zone, {}, (w) => (w.settings.brief = brief)).vm.today!;
      expect(today.headlines.map((h) => h.text)).toEqual([
        "3 meetings across 2 companies — 2h 45m in rooms, 1h 30m of protected focus.",
        "An overlap at 12:00 (Bolt × Acme). A fix is waiting for your OK.",
        "1 candidate needs a decision — ideally before Acme sync at 10:00.",
      ]);
      expect(today.briefLabel).toBe("Quenby · today’s brief");
    }
  });

  it("shows today's brief as it is, with its time in the profile's zone", () => {
    const at = DateTime.fromISO(`${DAY}T07:30`, { zone }).toUTC().toISO()!;
    const today = todayAt("09:00", zone, {}, (w) => (w.settings.brief = { date: DAY, at, headlines: ["One", "Two"] })).vm.today!;
    expect(today.headlines).toEqual([
      { id: 0, text: "One" },
      { id: 1, text: "Two" },
    ]);
    expect(today.briefLabel).toBe("Quenby · 07:30 brief");
  });
});

describe("the Today model's other states", () => {
  const zone = "Europe/Berlin";

  it("a focused company keeps its own events: no switches and its lines", () => {
    const today = todayAt("09:00", zone, { focus: "acme" }).vm.today!;
    expect(shape(today.timeline)).toEqual(["brief", "m1 Next · in 60 min", "m3"]);
    expect(today.stats).toEqual({ meetings: 2, inRooms: "1h 45m", focus: "0m", switches: 0 });
    expect(today.headlines.map((h) => h.text)).toEqual([
      "2 meetings across 1 company — 1h 45m in rooms, 0m of protected focus.",
      // the other company's meeting is hidden, the double booking is not
      "An overlap at 12:00 (Acme × Bolt). A fix is waiting for your OK.",
      "Nothing is waiting for a decision.",
    ]);
  });

  it("without handoffs the switches still count; the lane style follows the theme", () => {
    const today = todayAt("09:00", zone, {}, (w) => (w.settings.theme = { showHandoffs: false, laneStyle: "fill" })).vm.today!;
    expect(today.timeline.every((e) => e.type === "event" && e.laneStyle === "fill")).toBe(true);
    expect(today.stats.switches).toBe(3);
  });

  it("lists new Slack messages, later candidates and no meetings", () => {
    const today = todayAt("16:00", zone, {}, (w) => {
      w.events = w.events.filter((e) => e.kind !== "meeting");
      w.commitments.push({ id: "cm-5", co: "acme", status: "candidate", text: "Another" });
      w.attention = [
        { id: "a1", co: "acme", status: "new" },
        { id: "a2", co: null, status: "new" },
        { id: "a3", co: "bolt", status: "read" },
      ];
    }).vm.today!;
    expect(today.headlines.map((h) => h.text)).toEqual([
      "No meetings on your calendars today.",
      "No overlaps left. Every switch has a buffer.",
      "2 candidates need a decision.",
      "2 messages in Slack mention you or wait for a reply. Ask Quenby for the list.",
    ]);
    expect(today.nowLine).toBe("Now 16:00 · Berlin (GMT+2)");
  });

  it("Switch now focuses the new company; the empty day offers a calendar check", async () => {
    const { vm, act } = todayAt("09:00", zone);
    const handoff = vm.today!.timeline.find((e) => e.type === "handoff")!;
    if (handoff.type === "handoff") handoff.onSwitch();
    expect(act.setUi).toHaveBeenCalledWith({ focus: "bolt" });
    expect(vm.today!.empty).toBeNull();

    const empty = todayAt("09:00", zone, {}, (w) => (w.events = []));
    const state = empty.vm.today!.empty!;
    expect([state.title, state.button]).toEqual(["Nothing on the calendars for today yet.", "Run a calendar check"]);
    await state.onAction();
    expect(empty.act.request).toHaveBeenCalledWith({ service: "Calendar", reason: "you asked from Today" });
    expect(empty.act.toast).toHaveBeenCalledWith("Checking every calendar now.");
  });

  it("is empty while only Busy blocks and hub copies start today, in the profile's zone", () => {
    const only = (events: object[]) => todayAt("09:00", zone, {}, (w) => (w.events = events as never)).vm.today!.empty;
    const local = (hhmm: string, fields: object) => ({
      id: hhmm,
      co: "acme",
      kind: "meeting",
      title: "Standup",
      start: `${DAY}T${hhmm}:00`,
      end: `${DAY}T${hhmm.slice(0, 3)}59:00`,
      ...fields,
    });
    expect(only([local("10:00", { kind: "busy" }), local("11:00", { kind: "hub" })])).not.toBeNull();
    expect(only([local("12:00", {})])).toBeNull();
    // 23:30 in the zone, written in UTC: the next day there for zones behind UTC
    const late = DateTime.fromISO(`${DAY}T23:30`, { zone }).toUTC().toISO()!;
    expect(only([{ id: "x", co: "acme", kind: "meeting", title: "Late", start: late, end: late }])).toBeNull();
  });

  it("a day across the autumn clock change counts its real hours", () => {
    const { vm } = model(
      dayWorkspace((w) => {
        w.events = [{ id: "n", co: "acme", kind: "meeting", title: "Night", start: "2026-10-25T01:00:00", end: "2026-10-25T04:00:00" }];
      }),
      { view: "today" },
      "2026-10-25T00:30",
      zone,
    );
    expect(vm.today!.stats.inRooms).toBe("4h");
  });
});
