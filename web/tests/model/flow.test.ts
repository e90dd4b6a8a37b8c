import { DateTime } from "luxon";
import { describe, expect, it } from "vitest";
import { defaultPlaybooks, FLOW_TEXT, stepWindows } from "../../src/model/calendar/flow";
import { DAY, dayWorkspace } from "../fixtures/day";
import { model } from "../fixtures/model";

// Profile zones other than either process zone the tests run under.
const ZONES = ["America/New_York", "Asia/Kolkata"];

const flowAt = (time: string, zone: string, ui: Record<string, unknown> = {}, edit?: Parameters<typeof dayWorkspace>[0]) =>
  model(dayWorkspace(edit), { view: "flow", ...ui }, `${DAY}T${time}`, zone);
const ms = (time: string, zone: string) => DateTime.fromISO(`${DAY}T${time}`, { zone }).toMillis();

describe.each(ZONES)("the Flow block in %s", (zone) => {
  it.each([
    // time, id, title, kind label, time label, state, shifts at, progress
    ["07:00", "gap-brief", "Before Morning brief", "Between blocks", "07:00–08:00", "Starts in 1h", "08:00", 0],
    ["10:30", "m1", "Acme sync", "Meeting", "10:00–11:00", "Now · 30 min left", "11:00", 50],
    ["11:10", "gap-m2", "Switch to Bolt", "Handoff", "11:00–11:30", "Starts in 20m", "11:30", 33],
    ["12:10", "m2", "Bolt review", "Meeting", "11:30–12:30", "Now · 20 min left", "12:30", 67],
    ["14:30", "f1", "Focus: draft", "Focus block", "14:00–15:30", "Now · 60 min left", "15:30", 33],
    ["16:00", "wrap", "Day complete", "Evening", "Since 15:30", "Done for today", "tomorrow morning", 100],
  ])("at %s shows %s", (time, id, title, kindLabel, timeLabel, state, shiftsAt, progress) => {
    const b = flowAt(time, zone).vm.flow!.block;
    expect([b.id, b.title, b.kindLabel, b.time, b.state, b.shiftsAt, b.progress]).toEqual([
      id,
      title,
      kindLabel,
      timeLabel,
      state,
      shiftsAt,
      progress,
    ]);
  });

  it("a meeting without a playbook shares its hour among the built-in steps, and the company prep", () => {
    const flow = flowAt("10:30", zone).vm.flow!;
    expect(flow.steps.map((s) => [s.text, s.window, s.current])).toEqual([
      ["Before: skim the agenda and open commitments", "10:00–10:05", true],
      ["Meet", "10:05–10:45", false],
      ["Capture decisions and owners", "10:45–10:55", false],
      ["After: confirm the candidates Quenby found", "10:55–11:00", false],
    ]);
    expect(flow.block.prep).toEqual(["Read the brief.", "Open the board."]);
    expect(flow.block.coName).toBe("Acme");
    expect(flow.stepsLabel).toBe("Steps · 0 of 4 done");
    expect(flow.markNextLabel).toBe("Done: Before: skim the agenda and open…");
    expect(flow.onOpenProject).not.toBeNull();
    expect(flow.upNext.map((u) => u.label)).toEqual([
      "Bolt · Meeting · in 1h",
      "Acme · Meeting · in 1h 30m",
      "Bolt · Focus block · in 3h 30m",
    ]);
  });

  it("a handoff gap makes one step per line of the new company's prep, sharing the gap", () => {
    const flow = flowAt("11:10", zone).vm.flow!;
    expect(flow.block.meta).toBe("Bolt review starts at 11:30 · Bolt");
    expect(flow.steps.map((s) => [s.text, s.window])).toEqual([
      ["Ship the draft · due Sep 17", "11:00–11:10"],
      ["Ida still owes: Send numbers", "11:10–11:20"],
      ["Needs your decision: Pick a date", "11:20–11:30"],
    ]);
    expect(flow.block.prep).toEqual([
      "30 minutes between blocks",
      "Acme is parked — Quenby holds its loose ends",
      "Bolt review · 11:30–12:30",
    ]);
    expect(flow.inPlay).toEqual([]);
  });

  it("a stored playbook gives the steps, prep and ticks; the block's project gives what is in play", () => {
    const flow = flowAt("12:10", zone).vm.flow!;
    expect(flow.steps.map((s) => [s.text, s.window, s.done, s.current])).toEqual([
      ["Recap", "11:30–12:25", true, false],
      ["Decide", "12:25–12:30", false, true],
    ]);
    expect(flow.block.prep).toEqual(["Bring the numbers."]);
    expect(flow.stepsLabel).toBe("Steps · 1 of 2 done");
    expect(flow.inPlay.map((c) => c.id)).toEqual(["cm-3"]);
  });

  it("a focus block serves its commitment", () => {
    const flow = flowAt("14:30", zone).vm.flow!;
    expect(flow.inPlay.map((c) => c.id)).toEqual(["cm-1"]);
    expect(flow.steps.map((s) => s.window)).toEqual(["14:00–14:08", "14:08–15:15", "15:15–15:30"]);
    expect(flow.block.prep).toEqual(["Ship the draft · due Sep 17", "Ida still owes: Send numbers", "Needs your decision: Pick a date"]);
  });

  it("the wrap-up runs 18:00–20:00, or an hour from a later now, with no current step", () => {
    const flow = flowAt("16:00", zone).vm.flow!;
    expect(flow.steps.map((s) => [s.window, s.current])).toEqual([
      ["18:00–18:55", false],
      ["18:55–19:49", false],
      ["19:49–20:00", false],
    ]);
    expect(flow.block.prep).toEqual([
      "3 meetings, 1 focus block",
      "Every decision is filed with its evidence",
      "Nothing is waiting for your OK",
    ]);
    expect(flow.upNext).toEqual([]);
    expect(flowAt("21:00", zone).vm.flow!.steps.map((s) => s.window)).toEqual(["21:00–21:27", "21:27–21:55", "21:55–22:00"]);
  });

  it("a day without events is a clear day", () => {
    const b = flowAt("09:00", zone, {}, (w) => (w.events = [])).vm.flow!.block;
    expect([b.title, b.time, b.meta]).toEqual([
      "A clear day",
      "All day",
      "Nothing on your calendars today. Connect your companies in Setup, or enjoy it.",
    ]);
    expect(b.prep[0]).toBe("0 meetings, 0 focus blocks");
  });

  it.each([
    // now, action, the clock it sets
    ["10:30", "onNextBlock", "11:31"],
    ["10:30", "onPrevBlock", "08:01"],
    ["11:10", "onPrevBlock", "10:01"],
    ["07:00", "onPrevBlock", "06:01"],
    ["16:00", "onNextBlock", "18:12"],
    ["19:00", "onNextBlock", "19:00"],
  ] as const)("at %s %s jumps the clock to %s and stops the demo", (time, action, to) => {
    const { vm, act } = flowAt(time, zone, { demo: true });
    vm.flow![action]();
    expect(act.setUi).toHaveBeenCalledWith({ clock: ms(to, zone), demo: false });
  });
});

describe("the Flow clock and ticks", () => {
  const zone = "Europe/Berlin";

  it("Play keeps a set clock or takes now; Pause and Reset stop the demo", () => {
    const live = flowAt("10:30", zone);
    expect([live.vm.flow!.clockNote, live.vm.flow!.playLabel]).toEqual(["live", "Play"]);
    live.vm.flow!.onPlay();
    expect(live.act.setUi).toHaveBeenCalledWith({ demo: true, clock: ms("10:30", zone) });
    const preview = flowAt("10:30", zone, { clock: ms("09:00", zone), demo: true });
    expect([preview.vm.flow!.clockNote, preview.vm.flow!.playLabel, preview.vm.flow!.nowLabel]).toEqual([
      "previewing · Reset returns to now",
      "Pause",
      "09:00",
    ]);
    preview.vm.flow!.onPlay();
    expect(preview.act.setUi).toHaveBeenLastCalledWith({ demo: false });
    preview.vm.flow!.onReset();
    expect(preview.act.setUi).toHaveBeenLastCalledWith({ clock: null, demo: false });
    expect(preview.vm.flow!.clockDayLabel).toBe("Wednesday, September 16 · Berlin");
  });

  it("ticking a step of a stored playbook patches its done; without one the ticks stay in the UI state", async () => {
    const stored = flowAt("12:10", zone, { stepsDone: { other: [2] } });
    await stored.vm.flow!.onMarkNext();
    expect(stored.act.setUi).toHaveBeenCalledWith({ stepsDone: { other: [2], m2: [0, 1] } });
    expect(stored.act.patch).toHaveBeenCalledWith("playbooks", "m2", { done: [0, 1] });
    await stored.vm.flow!.steps[0]!.onToggle();
    expect(stored.act.patch).toHaveBeenLastCalledWith("playbooks", "m2", { done: [] });

    const plain = flowAt("10:30", zone, { stepsDone: { m1: [0, 1] } });
    expect(plain.vm.flow!.steps.map((s) => [s.done, s.current])).toEqual([
      [true, false],
      [true, false],
      [false, true],
      [false, false],
    ]);
    await plain.vm.flow!.steps[3]!.onToggle();
    expect(plain.act.setUi).toHaveBeenCalledWith({ stepsDone: { m1: [0, 1, 3] } });
    expect(plain.act.patch).not.toHaveBeenCalled();
  });

  it("every step ticked reads All steps done", () => {
    const flow = flowAt("10:30", zone, { stepsDone: { m1: [0, 1, 2, 3] } }).vm.flow!;
    expect([flow.markNextLabel, flow.canMarkNext, flow.steps.some((s) => s.current)]).toEqual([FLOW_TEXT.allDone, false, false]);
  });

  it("a block across the autumn clock change has its real length", () => {
    const night = (w: ReturnType<typeof dayWorkspace>) => {
      w.events = [{ id: "n", co: "acme", kind: "meeting", title: "Night", start: "2026-10-25T01:00:00", end: "2026-10-25T04:00:00" }];
    };
    const { vm } = model(dayWorkspace(night), { view: "flow" }, "2026-10-25T01:30", zone);
    expect(vm.flow!.block.state).toBe("Now · 210 min left");
    expect(vm.flow!.block.time).toBe("01:00–04:00");
    // 240 real minutes: the wall clock repeats 02:00–03:00 inside the second step.
    expect(vm.flow!.steps.map((s) => s.window)).toEqual(["01:00–01:20", "01:20–03:00", "03:00–03:40", "03:40–04:00"]);
    const windows = stepWindows(defaultPlaybooks.meeting, 0, 240 * 60_000).map((w) => (w.to - w.from) / 60_000);
    expect(windows).toEqual([20, 160, 40, 20]);
  });
});
