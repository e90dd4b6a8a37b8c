import { DateTime } from "luxon";
import { describe, expect, it, vi } from "vitest";
import { darkenWorkspaceColours } from "../../src/model/core/colours";
import { modelFrame } from "../../src/model/core/frame";
import { syncRow } from "../../src/model/plans/plan";
import { buildPlanSection, type PlanActions } from "../../src/model/plans/plan-section";
import { fileTitle, languageChoices, personLoad } from "../../src/model/plans/program-team";
import { createProgramWriter } from "../../src/model/plans/program-writer";
import type { RoadmapDoc, WorkspaceState } from "../../src/model/core/records";
import { ws } from "../fixtures/workspace";

const ZONE = "America/New_York";
const NOW = DateTime.fromISO("2026-01-07T10:00", { zone: ZONE }).toMillis();
const program = (fields: Partial<RoadmapDoc> = {}): RoadmapDoc => ({
  id: "rm-a",
  co: "acme",
  name: "Alpha",
  start: "2026-01-05",
  weeks: 2,
  count: 4,
  capacity: 12,
  dimensions: [{ id: "D1", name: "One", milestone: { sprint: "S2" } }],
  tasks: [{ id: "T-01", dim: "D1", title: "First", pts: 3, sprint: null, status: "planned" }],
  ...fields,
});

function section(workspace: WorkspaceState, ui: Record<string, unknown> = {}, shown?: WorkspaceState) {
  let latest = workspace;
  const puts: RoadmapDoc[] = [];
  const actions = {
    setUi: vi.fn(),
    toast: vi.fn(),
    request: vi.fn(async (_fields: { reason: string }) => null as unknown),
    put: vi.fn(async (_c: string, doc: unknown) => void puts.push(doc as RoadmapDoc)),
    patch: vi.fn(async (_c: string, _id: string, _patch: Record<string, unknown>) => undefined),
    remove: vi.fn(async () => undefined),
    decide: vi.fn(async () => undefined),
  } satisfies PlanActions;
  const withZone = { ...workspace, settings: { profile: { timeZone: ZONE } } };
  const frame = modelFrame(withZone, {}, { nowMs: NOW, systemZone: "UTC" });
  const memo = {};
  // A new `latest` function on every build, as the page makes one per render.
  const build = () =>
    buildPlanSection({
      workspace: shown ?? latest,
      ui: { view: "plan", ...ui },
      frame,
      actions,
      latest: () => latest,
      bases: [],
      dark: false,
      memo,
      clock: () => NOW,
    }).plan;
  return { plan: build(), build, actions, puts, reload: (next: WorkspaceState) => (latest = next) };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe("the Plan section", () => {
  it("shows the placeholder on an empty workspace and refuses every edit", async () => {
    const { plan, actions } = section(ws());
    expect([plan.program.id, plan.program.name, plan.planReal]).toEqual(["__none", "No program yet", false]);
    void plan.addDimension("Data");
    plan.onAddSprint();
    plan.onGenerate();
    expect(await plan.addTask({ dim: "D1", sprint: null, title: "x", deliverable: "", pts: 3, art: [] })).toBe(false);
    await settle();
    expect(actions.put).not.toHaveBeenCalled();
    expect(actions.request).not.toHaveBeenCalled();
    expect(actions.toast.mock.calls.every(([t]) => t === "Create a program first.")).toBe(true);
  });

  it("refuses the team and risk edits on the placeholder, even with a Roadmap agent and people", async () => {
    const { plan, actions } = section(ws({ agents: [{ id: "roadmap", service: "Roadmap" }], people: [{ id: "pe-1", name: "Ana" }] }));
    expect(plan.planReal).toBe(false);
    const refused: [string, () => unknown][] = [
      ["add someone", () => plan.addPerson({ name: "Bo", role: "Lead", capacity: "8" })],
      ["edit someone", () => plan.editPerson("pe-1", { name: "Ana", role: "", capacity: "8" }, { name: "Ana B", role: "", capacity: "8" })],
      ["remove someone", () => plan.removePerson("pe-1")],
      ["ask for risks", () => plan.askRisks()],
      ["log a risk", () => plan.logRisk({ title: "x", mitigation: "", impact: "high", likelihood: "medium", owner: "" })],
    ];
    for (const [what, run] of refused) {
      actions.toast.mockClear();
      await run();
      await settle();
      expect([what, actions.toast.mock.calls]).toEqual([what, [["Create a program first."]]]);
    }
    expect([actions.put.mock.calls, actions.patch.mock.calls, actions.remove.mock.calls, actions.request.mock.calls]).toEqual([
      [],
      [],
      [],
      [],
    ]);
  });

  it("builds each edit on the last write until a reload shows it, so two edits in a row keep both", async () => {
    const { plan, build, puts } = section(ws({ roadmaps: [program()] }));
    plan.onNext("T-01");
    await settle();
    build().onCapUp();
    await settle();
    expect(puts.map((p) => [p.tasks?.[0]?.sprint, p.capacity])).toEqual([
      ["S1", 12],
      ["S1", 14],
    ]);
  });

  it("edits the program as the newest reload holds it, keeping a tool-server write", async () => {
    const s = section(ws({ roadmaps: [program()] }));
    const fromToolServer = program({ tasks: [...program().tasks!, { id: "T-02", dim: "D1", title: "Proposed", status: "proposed" }] });
    s.reload(ws({ roadmaps: [fromToolServer] }));
    s.plan.onNext("T-01");
    await settle();
    expect(s.puts[0]?.tasks?.map((t) => `${t.id}:${t.sprint ?? "-"}`)).toEqual(["T-01:S1", "T-02:-"]);
  });

  it("marks Risks in the warning colour for an open high-impact risk and counts the team", () => {
    const { plan } = section(
      ws({
        roadmaps: [program()],
        risks: [
          { id: "rk-1", roadmapId: "rm-a", impact: "high", status: "open" },
          { id: "rk-2", roadmapId: "rm-a", impact: "high", status: "closed" },
        ],
        people: [{ id: "pe-1", co: "acme" }, { id: "pe-2" }, { id: "pe-3", co: "other" }],
        program_updates: [{ id: "pu-1", roadmapId: "rm-a", status: "draft" }],
      }),
    );
    const marks = Object.fromEntries(plan.tabs.filter((t) => t.mark).map((t) => [t.id, [t.mark, t.warn]]));
    expect(marks).toEqual({ team: ["2", false], risks: ["1", true], updates: ["draft", false] });
  });

  it("refuses a draft without its approval card and decides one that has it", async () => {
    const none = section(ws({ roadmaps: [program({ draft: { version: 2 } })] }), { planTab: "context" });
    none.plan.approveDraft(true);
    expect(none.actions.decide).not.toHaveBeenCalled();
    expect(none.actions.toast).toHaveBeenCalledWith("That draft has no approval card; run the Roadmap agent again.");
    const card = section(ws({ roadmaps: [program({ draft: { version: 2, proposalId: "pr-1", tasks: [{ pts: 3 }, { pts: 5 }] } })] }));
    expect(card.plan.draft?.figures).toBe("0 dimensions · 2 tasks · 8 points");
    card.plan.approveDraft(true);
    await settle();
    expect(card.actions.decide).toHaveBeenCalledWith("pr-1", true);
    expect(card.actions.toast).toHaveBeenCalledWith("Roadmap v2 is live. Place the tasks into sprints in Planning.");
  });

  it("asks the Roadmap agent to break a task down only when one exists", async () => {
    const without = section(ws({ roadmaps: [program()] }));
    without.plan.rowActions("T-01")!.onBreakDown();
    expect(without.actions.toast).toHaveBeenCalledWith("There is no Roadmap agent to break it down. Create one in Agents.");
    const withAgent = section(ws({ roadmaps: [program()], agents: [{ id: "roadmap", service: "Roadmap" }] }));
    withAgent.plan.rowActions("T-01")!.onBreakDown();
    await settle();
    expect(withAgent.actions.request).toHaveBeenCalledWith({
      agentId: "roadmap",
      reason: "break down T-01 “First” in Alpha into smaller tasks",
    });
  });
});

describe("writes from the shown copy", () => {
  it("stores plain hex colours when the screen shows the dark pairs", async () => {
    const stored = ws({ roadmaps: [program({ dimensions: [{ id: "D1", name: "One", color: "#3d8f7c" }] })] });
    const s = section(stored, {}, darkenWorkspaceColours(stored));
    expect(s.plan.core.dims[0]!.color).toMatch(/^light-dark\(/);
    await s.plan.addDimension("Two");
    expect(s.puts[0]?.dimensions?.map((d) => d.color)).toEqual(["#3d8f7c", "#306950"]);
  });

  it("stores a context document before asking the Roadmap agent, and a language before the draft", async () => {
    const s = section(ws({ roadmaps: [program()], agents: [{ id: "roadmap", service: "Roadmap" }] }), { planTab: "context" });
    const order: string[] = [];
    s.actions.put.mockImplementation(async (c: string) => void order.push(`put ${c}`));
    s.actions.patch.mockImplementation(async (c: string) => void order.push(`patch ${c}`));
    s.actions.request.mockImplementation(async (r: { reason: string }) => void order.push(`request ${r.reason}`));
    expect(await s.plan.addContext({ title: "", kind: "constraints", text: "  Budget is fixed.\nTwo engineers. " })).toBe(true);
    await settle();
    expect(s.actions.put.mock.calls[0]![1]).toMatchObject({
      roadmapId: "rm-a",
      co: "acme",
      title: "Constraints",
      kind: "constraints",
      text: "Budget is fixed.\nTwo engineers.",
      lines: 2,
      source: "uploaded",
    });
    expect(s.actions.toast).toHaveBeenCalledWith(
      "“Constraints” added. The Roadmap agent is reading it; its draft plan comes back for your approval.",
    );
    s.reload(
      ws({
        roadmaps: [program()],
        agents: [{ id: "roadmap", service: "Roadmap" }],
        program_docs: [{ id: "pd-1", roadmapId: "rm-a", text: "x" }],
      }),
    );
    await s.plan.chooseLanguage("es");
    await settle();
    expect(order).toEqual([
      "put program_docs",
      "request new context for Alpha: Constraints",
      "patch roadmaps",
      "request draft a plan for Alpha",
    ]);
    expect(await s.plan.addContext({ title: "x", kind: "goals", text: " " })).toBe(false);
    expect(s.actions.toast).toHaveBeenLastCalledWith("Paste the document or choose a file first.");
  });

  it("drafts after the language only when the program had none; a change of language only patches it", async () => {
    const agents = [{ id: "roadmap", service: "Roadmap" }];
    const docs = [{ id: "pd-1", roadmapId: "rm-a", text: "x" }];
    for (const [had, requests] of [
      [undefined, ["draft a plan for Alpha"]],
      ["en", []],
    ] as const) {
      const s = section(ws({ roadmaps: [program({ lang: had })], agents, program_docs: docs }), { planTab: "context" });
      await s.plan.chooseLanguage("es");
      await settle();
      expect(s.actions.patch).toHaveBeenCalledWith("roadmaps", "rm-a", { lang: "es" });
      expect(s.actions.toast.mock.calls[0]).toEqual(["Alpha will be planned in Spanish. You can change it in Context."]);
      expect([had, s.actions.request.mock.calls.map(([r]) => r.reason)]).toEqual([had, requests]);
    }
  });
});

describe("program context and team", () => {
  it("reports a person's load over their room across the sprints, without done or proposed tasks", () => {
    const p = program({
      tasks: [
        { id: "T-01", pts: 8, owner: "pe-1", status: "planned" },
        { id: "T-02", pts: 8, owner: "pe-1", status: "active" },
        { id: "T-03", pts: 8, owner: "pe-1", status: "risk" },
        { id: "T-04", pts: 8, owner: "pe-1", status: "planned" },
        { id: "T-05", pts: 8, owner: "pe-1", status: "planned" },
        { id: "T-06", pts: 8, owner: "pe-1", status: "done" },
        { id: "T-07", pts: 8, owner: "pe-1", status: "proposed" },
      ],
    });
    expect(personLoad({ id: "pe-1", capacity: 8 }, p)).toMatchObject({ points: 40, room: 32, pct: 100, over: true });
    expect(personLoad({ id: "pe-1", capacity: 0 }, p).capacity).toBe(8);
    const { plan } = section(ws({ roadmaps: [p], people: [{ id: "pe-1", name: "Ana María", capacity: 8 }] }), { planTab: "team" });
    expect(plan.teamRows[0]?.overText).toBe("8 points more than Ana can take across 4 sprints — move something, or raise their capacity.");
    expect(plan.unowned).toEqual([]);
  });

  it.each([
    ["q4_goals-draft.docx", "q4 goals draft"],
    ["Board brief.md", "Board brief"],
  ])("titles %s as %s", (name, title) => expect(fileTitle(name)).toBe(title));

  it("offers the detected language first", () => {
    expect(languageChoices("es")).toEqual([
      { code: "es", like: true },
      { code: "en", like: false },
    ]);
    expect(languageChoices(null)).toEqual([
      { code: "en", like: false },
      { code: "es", like: false },
    ]);
  });

  it("reads a sync row from its link and the Roadmap agent's servers", () => {
    const agent = { id: "roadmap", service: "Roadmap", config: { mcps: ["Jira Cloud"] } };
    expect(syncRow(program(), "jira", agent, [])).toMatchObject({ text: "ready to sync", button: "Connect" });
    expect(syncRow(program(), "linear", agent, [])).toMatchObject({ text: "connect via MCP" });
    expect(syncRow(program({ sync: { jira: { on: true, key: "RM-A", last: "09:30", pending: 2 } } }), "jira", agent, [])).toMatchObject({
      text: "RM-A · 2 pending · last 09:30",
      button: "Sync now",
    });
  });
});

describe("createProgramWriter", () => {
  it("drops its own copy once a reload shows the write, and after a failed write", async () => {
    let stored = ws({ roadmaps: [program()] });
    const put = vi.fn(async (doc: RoadmapDoc) => void (stored = ws({ roadmaps: [JSON.parse(JSON.stringify(doc))] })));
    const w = createProgramWriter({ latest: () => stored, put, toast: () => {} });
    await w.edit("rm-a", (p) => ({ program: { ...p, capacity: 20 }, toast: "" }));
    expect(w.current("rm-a")).toBe(stored.roadmaps[0]);
    put.mockRejectedValueOnce(new Error("no"));
    await w.edit("rm-a", (p) => ({ program: { ...p, capacity: 30 }, toast: "" }));
    expect(w.current("rm-a")?.capacity).toBe(20);
  });

  it("keeps building on its writes while reloads lag behind them, and yields to anyone else's write", async () => {
    const first = ws({ roadmaps: [program()] });
    let stored = first;
    const w = createProgramWriter({ latest: () => stored, put: async () => undefined, toast: () => {} });
    await w.edit("rm-a", (p) => ({ program: { ...p, capacity: 20 }, toast: "" }));
    await w.edit("rm-a", (p) => ({ program: { ...p, count: 6 }, toast: "" }));
    // a reload that shows the first write but not yet the second
    stored = ws({ roadmaps: [{ ...program(), capacity: 20 }] });
    expect([w.current("rm-a")?.capacity, w.current("rm-a")?.count]).toEqual([20, 6]);
    // the tool server wrote a draft after both
    stored = ws({ roadmaps: [{ ...program(), capacity: 20, count: 6, draft: { proposalId: "pr-1" } }] });
    expect(w.current("rm-a")?.draft).toEqual({ proposalId: "pr-1" });
  });
});

describe("the Plan section over one memo", () => {
  it("follows each reload in what it shows, whichever collection changed", () => {
    const frame = modelFrame(ws(), {}, { nowMs: NOW, systemZone: "UTC" });
    const actions = { setUi: vi.fn(), toast: vi.fn(), request: vi.fn(async () => null) } satisfies PlanActions;
    const memo = {};
    const build = (workspace: WorkspaceState, planId = "rm-a") =>
      buildPlanSection({
        workspace,
        ui: { view: "plan", planId },
        frame,
        actions,
        latest: () => workspace,
        bases: [],
        dark: false,
        memo,
        clock: () => NOW,
      }).plan;
    const roadmaps = [program(), program({ id: "rm-b", name: "Beta" })];
    const first = ws({ companies: [{ id: "acme", name: "Acme" }], roadmaps });
    const picks = (plan: ReturnType<typeof build>) => plan.picks.map((p) => [p.id, p.company, p.active]);
    expect(picks(build(first))).toEqual([
      ["rm-a", "Acme", true],
      ["rm-b", "Acme", false],
    ]);
    expect(build(first).picks).toBe(build(first).picks);

    const renamed = { ...first, companies: [{ id: "acme", name: "Acme", short: "AC", color: "#123456" }] } as WorkspaceState;
    const plan = build(renamed);
    expect(picks(plan)).toEqual([
      ["rm-a", "AC", true],
      ["rm-b", "AC", false],
    ]);
    expect([plan.company, plan.companies]).toEqual([{ name: "Acme", color: "#123456" }, [{ id: "acme", label: "Acme" }]]);
    expect(picks(build(renamed, "rm-b"))).toEqual([
      ["rm-a", "AC", false],
      ["rm-b", "AC", true],
    ]);

    const risky = {
      ...renamed,
      risks: [{ id: "rk-1", roadmapId: "rm-b", title: "Late", impact: "high", status: "open" }],
    } as WorkspaceState;
    expect(build(risky, "rm-b").counters.riskCount).toBe(1);
    const staffed = {
      ...risky,
      people: [{ id: "pe-1", name: "Ana", co: "acme" }],
      agents: [{ id: "roadmap", service: "Roadmap" }],
    } as WorkspaceState;
    const withTeam = build(staffed, "rm-b");
    expect([withTeam.counters.teamCount, withTeam.team.map((p) => p.id), withTeam.hasRoadmapAgent]).toEqual([1, ["pe-1"], true]);
  });
});
