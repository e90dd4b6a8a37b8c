// The calendar, Today and Flow through one memo, as the app keeps it: each build equals a build
// from nothing, after a change to any collection or setting the week is made from, while the
// events' index is made once per list of events and shared by every week and day placed.
import { DateTime } from "luxon";
import { describe, expect, it } from "vitest";
import { mirrorDecisionKey } from "../../src/model/calendar/mirror";
import type { EventDoc, WorkspaceState } from "../../src/model/core/records";
import { buildViewModel, createModelMemo, type ModelMemo, type ViewModel } from "../../src/model/shell/view-model";
import { meetingOf, spyActions } from "../fixtures/model";
import { COMPANIES, ws } from "../fixtures/workspace";

const ZONE = "America/New_York";
const MON = "2026-03-02";
// Wednesday 09:30; the Sunday of this week is the day summer time begins.
const nowMs = DateTime.fromISO("2026-03-04T09:30", { zone: ZONE }).toMillis();
const ev = (id: string, co: string | null, day: number, start: number, end: number, fields: Partial<EventDoc> = {}) =>
  meetingOf(MON, id, co, day, start, end, fields);

const base = ws({
  companies: [COMPANIES.acme, COMPANIES.bolt, COMPANIES.home],
  sources: [
    { id: "s-acme", co: "acme", cals: [{ id: "cal-acme", n: "Acme" }] },
    { id: "s-bolt", co: "bolt", cals: [{ id: "cal-bolt", n: "Bolt" }] },
  ],
  events: [
    ev("stand", "acme", 2, 9, 10),
    ev("sync", "bolt", 2, 9.5, 11),
    ev("retro", "bolt", 2, 14, 15, { title: "Team retro" }),
    ev("lunch", "acme", 2, 12, 13, { title: "Team lunch" }),
    ev("hub", "home", 3, 10, 11),
    ev("sunday", "acme", 6, 1, 4),
    ev("last-week", "acme", -2, 9, 10),
    ev("next-week", "acme", 7, 9, 10),
    // a copy written for the stand-up, far from its week
    { id: "copy", co: "home", kind: "hub", tag: "hub:zdx:", start: "2025-01-01T10:00:00Z", end: "2025-01-01T11:00:00Z" },
    {
      id: "odd",
      co: "acme",
      calendarId: "cal-acme",
      externalId: "x-odd",
      kind: "meeting",
      title: "odd",
      start: "20260304T170000Z",
      end: "20260304T180000Z",
    },
  ],
  settings: {
    profile: { timeZone: ZONE, hubCo: "home" },
    mirror_rules: [{ id: "r1", code: "R1", action: "skip", priority: 1, match: { title: ["retro"] } }],
  },
});

type Change = [string, (w: WorkspaceState) => WorkspaceState, ((w: WorkspaceState) => WorkspaceState)?];
const settings = (w: WorkspaceState, extra: Record<string, unknown>) => ({ ...w, settings: { ...w.settings, ...extra } });
const changes: Change[] = [
  ["an event added today", (w) => ({ ...w, events: [...w.events, ev("late", "acme", 2, 16, 17)] })],
  [
    "an event moved out of the week",
    (w) => ({ ...w, events: w.events.map((e) => (e.id === "sync" ? ev("sync", "bolt", 9, 9.5, 11) : e)) }),
  ],
  [
    "a copy written for an event",
    (w) => ({ ...w, events: w.events.map((e) => (e.id === "copy" ? { ...e, tag: `hub:zdx:${keyOf(w, "sync")}` } : e)) }),
  ],
  ["a company renamed", (w) => ({ ...w, companies: w.companies.map((c) => (c.id === "bolt" ? { ...c, short: "Volt" } : c)) })],
  [
    "a calendar that keeps its own meetings",
    (w) => ({ ...w, sources: w.sources.map((s) => (s.co === "acme" ? { ...s, busyBlocks: false } : s)) }),
  ],
  ["a skip word", (w) => settings(w, { rules: { skip: ["stand"] } })],
  ["another hub", (w) => settings(w, { profile: { ...w.settings!.profile, hubCo: "acme" } })],
  ["another profile zone", (w) => settings(w, { profile: { ...w.settings!.profile, timeZone: "Asia/Tokyo" } })],
  [
    "a rule changed",
    (w) => settings(w, { mirror_rules: [{ id: "r1", code: "R1", action: "skip", priority: 1, match: { title: ["sync"] } }] }),
  ],
  ["an answer stored", (w) => settings(w, { mirror_decisions: { [keyOf(w, "retro")]: "keep" } })],
  [
    "the stored answer found to be another meeting's",
    (w) => settings(w, { mirror_decision_events: { [keyOf(w, "retro")]: "bolt|other" } }),
    (w) => settings(w, { mirror_decisions: { [keyOf(w, "retro")]: "keep" } }),
  ],
];

function keyOf(w: WorkspaceState, id: string): string {
  const e = w.events.find((x) => x.id === id)!;
  return mirrorDecisionKey(e.co!, e.externalId!);
}

const VIEWS: [string, Record<string, unknown>, (vm: ViewModel) => unknown][] = [
  [
    "calendar",
    { view: "calendar", calView: "hub", showSkipped: true },
    (vm) => ({ days: vm.days, legend: vm.calLegend, status: [...vm.mirrorStatus], events: vm.weekEvents.map((e) => e.id) }),
  ],
  ["calendar, a company's lens", { view: "calendar", calView: "bolt" }, (vm) => vm.days],
  ["today", { view: "today" }, (vm) => vm.today],
  ["flow", { view: "flow" }, (vm) => vm.flow],
];

const actions = spyActions();
function build(w: WorkspaceState, view: string, memo?: ModelMemo, at = nowMs): ViewModel {
  const ui = VIEWS.find(([name]) => name === view)![1];
  return buildViewModel(w, ui, actions, { nowMs: at, systemZone: "UTC", memo });
}
const drawn = (value: unknown) => JSON.parse(JSON.stringify(value ?? null));

describe("the week through the memo", () => {
  it.each(changes)("follows %s, on every screen that shows it", (_name, change, from = (w) => w) => {
    const memo = createModelMemo();
    const start = from(base);
    const changed = change(start);
    for (const [view] of VIEWS) build(start, view, memo);
    let differs = false;
    for (const [view, , part] of VIEWS) {
      const through = drawn(part(build(changed, view, memo, nowMs + 1_000)));
      expect(through, view).toEqual(drawn(part(build(changed, view, undefined, nowMs + 1_000))));
      differs ||= JSON.stringify(through) !== JSON.stringify(drawn(part(build(start, view, undefined, nowMs + 1_000))));
    }
    expect(differs).toBe(true);
  });

  it("names the zone again when summer time begins within the day", () => {
    const memo = createModelMemo();
    const at = (time: string) => DateTime.fromISO(`2026-03-08T${time}`, { zone: ZONE }).toMillis();
    const label = (ms: number, withMemo?: ModelMemo) => build(base, "today", withMemo, ms).today?.zoneLabel;
    expect([label(at("01:30"), memo), label(at("03:30"), memo), label(at("04:30"), memo)]).toEqual([
      "New York (EST)",
      "New York (EDT)",
      "New York (EDT)",
    ]);
    expect(label(at("03:30"))).toBe("New York (EDT)");
  });

  it("indexes a list of events once for every week and day, and again when the list changes", () => {
    const memo = createModelMemo();
    build(base, "today", memo);
    const index = memo.events?.value;
    expect(index).toBeDefined();
    for (const offset of [0, 1, -1])
      buildViewModel(base, { view: "calendar", weekOffset: offset }, actions, { nowMs, systemZone: "UTC", memo });
    build({ ...base, companies: [...base.companies] }, "flow", memo);
    expect(memo.events?.value).toBe(index);
    const next = build({ ...base, events: [...base.events, ev("new", "acme", 7, 9, 10)] }, "calendar", memo);
    expect(memo.events?.value).not.toBe(index);
    const later = buildViewModel(
      { ...base, events: [...base.events, ev("new", "acme", 7, 9, 10)] },
      { view: "calendar", weekOffset: 1 },
      actions,
      { nowMs, systemZone: "UTC", memo },
    );
    expect(later.weekEvents.map((e) => e.id)).toEqual(["next-week", "new"]);
    expect(next.weekEvents.map((e) => e.id)).not.toContain("new");
  });
});
