import { describe, expect, it, vi } from "vitest";
import { buildCompaniesScreen, lastTouchedLabel, type CompaniesMemo } from "../../src/model/companies/companies";
import { bareQuote } from "../../src/model/companies/project";
import { modelFrame } from "../../src/model/core/frame";
import { buildProjectScreen, initials } from "../../src/model/companies/project";
import type { WorkspaceState } from "../../src/model/core/records";

const ZONE = "America/New_York";

function actions() {
  return {
    setUi: vi.fn(),
    toast: vi.fn(),
    put: vi.fn(async () => null),
    patch: vi.fn(async () => undefined),
    request: vi.fn(async () => null),
    offerUndo: vi.fn(),
    sendToQuenby: vi.fn(async () => null),
  };
}

// Wednesday 16 September 2026, 11:00 in New York.
const NOW = Date.parse("2026-09-16T15:00:00Z");

function workspace(): WorkspaceState {
  return {
    companies: [
      {
        id: "tv",
        name: "Tolvane Labs",
        short: "Tolvane",
        role: "Fractional CTO",
        color: "#3d8f7c",
        tint: "#e9f3ef",
        mid: "#d5e8e0",
        deep: "#2a6657",
      },
      { id: "du", name: "Dunsey", role: "Advisor", color: "light-dark(#c0903a, #d8ad63)" },
    ],
    projects: [
      { id: "mig", co: "tv", name: "Platform migration", people: ["ana maría lópez", "O'Neil, Bo", "Zed"], decisions: ["Queue first."] },
      { id: "site", co: "du", name: "Site", last: "yesterday", since: "the brief moved" },
    ],
    events: [
      // Monday 09:00-10:30, today 08:00-08:45 and 14:00-15:00, Friday 10:00; Busy, declined, a copy and an all-day offsite are left out
      {
        id: "m1",
        co: "tv",
        kind: "meeting",
        title: "Kickoff",
        start: "2026-09-14T09:00:00-04:00",
        end: "2026-09-14T10:30:00-04:00",
        project: "mig",
      },
      {
        id: "m2",
        co: "tv",
        kind: "meeting",
        title: "Stand-up",
        start: "2026-09-16T08:00:00-04:00",
        end: "2026-09-16T08:45:00-04:00",
        project: "mig",
      },
      {
        id: "m3",
        co: "tv",
        kind: "meeting",
        title: "Review",
        start: "2026-09-16T14:00:00-04:00",
        end: "2026-09-16T15:00:00-04:00",
        project: "mig",
      },
      {
        id: "m4",
        co: "tv",
        kind: "meeting",
        title: "Demo",
        start: "2026-09-18T10:00:00-04:00",
        end: "2026-09-18T11:00:00-04:00",
        project: "mig",
      },
      { id: "m5", co: "tv", kind: "meeting", title: "Busy", start: "2026-09-15T10:00:00-04:00", end: "2026-09-15T11:00:00-04:00" },
      {
        id: "m6",
        co: "tv",
        kind: "meeting",
        title: "Skip",
        response: "declined",
        start: "2026-09-15T12:00:00-04:00",
        end: "2026-09-15T13:00:00-04:00",
      },
      {
        id: "m7",
        co: "tv",
        kind: "meeting",
        title: "Copy",
        tag: "zdx:x",
        start: "2026-09-15T12:00:00-04:00",
        end: "2026-09-15T13:00:00-04:00",
      },
      {
        id: "m9",
        co: "tv",
        kind: "meeting",
        title: "Offsite",
        allDay: true,
        start: "2026-09-16T00:00:00-04:00",
        end: "2026-09-17T00:00:00-04:00",
        project: "mig",
      },
      {
        id: "m8",
        co: "tv",
        kind: "meeting",
        title: "Next week",
        start: "2026-09-21T09:00:00-04:00",
        end: "2026-09-21T10:00:00-04:00",
        project: "mig",
      },
    ],
    commitments: [
      { id: "c1", co: "tv", project: "mig", status: "candidate", text: "Send the plan", evidence: "I'll send the plan", due: "Fri" },
      { id: "c2", co: "tv", project: "mig", status: "candidate", snoozedUntil: "2026-09-20" },
      { id: "c3", co: "tv", project: "mig", status: "confirmed" },
      { id: "c4", co: "tv", status: "waiting" },
      { id: "c5", co: "tv", project: "mig", status: "dismissed" },
      { id: "c6", co: "tv", status: "completed" },
    ],
    notes: [
      { id: "n1", projectId: "mig", co: "tv", title: "Kickoff notes", date: "2026-09-14", lines: 12, sort: 1 },
      { id: "n2", projectId: "mig", co: "tv", title: "Older", date: "2026-09-02", lines: 3, sort: 2 },
    ],
    settings: { profile: { timeZone: ZONE } },
    running: [],
  } as unknown as WorkspaceState;
}

const frameAt = (ws: WorkspaceState, weekOffset = 0) => modelFrame(ws, { weekOffset }, { nowMs: NOW, systemZone: "UTC" });

describe("company cards", () => {
  it("count the shown week's meetings, time in rooms, open and waiting, and today", () => {
    const ws = workspace();
    const model = buildCompaniesScreen({ workspace: ws, ui: {}, frame: frameAt(ws), actions: actions(), nowMs: NOW });
    const [tv, du] = model.cards;
    expect(tv).toMatchObject({ meetings: 4, inRooms: "4h 15m", counts: "2 open · 1 waiting", today: "2 today · first at 08:00" });
    expect(tv!.projects).toMatchObject([{ name: "Platform migration", line: "2 open · last touched Mon, Sep 14" }]);
    expect(du).toMatchObject({ meetings: 0, inRooms: "0m", counts: "0 open · 0 waiting", today: "Nothing today", short: "Dunsey" });
    expect(du!.projects[0]!.line).toBe("0 open · last touched yesterday");
    // the ring follows the stored colour, dark pairs included
    expect(tv!.swatches.filter((s) => s.current).map((s) => s.name)).toEqual(["Teal"]);
    expect(du!.swatches.filter((s) => s.current).map((s) => s.name)).toEqual(["Amber"]);
    const later = buildCompaniesScreen({ workspace: ws, ui: {}, frame: frameAt(ws, 1), actions: actions(), nowMs: NOW });
    expect(later.cards[0]!.meetings).toBe(1);
  });

  it.each([
    ["a snoozed confirmed one", { status: "confirmed", snoozedUntil: "2026-09-17" }, "2 open · 1 waiting", "2 open"],
    ["a snoozed waiting one", { status: "waiting", snoozedUntil: "2026-09-20" }, "2 open · 1 waiting", "2 open"],
    ["one snoozed until today", { status: "confirmed", snoozedUntil: "2026-09-16" }, "3 open · 1 waiting", "3 open"],
    ["a waiting one due back today", { status: "waiting", snoozedUntil: "2026-09-16" }, "2 open · 2 waiting", "2 open"],
  ])("count live commitments only: %s", (_name, fields, counts, projectOpen) => {
    const ws = workspace();
    ws.commitments = [...ws.commitments!, { id: "c9", co: "tv", project: "mig", ...fields }];
    const [tv] = buildCompaniesScreen({ workspace: ws, ui: {}, frame: frameAt(ws), actions: actions(), nowMs: NOW }).cards;
    expect(tv!.counts).toBe(counts);
    expect(tv!.projects[0]!.line).toBe(`${projectOpen} · last touched Mon, Sep 14`);
  });

  it("picking a swatch patches the four colours and toasts", async () => {
    const ws = workspace();
    const act = actions();
    const model = buildCompaniesScreen({ workspace: ws, ui: {}, frame: frameAt(ws), actions: act, nowMs: NOW });
    model.cards[0]!.swatches.find((s) => s.name === "Violet")!.onPick();
    await vi.waitFor(() => expect(act.toast).toHaveBeenCalled());
    expect(act.patch).toHaveBeenCalledWith("companies", "tv", { color: "#7a6bb5", tint: "#eeecf6", mid: "#dedaf0", deep: "#55488a" });
    expect(act.toast).toHaveBeenCalledWith("Tolvane is now violet — the whole interface follows when you switch into it.");
  });

  it("focus toggles and a new project opens on its overview", async () => {
    const ws = workspace();
    const act = actions();
    const focused = buildCompaniesScreen({
      workspace: ws,
      ui: { focus: "tv" },
      frame: frameAt(ws),
      actions: act,
      nowMs: NOW,
      random: () => 0,
    });
    expect(focused.cards.map((c) => c.focusLabel)).toEqual(["Focused", "Focus"]);
    focused.cards[0]!.onFocus();
    expect(act.setUi).toHaveBeenLastCalledWith({ focus: null });
    expect(act.toast).toHaveBeenLastCalledWith("Showing all companies");
    focused.cards[1]!.onFocus();
    expect(act.setUi).toHaveBeenLastCalledWith({ focus: "du" });
    expect(act.toast).toHaveBeenLastCalledWith("Focused on Dunsey");
    expect(await focused.cards[1]!.addProject("   ")).toBe(false);
    expect(await focused.cards[1]!.addProject("  Pricing  ")).toBe(true);
    expect(act.put).toHaveBeenCalledWith("projects", {
      id: "prj-0000000",
      co: "du",
      name: "Pricing",
      kind: "Project",
      people: [],
      decisions: [],
      sort: NOW,
    });
    expect(act.setUi).toHaveBeenLastCalledWith({ view: "project", projectId: "prj-0000000", projectTab: "overview" });
  });

  it("cards kept over a redraw write with the newest clock and actions", async () => {
    const ws = workspace();
    const memo: CompaniesMemo = {};
    const first = buildCompaniesScreen({
      workspace: ws,
      ui: {},
      frame: frameAt(ws),
      actions: actions(),
      nowMs: NOW,
      random: () => 0,
      memo,
    });
    const act = actions();
    const later = buildCompaniesScreen({
      workspace: ws,
      ui: {},
      frame: frameAt(ws),
      actions: act,
      nowMs: NOW + 60_000,
      random: () => 0,
      memo,
    });
    expect(later.cards).toBe(first.cards);
    expect(await first.cards[1]!.addProject("Pricing")).toBe(true);
    expect(act.put).toHaveBeenCalledWith("projects", expect.objectContaining({ co: "du", name: "Pricing", sort: NOW + 60_000 }));
  });

  const shown = (model: { cards: unknown[] }) => JSON.stringify(model.cards);
  it.each<[string, (ws: WorkspaceState) => WorkspaceState, Record<string, unknown>?]>([
    ["a project added", (ws) => ({ ...ws, projects: [...ws.projects!, { id: "new", co: "du", name: "Pricing" }] })],
    ["a commitment confirmed", (ws) => ({ ...ws, commitments: [...ws.commitments!, { id: "c9", co: "du", status: "confirmed" }] })],
    ["a newer note", (ws) => ({ ...ws, notes: [...ws.notes!, { id: "n3", projectId: "mig", co: "tv", date: "2026-09-15" }] })],
    [
      "a meeting today",
      (ws) => ({
        ...ws,
        events: [
          ...ws.events!,
          { id: "m9", co: "du", kind: "meeting", title: "Call", start: "2026-09-16T16:00:00-04:00", end: "2026-09-16T16:30:00-04:00" },
        ],
      }),
    ],
    ["a company renamed", (ws) => ({ ...ws, companies: [ws.companies![0]!, { ...ws.companies![1]!, name: "Dunsey & Co" }] })],
    ["the focus moved", (ws) => ws, { focus: "du" }],
  ])("remembered cards follow %s", (_name, change, ui = {}) => {
    const ws = workspace();
    const memo: CompaniesMemo = {};
    const first = buildCompaniesScreen({ workspace: ws, ui: {}, frame: frameAt(ws), actions: actions(), nowMs: NOW, memo });
    const next = change(ws);
    const kept = buildCompaniesScreen({ workspace: next, ui, frame: frameAt(next), actions: actions(), nowMs: NOW, memo });
    const fresh = buildCompaniesScreen({ workspace: next, ui, frame: frameAt(next), actions: actions(), nowMs: NOW });
    expect(shown(kept)).toBe(shown(fresh));
    expect(shown(kept)).not.toBe(shown(first));
  });

  it("an empty workspace shows the empty state", () => {
    const ws = { ...workspace(), companies: [] };
    expect(buildCompaniesScreen({ workspace: ws, ui: {}, frame: frameAt(ws), actions: actions(), nowMs: NOW }).empty).toBe(true);
  });
});

describe("the project screen", () => {
  it.each([
    ["ana maría lópez", "AM"],
    ["O'Neil, Bo", "OB"],
    ["Zed", "Z"],
    ["  ", ""],
    ["Émile 2 Zola", "ÉZ"],
  ])("initials of %j are %j", (name, expected) => {
    expect(initials(name)).toBe(expected);
  });

  it("switching in: last touched, since then, the next meeting from now, and the week's meetings", () => {
    const ws = workspace();
    const model = buildProjectScreen({
      workspace: ws,
      ui: { projectId: "mig" },
      frame: frameAt(ws),
      actions: { ...actions() },
      nowMs: NOW,
    });
    expect(model).toMatchObject({
      name: "Platform migration",
      companyName: "Tolvane Labs",
      roleLine: "Your role here: Fractional CTO",
      lastTouched: "Mon, Sep 14",
      sinceThen: "1 new candidate from your notes",
      next: "Review · today 14:00",
      focusLabel: "Focus on Tolvane",
    });
    expect(model.meetings.map((m) => `${m.day} ${m.time} ${m.title}`)).toEqual([
      "Mon, Sep 14 09:00 Kickoff",
      "Wed, Sep 16 08:00 Stand-up",
      "Wed, Sep 16 14:00 Review",
      "Fri, Sep 18 10:00 Demo",
    ]);
    expect(model.commitments.map((c) => c.id)).toEqual(["c1", "c2", "c3"]);
    expect(model.commitments[0]).toMatchObject({ evidence: "I'll send the plan", statusLabel: "needs your decision", dueLabel: "Due Fri" });
    expect(model.notes.map((n) => n.line)).toEqual(["Sep 14 · 12 lines · evidence-linked", "Sep 2 · 3 lines · evidence-linked"]);
    expect(model.people.map((p) => p.initials)).toEqual(["AM", "OB", "Z"]);

    const late = buildProjectScreen({
      workspace: ws,
      ui: { projectId: "mig" },
      frame: modelFrame(ws, {}, { nowMs: Date.parse("2026-09-18T16:00:00Z"), systemZone: "UTC" }),
      actions: actions(),
      nowMs: NOW,
    });
    expect(late.next).toBe("no meeting left this week");
    const tomorrow = buildProjectScreen({
      workspace: ws,
      ui: { projectId: "mig" },
      frame: modelFrame(ws, {}, { nowMs: Date.parse("2026-09-17T12:00:00Z"), systemZone: "UTC" }),
      actions: actions(),
      nowMs: NOW,
    });
    expect(tomorrow.next).toBe("Demo · Fri, Sep 18 10:00");
  });

  it("labels its commitments as the commitment cards do", () => {
    const ws = workspace();
    ws.commitments = [
      { id: "w1", project: "mig", status: "waiting", owner: "Ana", since: "Sep 9" },
      { id: "w2", project: "mig", status: "waiting" },
      { id: "d1", project: "mig", status: "confirmed", due: "Wed", dueDate: "2026-09-16" },
      { id: "d2", project: "mig", status: "completed", done: "Sep 15" },
    ];
    const model = buildProjectScreen({ workspace: ws, ui: { projectId: "mig" }, frame: frameAt(ws), actions: actions(), nowMs: NOW });
    expect(model.commitments.map((c) => [c.id, c.statusLabel, c.dueLabel])).toEqual([
      ["w1", "waiting on Ana", "Since Sep 9"],
      ["w2", "waiting on someone", ""],
      ["d1", "on your list", "Due today"],
      ["d2", "done", "Done Sep 15"],
    ]);
  });

  it("falls back to the first project, the stored fields and the chosen tab; none gives the placeholder", () => {
    const ws = workspace();
    const first = buildProjectScreen({
      workspace: ws,
      ui: { projectId: "gone", projectTab: "notes" },
      frame: frameAt(ws),
      actions: actions(),
      nowMs: NOW,
    });
    expect(first.id).toBe("mig");
    expect([first.showMeetings, first.showCommitments, first.showNotes, first.showDecisions]).toEqual([false, false, true, false]);
    const site = buildProjectScreen({ workspace: ws, ui: { projectId: "site" }, frame: frameAt(ws), actions: actions(), nowMs: NOW });
    expect(site).toMatchObject({ lastTouched: "yesterday", sinceThen: "the brief moved", people: [], decisions: [] });
    expect(lastTouchedLabel({ id: "x" }, [], ZONE)).toBe("not yet");
    const none = buildProjectScreen({ workspace: { ...ws, projects: [] }, ui: {}, frame: frameAt(ws), actions: actions(), nowMs: NOW });
    expect(none.hasProject).toBe(false);
  });

  it("pasting notes writes the note, then the run request, then toasts; empty notes are refused", async () => {
    // a Notes agent that can run, so the toast may say it reads the note
    const ws = {
      ...workspace(),
      ai_accounts: [{ id: "ai-1", provider: "claude", label: "Claude · Work", status: "connected" }],
      agents: [{ id: "notes", service: "Notes", base: "notes", accountId: "ai-1", status: "idle" }],
    };
    const act = actions();
    const model = buildProjectScreen({
      workspace: ws,
      ui: { projectId: "mig" },
      frame: frameAt(ws),
      actions: act,
      nowMs: NOW,
      random: () => 0,
    });
    expect(await model.addNote("x", "  \n")).toBe(false);
    expect(act.toast).toHaveBeenCalledWith("Paste the notes first.");
    const order: string[] = [];
    act.put.mockImplementation(async () => (order.push("put"), null));
    act.request.mockImplementation(async () => (order.push("request"), null));
    act.toast.mockImplementation(() => void order.push("toast"));
    expect(await model.addNote(" ", "Ana: send it\nBo: ok\n")).toBe(true);
    expect(order).toEqual(["put", "request", "toast"]);
    expect(act.put).toHaveBeenCalledWith("notes", {
      id: "note-0000000",
      projectId: "mig",
      co: "tv",
      title: "Notes · Sep 16",
      date: "2026-09-16",
      text: "Ana: send it\nBo: ok\n",
      lines: 2,
      analyzed: false,
      source: "pasted",
      sort: NOW,
    });
    expect(act.request).toHaveBeenCalledWith({ service: "Notes", reason: "new notes: Notes · Sep 16" });
    expect(act.toast).toHaveBeenLastCalledWith("“Notes · Sep 16” added. The Notes agent is reading it now.");
  });

  it("Analyze again marks the note unread and asks the Notes agent", async () => {
    const ws = workspace();
    const act = actions();
    const model = buildProjectScreen({ workspace: ws, ui: { projectId: "mig" }, frame: frameAt(ws), actions: act, nowMs: NOW });
    model.notes[0]!.onAnalyzeAgain();
    await vi.waitFor(() => expect(act.toast).toHaveBeenCalled());
    expect(act.patch).toHaveBeenCalledWith("notes", "n1", { analyzed: false });
    expect(act.request).toHaveBeenCalledWith({ service: "Notes", reason: "analyse “Kickoff notes” again" });
    expect(act.toast).toHaveBeenCalledWith("“Kickoff notes” queued for the Notes agent. New candidates land in Quenby.");
  });
});

describe("bareQuote", () => {
  it.each([
    ["“I will have it by Friday.”", "I will have it by Friday."],
    ['"Send it over"', "Send it over"],
    ["  plain words  ", "plain words"],
    ["it’s ours", "it’s ours"],
  ])("quotes %s once", (text, shown) => {
    expect(bareQuote(text)).toBe(shown);
  });
});
