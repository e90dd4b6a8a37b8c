import { describe, expect, it } from "vitest";
import type { WorkspaceState } from "../../src/model/core/records";
import { shellColumns, shellZoom, zoomedHeight } from "../../src/model/shell/shell";
import { slotLabelIn } from "../../src/model/agents/slot-label";
import { buildViewModel, type ViewModel } from "../../src/model/shell/view-model";
import { spyActions } from "../fixtures/model";
import { COMPANIES, ws } from "../fixtures/workspace";

// Wednesday 16 September 2026, 09:29:40 in New York
const NOW = Date.UTC(2026, 8, 16, 13, 29, 40);
const companies = [COMPANIES.acme, COMPANIES.bolt];

function build(workspace: WorkspaceState, ui: Record<string, unknown> = {}) {
  const act = spyActions();
  const withProfile = { ...workspace, settings: { profile: { name: "robin", timeZone: "America/New_York" }, ...workspace.settings } };
  const vm = buildViewModel(withProfile, { view: "flow", vw: 1440, ...ui }, act, { nowMs: NOW, systemZone: "UTC" });
  return { vm, act };
}

const nav = (vm: ViewModel, id: string) => vm.nav.find((item) => item.id === id)!;

describe("slot labels in the profile's zone", () => {
  // NOW is Wednesday 13:29 UTC, 09:29 in New York and Thursday 03:29 in Kiritimati.
  it.each([
    ["later today", "18:00", "UTC", "America/New_York", "14:00"],
    ["a later day", "Fri 06:00", "UTC", "America/New_York", "Fri 02:00"],
    ["the machine already on the next day", "06:00", "Pacific/Kiritimati", "America/New_York", "12:00"],
    ["into the next day", "22:00", "America/New_York", "Europe/Berlin", "Thu 04:00"],
    ["one zone", "Tue 06:00", "UTC", "UTC", "Tue 06:00"],
    ["not a time", "On change", "UTC", "America/New_York", "On change"],
  ])("%s", (_what, label, machine, zone, shown) => {
    expect(slotLabelIn(label, NOW, machine, zone)).toBe(shown);
  });
});

describe("zoom and colours", () => {
  it.each([
    ["auto", 3000, 1.46],
    ["auto", 4000, 1.5],
    ["auto", 1440, 1],
    ["auto", undefined, 1],
    [125, 1440, 1.25],
    ["110", 1440, 1.1],
    ["huge", 3000, 1.46],
  ])("uiScale %j at %s px gives %s", (scale, width, zoom) => {
    expect(shellZoom(scale, width)).toBe(zoom);
  });

  // Zoomed, the shell's height is given in pixels, which every engine zooms alike.
  it.each([
    [1440, 1.25, "1152px"],
    [900, 1, "900px"],
    [1000, 1.46, "684.932px"],
    [undefined, 1.25, "80vh"],
  ])("a window %s px high at zoom %s gives the shell %s", (height, zoom, css) => {
    expect(zoomedHeight(height, zoom)).toBe(css);
  });

  // The smallest window (1100 px) and a zoomed one narrow the sidebar; Plan has none.
  it.each([
    [true, 1440, 1, "max(248px, 17.7em) minmax(0, 1fr)"],
    [true, 1280, 1, "max(248px, 17.7em) minmax(0, 1fr)"],
    [true, 1100, 1, "max(224px, 16em) minmax(0, 1fr)"],
    [true, 1440, 1.25, "max(224px, 16em) minmax(0, 1fr)"],
    [true, undefined, 1, "max(248px, 17.7em) minmax(0, 1fr)"],
    [false, 1100, 1, "minmax(0, 1fr)"],
  ])("the shell at %s, %s px and zoom %s has the columns %s", (shown, width, zoom, cols) => {
    expect(shellColumns(shown, width, zoom)).toBe(cols);
  });

  it("takes the focused company's colours unless the context theme is off", () => {
    expect(build(ws({ companies }), { focus: "bolt" }).vm.theme).toEqual({
      page: "#f8f9f6",
      accent: "#c0903a",
      deep: "#8a6520",
      tint: "#f7f0e2",
      mid: "#efe1c4",
      label: "Bolt",
    });
    const forest = {
      page: "#f8f9f6",
      accent: "#306950",
      deep: "#315c43",
      tint: "light-dark(#EDF2E8, #1E2D24)",
      mid: "#cfdcc8",
      label: "All companies",
    };
    expect(build(ws({ companies, settings: { theme: { contextTheme: "off" } } }), { focus: "bolt" }).vm.theme).toEqual(forest);
    const dark = build(ws({ companies, settings: { appearance: { mode: "dark" } } })).vm.theme;
    expect(dark).toMatchObject({
      accent: "light-dark(#306950, #7fbf99)",
      deep: "light-dark(#315c43, #9fd3b3)",
      mid: "light-dark(#cfdcc8, #2b3d31)",
    });
  });

  it("hides the shell on the Plan screen only", () => {
    expect(build(ws(), { view: "plan" }).vm).toMatchObject({ showShell: false, shellCols: "minmax(0, 1fr)", screen: "plan" });
    expect(build(ws(), { view: "agent" }).vm).toMatchObject({ showShell: true, shellCols: "max(248px, 17.7em) minmax(0, 1fr)" });
  });
});

describe("navigation and the sidebar", () => {
  const workspace = ws({
    companies,
    commitments: [
      { id: "c1", status: "candidate" },
      { id: "c2", status: "candidate", snoozedUntil: "2026-09-17" },
      { id: "c3", status: "candidate", snoozedUntil: "2026-09-16" },
      { id: "c4", status: "confirmed" },
    ],
    notes: [{ id: "n1", analyzed: true }, { id: "n2" }, { id: "n3", analyzed: false }],
    agents: [
      { id: "quenby", name: "Quenby", base: "coordinator" },
      { id: "cal-acme", name: "Calendar agent", service: "Calendar", co: "acme", next: "Tue 06:00" },
      { id: "cal-bolt", name: "Calendar agent", service: "Calendar", co: "bolt", next: "18:00", status: "stale", last: "Mon 18:00" },
      { id: "calw-bolt", service: "Calendar", co: "bolt", next: "12:00" },
    ],
    runs: [
      { id: "r1", agentId: "cal-acme", status: "ok", startedAt: "2026-09-16T10:00:00Z", endedAt: "2026-09-16T10:04:00Z" },
      { id: "r2", agentId: "cal-bolt", status: "ok", startedAt: "2026-09-16T11:58:00Z" },
      { id: "r3", agentId: "cal-bolt", status: "error", startedAt: "2026-09-16T13:00:00Z" },
      { id: "r4", agentId: "quenby", status: "ok", startedAt: "2026-09-16T13:10:00Z" },
    ],
  });

  it("counts what waits and marks the active item", () => {
    const { vm, act } = build(workspace, { view: "project" });
    expect([nav(vm, "companies").active, nav(vm, "flow").active]).toEqual([true, false]);
    expect(nav(vm, "commitments").badge).toBe(2);
    expect(nav(vm, "notes")).toMatchObject({ label: "Meeting notes", badge: 2 });
    expect(nav(vm, "agents").mark).toBe(true);
    expect(nav(build(workspace, { view: "agent" }).vm, "agents").active).toBe(true);
    nav(vm, "calendar").onPick();
    expect(act.setUi).toHaveBeenCalledWith({ view: "calendar", cmdOpen: false, cmdQuery: "" });
  });

  it("writes the runner card, the stale note and the user", () => {
    const { vm } = build(workspace);
    // The scheduler's 12:00 is the machine's (UTC); the screen is in New York.
    expect(vm.runnerLine).toBe("Last check 07:58 · next 08:00");
    expect(vm.staleNote).toEqual({ text: "Bolt stale since Mon 18:00", warn: true });
    expect([vm.userName, vm.userInitial]).toEqual(["robin", "R"]);
    const fresh = build(ws({ agents: [{ id: "cal-x", service: "Calendar", next: "On change" }] })).vm;
    expect([fresh.runnerLine, fresh.staleNote.text]).toEqual(["Last check — · next On change", "All calendars fresh"]);
    const none = build(ws({ settings: { profile: {} } })).vm;
    expect([none.runnerLine, none.staleNote.text, none.userName]).toEqual(["Last check — · next —", "No calendars connected yet", "You"]);
  });

  it("focuses a company, and clears the focus when it is picked again", () => {
    const { vm, act } = build(workspace);
    vm.sideCos[1]!.onPick();
    expect(act.setUi).toHaveBeenCalledWith({ focus: "bolt" });
    expect(act.toast).toHaveBeenCalledWith("Focused on Bolt");
    const focused = build(workspace, { focus: "bolt" });
    expect(focused.vm.focusBanner?.text).toBe("Focused on Bolt — the other companies are dimmed and their items are held.");
    expect(focused.vm.sideCos.map((c) => c.active)).toEqual([false, true]);
    focused.vm.sideCos[1]!.onPick();
    expect(focused.act.setUi).toHaveBeenCalledWith({ focus: null });
    expect(focused.act.toast).toHaveBeenCalledWith("Showing all companies");
    vm.onFocusAll();
    expect(act.toast).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["while typing", { quenby: { typing: true } }, ["a"], 2, "Working on your request…"],
    ["while one runs", {}, ["a"], 0, "1 agent working now · nothing waiting"],
    ["while two run", {}, ["a", "b"], 1, "2 agents working now · 1 waiting for you"],
    ["when quiet", {}, [], 0, "Coordinating 3 agents · all quiet"],
  ])("writes the chief of staff's line %s", (_label, settings, running, open, line) => {
    const proposals = Array.from({ length: open }, (_, i) => ({ id: `p${i}`, status: "open" }));
    const { vm } = build({
      ...workspace,
      settings: { ...settings, profile: { timeZone: "UTC" } },
      running,
      proposals: [...proposals, { id: "done", status: "approved" }],
    });
    expect(vm.cosLine).toBe(line);
  });
});

describe("the command palette", () => {
  const workspace = ws({
    companies,
    agents: [
      { id: "quenby", name: "Quenby", base: "coordinator" },
      { id: "cal-acme", name: "Calendar agent", service: "Calendar", co: "acme" },
    ],
  });
  const open = (query: string) => build(workspace, { cmdOpen: true, cmdQuery: query });

  it("lists the first nine entries for an empty query", () => {
    expect(open("").vm.cmdResults.map((e) => e.id)).toEqual([
      "f-acme",
      "f-bolt",
      "f-all",
      "g-flow",
      "g-today",
      "g-cal",
      "g-notes",
      "g-memory",
      "g-com",
    ]);
    expect(build(workspace).vm.cmdResults).toEqual([]);
  });

  it("matches kind, label and hint together", () => {
    expect(open("  GO ").vm.cmdResults.map((e) => e.id)).toEqual([
      "g-flow",
      "g-today",
      "g-cal",
      "g-notes",
      "g-memory",
      "g-com",
      "g-plan",
      "g-cos",
      "g-ag",
    ]);
    expect(open("acme").vm.cmdResults.map((e) => [e.id, e.label, e.hint])).toEqual([
      ["f-acme", "Switch to Acme", "Fractional CTO"],
      ["a-cal-acme", "Configure Calendar agent · Acme", "Skills, MCP servers, schedule"],
    ]);
    expect(open("coordinator").vm.cmdResults.map((e) => e.label)).toEqual(["Configure Quenby"]);
  });

  it("runs entries", async () => {
    const { vm, act } = open("");
    vm.cmdResults[0]!.run();
    expect(act.setUi.mock.calls).toEqual([[{ cmdOpen: false, cmdQuery: "" }], [{ focus: "acme" }]]);
    const agent = open("configure calendar");
    agent.vm.cmdResults[0]!.run();
    expect(agent.act.setUi).toHaveBeenCalledWith({ view: "agent", cmdOpen: false, cmdQuery: "", agentId: "cal-acme" });
    const check = open("calendar check");
    check.vm.cmdResults[0]!.run();
    await Promise.resolve();
    expect(check.act.request).toHaveBeenCalledWith({ service: "Calendar", reason: "you started a check" });
    const ask = open("next");
    expect(ask.vm.cmdResults.map((e) => e.label)).toEqual(["What’s next?"]);
    ask.vm.cmdResults[0]!.run();
    expect(ask.act.setUi).toHaveBeenCalledWith({ cmdOpen: false, cmdQuery: "", quenbyOpen: true });
    expect(ask.act.sendToQuenby).toHaveBeenCalledWith("What’s next?");
  });

  it("offers only to ask when nothing matches", () => {
    const { vm, act } = open("  Move my 3pm ");
    expect(vm.cmdResults.map((e) => [e.kind, e.label, e.hint])).toEqual([["Quenby", "Ask Quenby: “Move my 3pm”", "Ask Quenby"]]);
    vm.cmdResults[0]!.run();
    expect(act.sendToQuenby).toHaveBeenCalledWith("Move my 3pm");
  });
});

describe("page heads", () => {
  it.each([
    ["flow", {}, null],
    ["plan", {}, null],
    ["calendar", {}, ["Week of Sep 14", "Every calendar, one week."]],
    ["setup", {}, ["Setup", "Bring every calendar together."]],
    ["today", {}, ["Wednesday, September 16 · 09:30 · New York", "Two companies. One day, already arranged."]],
    ["today", { focus: "acme" }, ["Wednesday, September 16 · 09:30 · New York", "Just Acme, for now."]],
  ])("%s %j", (view, ui, head) => {
    const { vm } = build(ws({ companies, proposals: [{ id: "p", status: "open" }] }), { view, ...ui });
    expect(vm.showHead).toBe(head !== null);
    expect(vm.head ? [vm.head.eyebrow, vm.head.title] : null).toEqual(head);
  });

  it("counts companies in words up to ten and in digits above", () => {
    const many = (n: number) => ws({ companies: Array.from({ length: n }, (_, i) => ({ id: `c${i}` })) });
    expect(build(many(10), { view: "today" }).vm.head?.title).toBe("Ten companies. One day, already arranged.");
    expect(build(many(11), { view: "today" }).vm.head?.title).toBe("11 companies. One day, already arranged.");
    expect(build(many(1), { view: "today" }).vm.head?.title).toBe("One company. One day, already arranged.");
    expect(build(ws({ proposals: [{ id: "p", status: "open" }] }), { view: "today" }).vm.head?.title).toBe(
      "Your day, once your calendars are in.",
    );
    const line = (k: number) =>
      build(ws({ companies, proposals: Array.from({ length: k }, (_, i) => ({ id: `p${i}`, status: "open" })) }), { view: "today" }).vm.head
        ?.line;
    expect([line(0), line(1), line(2)]).toEqual([
      "Planned from your calendars, commitments and notes. Nothing is waiting for you.",
      "Planned from your calendars, commitments and notes. 1 change is waiting for your OK.",
      "Planned from your calendars, commitments and notes. 2 changes are waiting for your OK.",
    ]);
  });
});

describe("the appearance switch", () => {
  it("stores the picked mode, remembering where God's eye came from", () => {
    const { vm, act } = build(ws({ settings: { appearance: { mode: "dark" } } }));
    expect(vm.modeSwitch.map((o) => [o.title, o.active])).toEqual([
      ["Light mode", false],
      ["Dark mode", true],
      ["God's eye mode", false],
    ]);
    vm.modeSwitch[1]!.onPick();
    vm.modeSwitch[2]!.onPick();
    vm.modeSwitch[0]!.onPick();
    expect(act.setSetting.mock.calls).toEqual([
      ["appearance", { mode: "god", back: "dark" }],
      ["appearance", { mode: "light" }],
    ]);
  });
});
