import { DateTime } from "luxon";
import { describe, expect, it } from "vitest";
import { rememberedDay, type DayMemo } from "../../src/model/calendar/day";
import { modelFrame } from "../../src/model/core/frame";
import { buildViewModel, createModelMemo } from "../../src/model/shell/view-model";
import { meetingOf, spyActions, ZONE } from "../fixtures/model";
import { COMPANIES, ws } from "../fixtures/workspace";

const MON = "2026-09-14";
const nowMs = DateTime.fromISO("2026-09-16T09:30", { zone: ZONE }).toMillis();
const workspace = ws({
  companies: [COMPANIES.acme, COMPANIES.bolt],
  events: [meetingOf(MON, "a", "acme", 2, 11, 12), meetingOf(MON, "b", "bolt", 2, 13, 14)],
  settings: { profile: { timeZone: ZONE } },
});
const drawn = (vm: ReturnType<typeof buildViewModel>) =>
  JSON.stringify({ days: vm.days, week: vm.calWeek.heading, legend: vm.calLegend, lenses: vm.calViews.map((l) => l.label) });

describe("sections of screens that are not shown", () => {
  it("leaves the week out elsewhere, and the calendar screen then draws it as a fresh build does", () => {
    const act = spyActions();
    const memo = createModelMemo();
    const env = { nowMs, systemZone: "UTC", memo };
    const flow = buildViewModel(workspace, { view: "flow" }, act, env);
    expect([flow.weekEvents.length, flow.days.length, flow.flow?.upNext.map((e) => e.title)]).toEqual([0, 0, ["a", "b"]]);
    const calendar = buildViewModel(workspace, { view: "calendar", calView: "hub" }, act, env);
    expect(calendar.weekEvents.map((e) => e.id)).toEqual(["a", "b"]);
    const fresh = buildViewModel(workspace, { view: "calendar", calView: "hub" }, act, { nowMs, systemZone: "UTC" });
    expect(drawn(calendar)).toBe(drawn(fresh));
  });

  it("keeps today's events over a reload that changed nothing they read", () => {
    const frame = modelFrame(workspace, {}, { nowMs, systemZone: "UTC" });
    const memo: DayMemo = {};
    const first = rememberedDay(workspace, frame, memo);
    const otherSetting = { ...workspace, notes: [{ id: "n" }], settings: { ...workspace.settings, quenby: { typing: true } } };
    expect(rememberedDay(otherSetting, frame, memo)).toBe(first);
    const skipping = { ...workspace, settings: { ...workspace.settings, rules: { skip: ["b"] } } };
    const ruled = rememberedDay(skipping, frame, memo);
    expect(ruled).not.toBe(first);
    expect(ruled.events.map((e) => e.id)).toEqual(["a"]);
  });
});
