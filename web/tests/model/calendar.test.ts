import { DateTime } from "luxon";
import { describe, expect, it } from "vitest";
import { mirrorDecisionKey } from "../../src/model/calendar/mirror";
import type { CommitmentDoc, EventDoc, Settings, SourceDoc } from "../../src/model/core/records";
import { buildViewModel, createModelMemo } from "../../src/model/shell/view-model";
import { layoutColumn } from "../../src/model/calendar/calendar";
import type { PlacedEvent } from "../../src/model/calendar/placement";
import { at, meetingOf, model, spyActions, ZONE } from "../fixtures/model";
import { COMPANIES, ws } from "../fixtures/workspace";

const MON = "2026-09-14";
const WED_NOON = "2026-09-16T12:00";
const ev = (id: string, co: string | null, day: number, start: number, end: number, fields: Partial<EventDoc> = {}) =>
  meetingOf(MON, id, co, day, start, end, fields);
const companies = [COMPANIES.acme, COMPANIES.bolt, COMPANIES.home];
const sources: SourceDoc[] = [
  { id: "src-acme", co: "acme", cals: [{ id: "cal-acme", n: "Acme" }] },
  { id: "src-bolt", co: "bolt", cals: [{ id: "cal-bolt", n: "Bolt" }] },
  { id: "src-home", co: "home", cals: [{ id: "cal-home", n: "Home" }] },
];
const hubSettings: Settings = { profile: { hubCo: "home" } };

function week(
  events: EventDoc[],
  ui: Record<string, unknown> = {},
  extra: { settings?: Settings; sources?: SourceDoc[]; systemZone?: string } = {},
) {
  return model(
    ws({ companies, sources: extra.sources ?? sources, events, settings: { ...hubSettings, ...extra.settings } }),
    ui,
    WED_NOON,
    undefined,
    extra.systemZone,
  );
}
const blocksOf = (vm: ReturnType<typeof week>["vm"], day: number) => vm.days[day]!.blocks;
const block = (vm: ReturnType<typeof week>["vm"], id: string) => vm.days.flatMap((d) => d.blocks).find((b) => b.id === id);

describe("placement", () => {
  it("places events by their wall clock in the profile's zone", () => {
    const { vm } = week([
      ev("late", "acme", 1, 23.5, 23.5, { end: "2026-09-16T00:30:00-04:00" }),
      ev("instant", "acme", 2, 10, 10),
      ev("early", "acme", 3, 5, 7),
      ev("evening", "acme", 3, 19.5, 20),
      ev("tail", "acme", 4, 18.5, 20),
      // 16:00 in Berlin is 10:00 in New York
      ev("abroad", "bolt", 0, 0, 0, { start: "2026-09-14T16:00:00+02:00", end: "2026-09-14T17:00:00+02:00" }),
    ]);
    const placed = new Map(vm.weekEvents.map((e) => [e.id, e]));
    expect(placed.get("late")).toMatchObject({ day: 1, s: 23.5, e: 24, dateKey: "2026-09-15" });
    expect(placed.get("instant")).toMatchObject({ s: 10, e: 10.25 });
    expect(vm.cardFor("instant")?.time).toBe("10:00–10:15");
    expect(placed.get("abroad")).toMatchObject({ day: 0, s: 10, e: 11 });
    expect(block(vm, "early")).toMatchObject({ top: 1, height: 53 });
    expect(block(vm, "evening")).toBeUndefined();
    expect(block(vm, "tail")).toMatchObject({ top: 12.5 * 56 + 1, height: 1.5 * 56 - 3 });
    expect(block(vm, "instant")).toMatchObject({ height: 22, time: null });
  });

  it("lists the events outside the grid's hours by title above or below their day", () => {
    const { vm, act } = week([
      ev("tokyo-review", "acme", 1, 2, 3, { title: "Tokyo review" }),
      ev("dawn", "bolt", 1, 5, 6, { title: "Dawn call" }),
      ev("sydney-call", "bolt", 2, 22, 23, { title: "Sydney call" }),
      ev("at-seven", "acme", 2, 19, 19.5, { title: "At seven" }),
      ev("midnight", "acme", 2, 23.5, 23.5, { title: "Past midnight", end: "2026-09-17T00:30:00-04:00" }),
      ev("tail", "acme", 2, 18.5, 20),
      ev("early", "acme", 3, 5, 7),
    ]);
    const ids = (day: number) => [vm.days[day]!.early.map((e) => e.id), vm.days[day]!.late.map((e) => e.id)];
    expect(ids(1)).toEqual([["tokyo-review", "dawn"], []]);
    expect(ids(2)).toEqual([[], ["at-seven", "sydney-call", "midnight"]]);
    // Reaching into the hours, they stay blocks of the grid; the part past midnight is the next day's.
    expect(ids(3)).toEqual([["midnight"], []]);
    expect(block(vm, "tail")).toBeDefined();
    expect(block(vm, "tokyo-review")).toBeUndefined();
    expect(vm.days[1]!.early[0]).toMatchObject({ variant: "event", label: "Tokyo review", time: "02:00–03:00", opacity: 1 });
    expect(vm.days[2]!.late[2]).toMatchObject({ label: "Past midnight", time: "23:30–00:30" });
    vm.days[2]!.late[1]!.onOpen!();
    expect(act.setUi).toHaveBeenCalledWith({ eventId: "sydney-call" });

    // Another company's meeting is a plain Busy entry under a company lens, with no drawer.
    const lens = week([ev("tokyo-review", "acme", 1, 2, 3, { title: "Tokyo review" }), ev("own", "bolt", 1, 22, 23)], {
      calView: "bolt",
    }).vm;
    expect(lens.days[1]!.early[0]).toMatchObject({ variant: "busy", label: "Busy", time: "", onOpen: null });
    expect(lens.days[1]!.late[0]).toMatchObject({ variant: "event", label: "own" });
  });

  it("reads a meeting past midnight to its end, as the drawer does, and shows its later part on the next days", () => {
    const events = [
      ev("late", "acme", 1, 23.5, 23.5, { title: "Late call", end: at(MON, 2, 0.5) }),
      ev("overnight", "bolt", 2, 22, 22, { end: at(MON, 3, 8) }),
      ev("to-midnight", "acme", 0, 22, 22, { end: at(MON, 1, 0) }),
      ev("offsite", "acme", 0, 9, 9, { end: at(MON, 2, 11) }),
      ev("into-saturday", "acme", 4, 23, 23, { end: at(MON, 5, 1) }),
      ev("morning", "acme", 3, 7, 9),
    ];
    const { vm } = week(events, { eventId: "late" });
    const parts = (id: string) =>
      vm.days.flatMap((d) => [...d.early, ...d.blocks, ...d.late].filter((x) => x.id === id).map((x) => [d.day, x.time]));
    expect(parts("late")).toEqual([
      [1, "23:30–00:30"],
      [2, "23:30–00:30"],
    ]);
    expect(vm.days[2]!.early.map((e) => e.id)).toEqual(["late"]);
    expect(vm.drawer?.rows[0]?.value).toBe("Tuesday, September 15 · 23:30–00:30 (1h)");
    expect(vm.cardFor("late")).toMatchObject({ time: "23:30–00:30", endLabel: "00:30", dur: 60, meta: "1h" });
    // From midnight, in the hours it reaches; beside the day's own meeting, with no overlap mark.
    expect(parts("overnight")).toEqual([
      [2, "22:00–08:00"],
      [3, "22:00–08:00"],
    ]);
    expect(block(vm, "morning")?.width).toBe("calc(50% - 4px)");
    expect(blocksOf(vm, 3).find((b) => b.id === "overnight")).toMatchObject({ top: 1, height: 2 * 56 - 3, conflict: false });
    // Ending at midnight, nothing is left for the next day.
    expect(parts("to-midnight")).toEqual([[0, "22:00–00:00"]]);
    // Every day it covers, the whole day on those between (the column cuts it at its foot).
    expect(blocksOf(vm, 1).find((b) => b.id === "offsite")).toMatchObject({ top: 1, height: 18 * 56 - 3, time: "09:00–11:00" });
    expect(parts("offsite").map(([day]) => day)).toEqual([0, 1, 2]);
    expect(parts("into-saturday")).toEqual([[4, "23:00–01:00"]]);
    // Counted once in the legend's week.
    expect(vm.weekEvents.filter((e) => e.id === "late")).toHaveLength(1);
  });

  it("lists all-day events above the grid on every day they cover, in their company's lens", () => {
    const { vm } = week([
      ev("holiday", "acme", 0, 0, 0, { title: "Founders' day", start: "2026-09-14", end: "2026-09-15", allDay: true }),
      ev("offsite", "bolt", 0, 0, 0, { title: "Offsite", start: "2026-09-16", end: "2026-09-18", allDay: true }),
      ev("gone", "acme", 0, 0, 0, { start: "2026-09-15", end: "2026-09-16", allDay: true, status: "cancelled" }),
      ev("copy", "acme", 0, 0, 0, { start: "2026-09-15", end: "2026-09-16", allDay: true, kind: "busy" }),
    ]);
    expect(vm.days.map((d) => d.allDay.map((e) => e.label))).toEqual([["Founders' day"], [], ["Offsite"], ["Offsite"], []]);
    expect(vm.days[0]!.allDay[0]).toMatchObject({ id: "holiday", time: "All day", variant: "event", onOpen: null });
    expect(vm.days[0]!.allDay[0]!.color).toBeTruthy();
    const bolt = week([ev("holiday", "acme", 0, 0, 0, { start: "2026-09-14", end: "2026-09-15", allDay: true })], { calView: "bolt" }).vm;
    expect(bolt.days[0]!.allDay).toEqual([]);
  });

  it("leaves out the mirroring's own writes, cancelled, declined, all-day and unreadable events", () => {
    const { vm } = week([
      ev("busy-copy", "acme", 0, 9, 10, { kind: "busy" }),
      ev("hub-copy", "acme", 0, 9, 10, { kind: "hub" }),
      ev("cancelled", "acme", 0, 9, 10, { status: "cancelled" }),
      ev("declined", "acme", 0, 9, 10, { response: "declined" }),
      ev("allday", "acme", 0, 0, 0, { start: "2026-09-14", end: "2026-09-15", allDay: true }),
      ev("dateonly", "acme", 0, 0, 0, { start: "2026-09-14", end: "2026-09-14T01:00:00-04:00" }),
      ev("broken", "acme", 0, 9, 10, { end: "later" }),
      ev("last-week", "acme", -1, 9, 10),
      ev("sunday", "acme", 6, 9, 10),
      ev("kept", "acme", 0, 9, 10),
    ]);
    expect(vm.weekEvents.map((e) => e.id)).toEqual(["dateonly", "sunday", "kept"]);
    expect(vm.weekEvents[0]).toMatchObject({ s: 0, e: 1 });
  });

  it("opens on the next week on a Saturday and says where a week stands", () => {
    const events = [ev("next-mon", "acme", 7, 9, 10)];
    const sat = model(ws({ companies, events, settings: hubSettings }), {}, "2026-09-19T10:00");
    expect(sat.vm.calWeek.heading).toBe("September 21–25");
    expect(sat.vm.days[0]!.blocks.map((b) => b.id)).toEqual(["next-mon"]);
    sat.vm.calWeek.onThisWeek();
    expect(sat.act.setUi).toHaveBeenCalledWith({ weekOffset: 0 });
    expect(sat.vm.calWeek.note).toBeNull();
    expect(week([], { weekOffset: -1 }).vm.calWeek.note).toBe("Past weeks show what the agents read while they were current.");
    expect(week([], { weekOffset: 2 }).vm.calWeek.note).toBeNull();
    expect(week([], { weekOffset: 3 }).vm.calWeek.note).toBe("Agents read up to two weeks ahead; later weeks fill in as they get closer.");
    expect(week([], { weekOffset: 11 }).vm.calWeek.heading).toBe("Nov 30 – Dec 4");
    expect(week([], { weekOffset: 11 }).vm.head?.eyebrow).toBe("Week of Nov 30");
  });

  it("keeps wall-clock hours in weeks across a change of summer time", () => {
    const berlin = "Europe/Berlin";
    const events: EventDoc[] = [
      // Sunday 25 October 2026: summer time ends at 03:00
      {
        id: "night",
        co: "acme",
        calendarId: "c",
        externalId: "n",
        kind: "meeting",
        title: "night",
        start: "2026-10-25T01:00:00+02:00",
        end: "2026-10-25T04:00:00+01:00",
      },
      {
        id: "sun",
        co: "acme",
        calendarId: "c",
        externalId: "s",
        kind: "meeting",
        title: "sun",
        start: at("2026-10-19", 6, 10, berlin),
        end: at("2026-10-19", 6, 11, berlin),
      },
      {
        id: "mon",
        co: "acme",
        calendarId: "c",
        externalId: "m",
        kind: "meeting",
        title: "mon",
        start: at("2026-10-26", 0, 9, berlin),
        end: at("2026-10-26", 0, 10, berlin),
      },
    ];
    const before = model(ws({ companies, events }), {}, "2026-10-21T12:00", berlin).vm;
    expect(before.weekEvents.map((e) => [e.id, e.day, e.s, e.e])).toEqual([
      ["night", 6, 1, 4],
      ["sun", 6, 10, 11],
    ]);
    // the card counts the hours on the wall, three, though four passed
    expect(before.cardFor("night")?.dur).toBe(180);
    const after = model(ws({ companies, events }), { weekOffset: 1 }, "2026-10-21T12:00", berlin).vm;
    expect(after.weekEvents.map((e) => [e.id, e.day, e.s])).toEqual([["mon", 0, 9]]);
    expect(after.days[0]!.dateKey).toBe("2026-10-26");
  });
});

describe("mirror status", () => {
  it("classifies in order: no mirror fields, hub, Busy placeholder, then the decision", () => {
    const key = mirrorDecisionKey("bolt", "x-answered");
    const { vm } = week(
      [
        ev("personal", null, 0, 9, 10),
        ev("hub", "home", 0, 9, 10, { title: "Lunch" }),
        ev("placeholder", "acme", 0, 9, 10, { title: "Busy – Bolt" }),
        ev("ask", "acme", 0, 11, 12, { title: "Board prep" }),
        ev("lunch", "acme", 1, 12, 13, { title: "Team lunch" }),
        ev("answered", "bolt", 1, 9, 10, { title: "Team lunch" }),
        ev("copied", "bolt", 2, 9, 10),
      ],
      {},
      {
        settings: {
          mirror_rules: [{ id: "r1", code: "R1", action: "ask", priority: 1, match: { title: ["board"] } }],
          mirror_decisions: { [key]: "keep" },
        },
      },
    );
    const status = (id: string) => vm.mirrorStatus.get(id);
    expect(status("personal")).toEqual({ keep: true, reason: "", written: true });
    expect(status("hub")).toEqual({ keep: true, reason: "on your hub", written: true });
    expect(status("placeholder")).toEqual({ keep: false, reason: "a Busy placeholder", written: false });
    expect(status("ask")).toEqual({ keep: false, reason: "waiting for your keep or skip", written: false });
    expect(status("lunch")).toMatchObject({ keep: false, reason: "skip word “Lunch”" });
    expect(status("answered")).toMatchObject({ keep: true, reason: "you answered keep", written: false });
    expect(status("copied")?.written).toBe(false);
    const withCopy = week([
      ev("copied", "bolt", 2, 9, 10),
      { id: "copy", kind: "hub", tag: `hub:zdx:${mirrorDecisionKey("bolt", "x-copied")}` },
    ]);
    expect(withCopy.vm.mirrorStatus.get("copied")?.written).toBe(true);
  });

  it("uses the stored skip list in place of the default one", () => {
    const { vm } = week([ev("lunch", "acme", 0, 12, 13, { title: "Lunch" })], {}, { settings: { rules: { skip: [] } } });
    expect(vm.mirrorStatus.get("lunch")?.keep).toBe(true);
  });
});

describe("overlaps and lanes", () => {
  it("names the last intersecting kept meeting of the same date", () => {
    const { vm } = week([
      ev("a", "acme", 1, 10, 11),
      ev("b", "bolt", 1, 10.5, 11.5, { title: "Customer interviews" }),
      ev("c", null, 1, 10.75, 11, { title: "Dentist" }),
      ev("d", "acme", 1, 11, 12),
      ev("routine", "acme", 1, 10, 12, { kind: "routine" }),
      ev("skipped", "bolt", 1, 10, 12, { title: "Holds" }),
    ]);
    expect(vm.cardFor("a")).toMatchObject({ conflict: true, conflictWith: "Personal · Dentist" });
    expect(vm.cardFor("b")).toMatchObject({ conflict: true, conflictWith: "Acme · d" });
    expect(vm.cardFor("d")).toMatchObject({ conflict: true, conflictWith: "Bolt · Customer interviews" });
    expect(vm.cardFor("routine")?.conflict).toBe(false);
    expect(vm.cardFor("skipped")?.conflict).toBe(false);
    expect(block(vm, "a")?.conflict).toBe(true);
    // under another company's lens the mark stays but names nothing it hides
    const lens = week([ev("a", "acme", 1, 10, 11), ev("b", "bolt", 1, 10.5, 11.5)], { calView: "bolt" }).vm;
    expect(block(lens, "a")).toMatchObject({ variant: "busy", conflict: true, conflictWith: "" });
  });

  it("shares the width with every block a block intersects", () => {
    const { vm } = week([
      ev("one", "acme", 0, 9, 10),
      ev("two", "bolt", 0, 9.25, 10),
      ev("three", "acme", 0, 9.5, 10.5),
      ev("first", "acme", 1, 10, 11),
      ev("second", "acme", 1, 11, 12),
      ev("across", "bolt", 1, 10.5, 11),
    ]);
    const widths = (day: number) => Object.fromEntries(blocksOf(vm, day).map((b) => [b.id, [b.left, b.width]]));
    expect(widths(0)).toEqual({
      one: ["calc(0% + 2px)", "calc(33.3333% - 4px)"],
      two: ["calc(33.3333% + 2px)", "calc(33.3333% - 4px)"],
      three: ["calc(66.6667% + 2px)", "calc(33.3333% - 4px)"],
    });
    expect(widths(1)).toEqual({
      first: ["calc(0% + 2px)", "calc(50% - 4px)"],
      across: ["calc(50% + 2px)", "calc(50% - 4px)"],
      second: ["calc(0% + 2px)", "calc(100% - 4px)"],
    });
  });
});

describe("lanes", () => {
  const placed = (id: string, s: number, e: number): PlacedEvent => ({
    id,
    s,
    e,
    day: 0,
    dateKey: "2026-09-14",
    endDay: 0,
    endAt: e,
    startMs: 0,
    endMs: 0,
    event: { id },
  });
  const laid = (events: PlacedEvent[]) => Object.fromEntries(layoutColumn(events).map((p) => [p.event.id, [p.lane, p.span, p.lanes]]));

  // Each block as [lane, span, lanes].
  it.each<[string, [string, number, number][], Record<string, [number, number, number]>]>([
    ["one alone", [["a", 9, 10]], { a: [0, 1, 1] }],
    [
      "back to back blocks share no lane",
      [
        ["a", 9, 10],
        ["b", 10, 11],
      ],
      { a: [0, 1, 1], b: [0, 1, 1] },
    ],
    [
      "three at once, in thirds",
      [
        ["a", 9, 10],
        ["b", 9.25, 10],
        ["c", 9.5, 10.5],
      ],
      { a: [0, 1, 3], b: [1, 1, 3], c: [2, 1, 3] },
    ],
    [
      "a block that overlaps only the first of two back to back, in halves",
      [
        ["first", 10, 11],
        ["second", 11, 12],
        ["across", 10.5, 11],
      ],
      { first: [0, 1, 2], across: [1, 1, 2], second: [0, 1, 1] },
    ],
    [
      "a lane freed by an end is taken again, so a long block keeps half",
      [
        ["tax", 9, 12],
        ["standup", 9, 9.5],
        ["review", 10, 11],
        ["lunch", 11.5, 12.5],
      ],
      { tax: [0, 1, 2], standup: [1, 1, 2], review: [1, 1, 2], lunch: [1, 1, 2] },
    ],
    [
      "a block spans the lanes to its right that hold nothing it meets",
      [
        ["long", 9, 12],
        ["mid", 9, 10],
        ["short", 9, 9.5],
        ["later", 10, 11],
      ],
      { long: [0, 1, 3], mid: [1, 1, 3], short: [2, 1, 3], later: [1, 2, 3] },
    ],
    [
      "the first of equal starts is the longer, on the left",
      [
        ["brief", 9, 9.5],
        ["board", 9, 11],
        ["after", 9.5, 10.5],
      ],
      { board: [0, 1, 2], brief: [1, 1, 2], after: [1, 1, 2] },
    ],
    [
      "clusters count their own lanes",
      [
        ["a", 9, 10],
        ["b", 9, 10],
        ["c", 9.5, 10],
        ["alone", 13, 14],
        ["p", 15, 16],
        ["q", 15.5, 16.5],
      ],
      { a: [0, 1, 3], b: [1, 1, 3], c: [2, 1, 3], alone: [0, 1, 1], p: [0, 1, 2], q: [1, 1, 2] },
    ],
    [
      "blocks outside the hours take no lane",
      [
        ["dawn", 4, 5.5],
        ["evening", 19, 20],
        ["day", 5, 7],
      ],
      { day: [0, 1, 1] },
    ],
  ])("%s", (_name, blocks, expected) => {
    expect(laid(blocks.map(([id, s, e]) => placed(id, s, e)))).toEqual(expected);
  });

  // The rule checked by brute force over random columns: lanes, spans and cluster sizes.
  const lcg = (seed: number) => () => (seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0) / 2 ** 32;
  const column = (n: number, seed: number, step: number): PlacedEvent[] => {
    const random = lcg(seed);
    return Array.from({ length: n }, (_, i) => {
      const s = 5 + Math.floor((random() * 15) / step) * step;
      return placed(`e${i}`, s, s + 0.25 + Math.floor(random() * 12) * step);
    });
  };
  it.each([
    ["a sparse day", 8, 3, 1],
    ["a crowded day on quarter hours", 400, 4, 0.25],
    ["equal starts and ends everywhere", 200, 5, 1],
    ["odd lengths", 120, 6, 0.1],
  ])("%s", (_name, n, seed, step) => {
    const out = layoutColumn(column(n, seed, step));
    const meet = (a: PlacedEvent, b: PlacedEvent) => a.s < b.e && b.s < a.e;
    expect(out.length).toBe(column(n, seed, step).filter((e) => e.e > 6 && e.s < 19).length);
    for (const p of out) {
      const others = out.filter((q) => q !== p && meet(q.event, p.event));
      // No block it meets shares a lane with it, and it stops at the first lane that holds one.
      for (const q of others) expect(q.lane + q.span <= p.lane || p.lane + p.span <= q.lane).toBe(true);
      expect(p.lane + p.span === p.lanes || others.some((q) => q.lane === p.lane + p.span)).toBe(true);
      // A cluster has as many lanes as the most of its blocks that run at once.
      const cluster = new Set([p]);
      for (let grew = true; grew;) {
        grew = false;
        for (const q of out) if (!cluster.has(q) && [...cluster].some((c) => meet(c.event, q.event))) grew = cluster.add(q) !== null;
      }
      const most = Math.max(...[...cluster].map((c) => [...cluster].filter((d) => d.event.s <= c.event.s && d.event.e > c.event.s).length));
      expect(p.lanes).toBe(most);
      expect([...cluster].every((c) => c.lanes === p.lanes)).toBe(true);
    }
  });
});

describe("lenses", () => {
  const events = [
    ev("acme-mtg", "acme", 0, 9, 10),
    ev("bolt-mtg", "bolt", 0, 11, 12),
    ev("hub-mtg", "home", 0, 13, 14),
    ev("mine", null, 0, 15, 16),
    ev("brief", null, 0, 8, 8.25, { kind: "brief" }),
    ev("asked", "bolt", 1, 9, 10, { title: "Board prep" }),
  ];
  const settings: Settings = { mirror_rules: [{ id: "r", action: "ask", match: { title: ["board"] } }] };

  it("lists the hub lens first and one lens per other company", () => {
    const { vm, act } = week(events, {}, { settings });
    expect(vm.calViews.map((l) => [l.id, l.label, l.active])).toEqual([
      ["hub", "Hub · Home · all titles", true],
      ["acme", "As Acme sees it", false],
      ["bolt", "As Bolt sees it", false],
    ]);
    vm.calViews[2]!.onPick();
    expect(act.setUi).toHaveBeenCalledWith({ calView: "bolt" });
    const noHub = model(ws({ companies, events }), { calView: "home" }, WED_NOON).vm;
    expect(noHub.calViews[0]!.label).toBe("Hub · all titles");
    expect(noHub.calViews.map((l) => l.id)).toEqual(["hub", "acme", "bolt", "home"]);
    // the hub is no lens of its own
    expect(week(events, { calView: "home" }).vm.calView).toBe("hub");
  });

  it("shows kept events in the hub lens, and the asked one only as skipped when asked to", () => {
    const hidden = week(events, {}, { settings }).vm;
    expect(hidden.days[0]!.blocks.map((b) => b.id)).toEqual(["acme-mtg", "bolt-mtg", "hub-mtg", "mine"]);
    expect(block(hidden, "asked")).toBeUndefined();
    expect(hidden.calLegend.skippedToggle?.label).toBe("Show 1 skipped by rules");
    const shown = week(events, { showSkipped: true }, { settings }).vm;
    expect(block(shown, "asked")).toMatchObject({ variant: "skipped", label: "Skipped · Board prep", opacity: 0.6, time: null });
    expect(shown.calLegend.skippedToggle?.label).toBe("Hide 1 skipped by rules");
    expect(block(shown, "acme-mtg")).toMatchObject({ variant: "event", label: "acme-mtg", time: "09:00–10:00", opacity: 1 });
  });

  it("shows a company its own events and plain Busy blocks for the others' kept ones", () => {
    const { vm } = week(events, { calView: "acme" }, { settings });
    expect(vm.days[0]!.blocks.map((b) => [b.id, b.variant, b.label])).toEqual([
      ["acme-mtg", "event", "acme-mtg"],
      ["bolt-mtg", "busy", "Busy"],
      ["mine", "busy", "Busy"],
    ]);
    expect(block(vm, "bolt-mtg")).toMatchObject({ time: null, onOpen: null });
    expect(block(vm, "asked")).toBeUndefined();
    expect(vm.calNote).toBe(
      "Acme’s calendar only sees plain Busy blocks for the other companies — titles never leave their own company. The overlap math runs as code in the planning engine, not in the model.",
    );
    const shareHub = week(events, { calView: "acme" }, { settings: { ...settings, rules: { shareHub: true } } }).vm;
    expect(block(shareHub, "hub-mtg")?.variant).toBe("busy");
  });

  it("drops the others' blocks from a company that receives none, or when Busy blocks are off", () => {
    const off = sources.map((s) => (s.co === "acme" ? { ...s, busyBlocks: false } : s));
    const { vm } = week(events, { calView: "acme" }, { settings, sources: [...off, { id: "src-acme-2", co: "acme" }] });
    expect(vm.days[0]!.blocks.map((b) => b.id)).toEqual(["acme-mtg"]);
    const rulesOff = week(events, { calView: "acme" }, { settings: { ...settings, rules: { busyBlocks: false } } }).vm;
    expect(rulesOff.days[0]!.blocks.map((b) => b.id)).toEqual(["acme-mtg"]);
  });

  it("marks meetings that some company does not see as busy, in the hub lens", () => {
    const off = sources.map((s) => (s.co === "acme" || s.co === "home" ? { ...s, busyBlocks: false } : s));
    const { vm } = week(events, {}, { settings, sources: off });
    expect(block(vm, "bolt-mtg")?.partial).toBe("Not blocked on Acme or Home");
    expect(block(vm, "acme-mtg")?.partial).toBe("Not blocked on Home");
    expect(block(vm, "hub-mtg")?.partial).toBeNull();
    expect(block(vm, "mine")?.partial).toBeNull();
    expect(vm.calLegend.busyOffText).toBe("not blocked on Acme and Home");
    // A skipped meeting is copied nowhere, so it carries no partial mark.
    const shown = week(
      events,
      { showSkipped: true },
      { settings: { ...settings, mirror_rules: [{ id: "r", action: "ask", match: { title: ["board"] } }] }, sources: off },
    ).vm;
    expect(block(shown, "asked")).toMatchObject({ variant: "skipped", partial: null });
  });

  it("dims the other companies' blocks while focused", () => {
    const { vm } = week(events, { focus: "acme" }, { settings });
    expect(block(vm, "acme-mtg")?.opacity).toBe(1);
    expect(block(vm, "bolt-mtg")?.opacity).toBe(0.35);
    expect(block(vm, "mine")?.opacity).toBe(1);
  });
});

describe("legend, now line, sync and note", () => {
  it("counts the week's skipped events and the copies still waiting", () => {
    const { vm } = week([
      ev("past", "acme", 0, 9, 10),
      ev("soon", "acme", 2, 13, 14),
      ev("sat", "bolt", 5, 10, 11),
      ev("hub", "home", 3, 9, 10),
      ev("placeholder", "acme", 3, 9, 10, { title: "Busy" }),
      ev("lunch", "acme", 3, 12, 13, { title: "Lunch" }),
      ev("next-week", "acme", 8, 12, 13, { title: "Lunch" }),
    ]);
    expect(vm.calLegend).toMatchObject({
      skipped: 1,
      waiting: 2,
      busyOff: "",
      waitingText: "2 copies wait for your approval",
      busyOffText: null,
    });
    expect(vm.calLegend.preview).toBe("Preview of your Home hub after sync: its own events plus the meetings your rules keep.");
    const one = week([ev("soon", "acme", 2, 13, 14)]).vm;
    expect(one.calLegend.waitingText).toBe("1 copy waits for your approval");
    expect(one.calLegend.skippedToggle).toBeNull();
  });

  it("draws the now line in today's column only", () => {
    const { vm } = week([]);
    expect(vm.days.map((d) => d.isToday)).toEqual([false, false, true, false, false]);
    expect([vm.nowTop, vm.nowDot]).toEqual([336, 332]);
    expect(week([], { weekOffset: 1 }).vm.nowTop).toBeNull();
    expect(vm.hours[0]).toEqual({ label: "06:00", top: 0 });
    expect(vm.hours[12]).toEqual({ label: "18:00", top: 672 });
  });

  it("reads each company's sync status from its first Calendar agent", () => {
    const base = { service: "Calendar", accountId: "ai-1", status: "running" };
    const agents = [
      { id: "w-acme", co: "acme", ...base, busy: true },
      { id: "cal-acme", co: "acme", ...base, last: "06:00" },
      { id: "cal-bolt", co: "bolt", ...base, status: "stale" },
      { id: "cal-home", co: "home", ...base, accountId: null },
    ];
    const { vm } = model(
      ws({
        companies: [...companies, { id: "d", short: "Dee" }, { id: "e", short: "Eve" }],
        agents: [...agents, { id: "cal-e", co: "e", ...base, last: "Tue 12:00" }, { id: "cal-d", co: "d", ...base }],
        running: [],
      }),
      {},
      WED_NOON,
    );
    expect(vm.syncStatus.map((s) => `${s.label} · ${s.status}${s.stale ? " (warn)" : ""}`)).toEqual([
      "Acme · checking now",
      "Bolt · stale since — (warn)",
      "Home · needs an account",
      "Dee · not checked yet",
      "Eve · synced Tue 12:00",
    ]);
    const running = model(ws({ companies, agents: [{ id: "cal-acme", co: "acme", ...base }], running: ["cal-acme"] }), {}, WED_NOON).vm;
    expect(running.syncStatus[0]!.status).toBe("checking now");
    expect(running.syncStatus[1]!.status).toBe("no calendar agent");
  });

  it("keeps the sync chips over a redraw and follows a run or an agent that changed", () => {
    const agents = [{ id: "cal-acme", co: "acme", service: "Calendar", accountId: "ai-1", last: "06:00" }];
    const workspace = ws({ companies, agents, running: [] });
    const memo = createModelMemo();
    const env = (nowIso: string) => ({ nowMs: DateTime.fromISO(nowIso).toMillis(), systemZone: "UTC", memo });
    const draw = (w: typeof workspace, nowIso = WED_NOON) =>
      buildViewModel(w, { view: "calendar", calView: "hub" }, spyActions(), env(nowIso)).syncStatus;
    const first = draw(workspace);
    expect(draw(workspace, "2026-09-16T12:01")).toBe(first);
    expect(draw({ ...workspace, running: ["cal-acme"] })[0]!.status).toBe("checking now");
    expect(draw({ ...workspace, agents: [{ ...agents[0]!, status: "stale" }] })[0]).toMatchObject({
      status: "stale since 06:00",
      stale: true,
    });
    expect(draw({ ...workspace, agents: [] })[0]!.status).toBe("no calendar agent");
  });

  // The runner keeps its slots on the machine's clock; the profile here is in New York.
  it.each([
    ["no runner setting", undefined, ZONE, "06:00, 12:00 and 18:00"],
    ["slots switched off", { schedule: { "06:00": false, "12:00": true, "On change": true } }, ZONE, "12:00"],
    ["nothing on", { schedule: { "On change": true } }, ZONE, "no fixed times"],
    ["a machine on UTC", undefined, "UTC", "02:00, 08:00 and 14:00"],
    ["a machine in Tokyo, a slot past midnight there", { schedule: { "06:00": true, "13:30": true } }, "Asia/Tokyo", "17:00 and 00:30"],
  ])("notes the check times with %s", (_label, runner, systemZone, times) => {
    const { vm } = week([], {}, { settings: runner ? { runner } : {}, systemZone });
    expect(vm.calNote).toBe(
      `Your hub holds full copies of every meeting. Overlaps carry a mark; the fix waits in Quenby. Checks run at ${times} from this computer.`,
    );
  });
});

describe("event cards", () => {
  it("describes each kind", () => {
    const { vm, act } = week(
      [
        ev("standup", "acme", 2, 9, 9.25, { kind: "routine" }),
        ev("gym", null, 2, 7, 8, { kind: "routine" }),
        ev("focus", "acme", 2, 15, 16.5, { kind: "focus", forId: "cm-1" }),
        ev("brief", null, 2, 8, 8.25, { kind: "brief" }),
        ev("review", "acme", 2, 13, 14, { people: 1, tool: "Meet", note: "Second pass." }),
        ev("crowd", "bolt", 2, 14, 15, { people: 6 }),
      ],
      {},
      { settings: {} },
    );
    const card = (id: string) => vm.cardFor(id)!;
    expect(card("standup")).toMatchObject({
      kindLabel: "Routine",
      meta: "15m · personal · Quenby logs it",
      coName: "Acme",
      past: true,
      opacity: 0.55,
    });
    expect(card("gym")).toMatchObject({ coName: "You", color: "#6b7a86" });
    expect(card("focus")).toMatchObject({ kindLabel: "Focus block", meta: "1h 30m · planned by Quenby", isFocus: true, past: false });
    expect(card("brief")).toMatchObject({
      kindLabel: "Brief",
      coName: "Quenby",
      color: "#306950",
      meta: "15m · headlines, overlaps and what needs you",
    });
    expect(card("review")).toMatchObject({
      kindLabel: "Meeting",
      meta: "1h · 1 person · Meet · Second pass.",
      isMeeting: true,
      tint: "#e9f3ef",
    });
    expect(card("crowd").meta).toBe("1h · 6 people");
    card("review").onOpen();
    expect(act.setUi).toHaveBeenCalledWith({ eventId: "review" });
    const withCommitment = model(
      ws({
        companies,
        events: [ev("focus", "acme", 2, 15, 16, { kind: "focus", forId: "cm-1" })],
        commitments: [{ id: "cm-1", text: "Write the runbook" }],
      }),
      {},
      WED_NOON,
    ).vm;
    expect(withCommitment.cardFor("focus")?.meta).toBe("1h · planned by Quenby for “Write the runbook”");
    // Where ids repeat the first commitment is the one named, as a search from the front finds it.
    const repeated = model(
      ws({
        companies,
        events: [
          ev("focus", "acme", 2, 15, 16, { kind: "focus", forId: "cm-2" }),
          ev("other", "acme", 3, 15, 16, { kind: "focus", forId: "cm-9" }),
        ],
        commitments: [null as unknown as CommitmentDoc, { id: "cm-2", text: "First" }, { id: "cm-2", text: "Second" }],
      }),
      {},
      WED_NOON,
    ).vm;
    expect([repeated.cardFor("focus")?.meta, repeated.cardFor("other")?.meta]).toEqual([
      "1h · planned by Quenby for “First”",
      "1h · planned by Quenby",
    ]);
  });

  it("wraps its own colours for the dark theme", () => {
    const { vm } = model(
      ws({ events: [ev("gym", null, 2, 7, 8, { kind: "routine" })], settings: { appearance: { mode: "dark" } } }),
      {},
      WED_NOON,
    );
    expect(vm.cardFor("gym")?.color).toBe("light-dark(#6b7a86, #9da5ab)");
  });
});

describe("the memo between builds", () => {
  it("reuses the week for the same workspace and redraws what the moment or the lens changes", () => {
    const workspace = ws({
      companies,
      sources,
      events: [ev("a", "acme", 2, 9, 10), ev("b", "bolt", 2, 13, 14)],
      settings: { ...hubSettings, profile: { hubCo: "home", timeZone: "America/New_York" } },
    });
    const act = spyActions();
    const memo = createModelMemo();
    const when = (iso: string) => ({ nowMs: DateTime.fromISO(iso, { zone: "America/New_York" }).toMillis(), systemZone: "UTC", memo });
    const ui = { view: "calendar", calView: "hub" };
    const first = buildViewModel(workspace, ui, act, when("2026-09-16T09:30"));
    const later = buildViewModel(workspace, ui, act, when("2026-09-16T13:30"));
    expect(later.days).toBe(first.days);
    expect(later.weekEvents).toBe(first.weekEvents);
    expect([first.nowTop, later.nowTop]).toEqual([196, 420]);
    expect([first.calLegend.waiting, later.calLegend.waiting]).toEqual([2, 1]);
    expect(later.cardFor("a")?.past).toBe(true);
    const lens = buildViewModel(workspace, { ...ui, calView: "acme" }, act, when("2026-09-16T13:30"));
    expect(lens.weekEvents).toBe(first.weekEvents);
    expect(lens.days).not.toBe(first.days);
    expect(lens.days[2]!.blocks.map((b) => b.variant)).toEqual(["event", "busy"]);
    // A reload that kept the week's inputs as they were (a run or a message changed) reuses it;
    // a changed setting the week reads does not.
    const runsOnly = { ...workspace, runs: [{ id: "run-1" }], settings: { ...workspace.settings } };
    expect(buildViewModel(runsOnly, ui, act, when("2026-09-16T13:30")).weekEvents).toBe(first.weekEvents);
    const ruled = { ...workspace, settings: { ...workspace.settings, rules: { skip: ["Standup"] } } };
    expect(buildViewModel(ruled, ui, act, when("2026-09-16T13:30")).weekEvents).not.toBe(first.weekEvents);
    const changed = { ...workspace, events: [ev("a", "acme", 2, 9, 10)] };
    const reloaded = buildViewModel(changed, ui, act, when("2026-09-16T13:30"));
    expect(reloaded.days[2]!.blocks.map((b) => b.id)).toEqual(["a"]);
    const plain = buildViewModel(changed, ui, act, { nowMs: when("2026-09-16T13:30").nowMs, systemZone: "UTC" });
    expect(JSON.stringify(plain.days)).toBe(JSON.stringify(reloaded.days));
  });
});
