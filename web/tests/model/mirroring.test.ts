import { describe, expect, it } from "vitest";
import { defaultRules } from "../../src/model/core/defaults";
import type { WorkspaceState } from "../../src/model/core/records";
import { buildViewModel } from "../../src/model/shell/view-model";
import { spyActions } from "../fixtures/model";
import { COMPANIES, ws } from "../fixtures/workspace";

const NOW = Date.UTC(2026, 8, 16, 16, 0);

function build(workspace: WorkspaceState, ui: Record<string, unknown> = {}, latest?: () => WorkspaceState) {
  const act = spyActions();
  const vm = buildViewModel(workspace, { view: "setup", ...ui }, act, {
    nowMs: NOW,
    systemZone: "America/New_York",
    latest,
    bases: [{ id: "calendar", schedule: { "06:00": true, "12:00": true, "18:00": true, "On change": false } }],
  });
  return { vm, act };
}

const toggle = (vm: ReturnType<typeof build>["vm"], id: string) => vm.ruleToggles.find((t) => t.id === id)!;

describe("rule switches", () => {
  it("shows the switches with their texts, the cleanup one only while cleaning up", () => {
    const { vm } = build(ws({ companies: [COMPANIES.home], settings: { profile: { hubCo: "home" }, rules: { writeMode: "auto" } } }));
    expect(vm.ruleToggles.map((t) => [t.id, t.on, t.title])).toEqual([
      ["review", false, "Review every calendar change first"],
      ["share", false, "Home’s own meetings block the other calendars"],
      ["hub", true, "Hub calendar gets full copies"],
      ["busy", true, "Company calendars get Busy blocks"],
    ]);
    expect(toggle(vm, "review").text).toBe("Changes are written on every check without asking. Turn this on to review them first.");
    expect(toggle(vm, "share").text).toBe(
      "Off: the hub only receives copies. Turn on when the hub is also a company with its own meetings.",
    );
    const cleaning = build(ws({ settings: { calendar_cleanup: { on: true } } })).vm;
    expect(cleaning.ruleToggles.map((t) => t.id)).toEqual(["review", "cleanup", "share", "hub", "busy"]);
    expect(toggle(cleaning, "share").title).toBe("Your hub’s own meetings block the other calendars");
  });

  it("writes the whole merged rules object, read when the switch is used", async () => {
    const held = ws({ settings: { rules: { shareHub: false } } });
    let current = held;
    const { vm, act } = build(held, {}, () => current);
    // another change landed since the model was drawn
    current = ws({ settings: { rules: { shareHub: false, skip: ["Gym"] } } });
    await toggle(vm, "review").onToggle();
    await toggle(vm, "share").onToggle();
    expect(act.setSetting.mock.calls).toEqual([
      ["rules", { ...defaultRules(), shareHub: false, skip: ["Gym"], writeMode: "auto" }],
      ["rules", { ...defaultRules(), shareHub: true, skip: ["Gym"] }],
    ]);
  });

  it("resumes syncing from cleanup", async () => {
    const { vm, act } = build(ws({ settings: { calendar_cleanup: { on: true, at: "x" } } }));
    await toggle(vm, "cleanup").onToggle();
    expect(act.setSetting).toHaveBeenCalledWith("calendar_cleanup", { on: false });
    expect(act.toast).toHaveBeenCalledWith("Syncing again. The next check shows its changes for your OK.");
  });
});

describe("skip words and hours", () => {
  it("adds a trimmed new word, ignores blanks and repeats, and clears the input", async () => {
    const start = ws({ settings: { rules: { skip: ["Lunch"] } } });
    const add = async (input: string) => {
      const { vm, act } = build(start, { skipInput: input });
      await vm.addSkip();
      return act;
    };
    const added = await add("  Gym ");
    expect(added.setSetting).toHaveBeenCalledWith("rules", { ...defaultRules(), skip: ["Lunch", "Gym"] });
    expect(added.setUi).toHaveBeenCalledWith({ skipInput: "" });
    for (const input of ["   ", "Lunch"]) expect((await add(input)).setSetting).not.toHaveBeenCalled();
  });

  it("removes the last word to an empty list", async () => {
    const { vm, act } = build(ws({ settings: { rules: { skip: ["Lunch"] } } }));
    expect(vm.skipChips.map((c) => c.word)).toEqual(["Lunch"]);
    await vm.skipChips[0]!.onRemove();
    expect(act.setSetting).toHaveBeenCalledWith("rules", { ...defaultRules(), skip: [] });
  });

  it("writes each hour as it changes", async () => {
    const { vm, act } = build(ws());
    await vm.onQuietEnd("06:30");
    expect(act.setSetting).toHaveBeenCalledWith("rules", { ...defaultRules(), quietEnd: "06:30" });
  });
});

describe("Busy calendars, cleanup and the runner", () => {
  const companies = [COMPANIES.acme, COMPANIES.bolt, COMPANIES.home];
  const sources = [
    { id: "s-acme", co: "acme" },
    { id: "s-bolt-1", co: "bolt" },
    { id: "s-bolt-2", co: "bolt", busyBlocks: false },
    { id: "s-home", co: "home" },
  ];

  it("offers one switch per company with a source, other than the hub", async () => {
    const workspace = ws({ companies, sources, settings: { profile: { hubCo: "home" } } });
    const { vm, act } = build(workspace, {}, () => workspace);
    expect(vm.busyCalendars.map((b) => [b.co, b.on, b.disabled])).toEqual([
      ["acme", true, false],
      ["bolt", false, false],
    ]);
    await vm.busyCalendars[1]!.onToggle();
    expect(act.patch.mock.calls).toEqual([
      ["sources", "s-bolt-1", { busyBlocks: true }],
      ["sources", "s-bolt-2", { busyBlocks: true }],
    ]);
    expect(act.toast).toHaveBeenCalledWith("Bolt will be blocked again from the next check.");
    await vm.busyCalendars[0]!.onToggle();
    expect(act.toast).toHaveBeenLastCalledWith(
      "Acme keeps its own meetings. The Busy blocks already there are taken back on the next check.",
    );
    const off = build(ws({ companies, sources, settings: { rules: { busyBlocks: false } } })).vm;
    expect(off.busyCalendars.every((b) => b.disabled)).toBe(true);
  });

  it("starts a cleanup and a check", async () => {
    const { vm, act } = build(ws({ settings: { profile: { timeZone: "Asia/Tokyo" } } }));
    await vm.onStartCleanup();
    expect(act.setSetting).toHaveBeenCalledWith("calendar_cleanup", { on: true, at: "2026-09-17T01:00:00.000+09:00" });
    expect(act.request).toHaveBeenCalledWith({ service: "Calendar", reason: "you asked to remove every block Zarn wrote" });
    expect(act.toast).toHaveBeenCalledWith("Cleanup started. Each calendar lists its removals in Quenby for your OK.");
    await vm.onRunCheck();
    expect(act.request).toHaveBeenLastCalledWith({ service: "Calendar", reason: "you started a check" });
    expect(act.toast).toHaveBeenLastCalledWith("Check started on this computer. Each calendar refreshes in a minute or two.");
  });

  it("flips a runner slot and brings every Calendar agent to the runner's new value, keeping the rest of its config", async () => {
    const workspace = ws({
      agents: [
        { id: "cal-acme", service: "Calendar", base: "calendar", config: { improvements: "Be brief.", schedule: { "12:00": false } } },
        { id: "calw-acme", service: "Calendar", base: "calwatch" },
        { id: "plan", service: "Plan", base: "plan" },
      ],
      settings: { runner: { lastCheck: "06:00", schedule: { "06:00": true, "12:00": true, "On change": false } } },
    });
    const { vm, act } = build(workspace, {}, () => workspace);
    expect(vm.runnerSchedule.map((s) => [s.slot, s.on])).toEqual([
      ["06:00", true],
      ["12:00", true],
      ["On change", false],
    ]);
    await vm.runnerSchedule[1]!.onToggle();
    expect(act.setSetting).toHaveBeenCalledWith("runner", {
      lastCheck: "06:00",
      schedule: { "06:00": true, "12:00": false, "On change": false },
    });
    expect(act.patch.mock.calls).toEqual([
      [
        "agents",
        "cal-acme",
        { config: { improvements: "Be brief.", schedule: { "06:00": true, "12:00": false, "18:00": true, "On change": false } } },
      ],
      ["agents", "calw-acme", { config: { schedule: { "12:00": false } } }],
    ]);
    expect(build(ws()).vm.runnerSchedule.map((s) => s.slot)).toEqual(["06:00", "12:00", "18:00", "On change"]);
  });
});
