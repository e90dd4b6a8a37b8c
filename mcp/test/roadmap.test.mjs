import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { connect, makeWorkspace, openHost, readFile } from "./support/workspace.mjs";
import { fixture } from "./support/fixture.mjs";

const task = (title, pts) => ({ title, deliverable: `${title} is reviewed`, pts, art: ["doc"] });
const dimension = (name, tasks) => ({ name, goal: `${name} done`, milestone: { title: `${name} milestone` }, tasks });

describe("programs", () => {
  let ws;
  let roadmap;
  before(async () => {
    const snapshot = fixture();
    delete snapshot.roadmaps[0].lang;
    ws = await makeWorkspace(snapshot);
    roadmap = await connect(ws.db, { agentId: "roadmap" });
  });
  after(async () => {
    await roadmap.close();
    ws.cleanup();
  });

  const decide = async (id, approve) => {
    const host = openHost(ws.home);
    const reply = await host.call("decide_proposal", { id, approve });
    await host.close();
    assert.equal(reply.ok, true, reply.error);
  };
  const stored = () => {
    const file = readFile(ws.db);
    const doc = file.docs("roadmaps").find((r) => r.id === "rm-acme");
    file.close();
    return doc;
  };

  test("nothing is proposed until the chief of staff records the user's language", async () => {
    const { programs } = await roadmap.call("get_roadmap_context");
    assert.equal(programs[0].planLanguage, null);
    assert.deepEqual(programs[0].documents[0].lines, [{ n: 1, text: "Launch in January." }]);
    const dims = [
      dimension("Product", [task("Pricing", 3)]),
      dimension("Sales", [task("Deck", 2)]),
      dimension("Ops", [task("Runbook", 1)]),
    ];
    assert.match(
      (await roadmap.call("propose_roadmap", { roadmapId: "rm-acme", summary: "s", rationale: [], outcome: "o", dimensions: dims })).error,
      /no plan language/,
    );
    assert.match((await roadmap.call("set_plan_language", { roadmapId: "rm-acme", lang: "en" })).error, /Only the chief of staff/);
    const chief = await connect(ws.db);
    try {
      assert.deepEqual(await chief.call("set_plan_language", { roadmapId: "rm-acme", lang: "en" }), {
        roadmapId: "rm-acme",
        planLanguage: "en",
      });
    } finally {
      await chief.close();
    }
    assert.equal(stored().lang, "en");
    assert.equal(stored().name, "Acme launch program");
  });

  test("an approved draft becomes the plan through the app's decision", async () => {
    const dims = [
      dimension("Product", [task("Pricing", 3), task("Checkout", 5)]),
      dimension("Sales", [task("Deck", 2)]),
      dimension("Ops", [task("Runbook", 1)]),
    ];
    const filed = await roadmap.call("propose_roadmap", {
      roadmapId: "rm-acme",
      summary: "Three rows.",
      rationale: ["Goals, line 1"],
      outcome: "Launch",
      dimensions: dims,
    });
    assert.equal(filed.version, 2);
    assert.equal(filed.overCapacity, false);
    assert.match(
      (await roadmap.call("propose_roadmap", { roadmapId: "rm-acme", summary: "s", rationale: [], outcome: "o", dimensions: dims })).error,
      /still waits/,
    );
    const draft = stored().draft;
    assert.equal(draft.proposalId, filed.proposalId);
    assert.deepEqual(
      draft.dimensions.map((d) => [d.id, d.color, d.milestone.sprint]),
      [
        ["D1", "#3d8f7c", "S6"],
        ["D2", "#306950", "S6"],
        ["D3", "#c0903a", "S6"],
      ],
    );
    assert.deepEqual(
      draft.tasks.map((t) => [t.id, t.dim, t.status, t.sprint]),
      [
        ["T-02", "D1", "planned", null],
        ["T-03", "D1", "planned", null],
        ["T-04", "D2", "planned", null],
        ["T-05", "D3", "planned", null],
      ],
    );

    await decide(filed.proposalId, true);
    const plan = stored();
    assert.equal(plan.draft, null);
    assert.equal(plan.version, 2);
    assert.equal(plan.outcome, "Launch");
    assert.deepEqual(
      plan.tasks.map((t) => t.id),
      ["T-01", "T-02", "T-03", "T-04", "T-05"],
    );
  });

  test("proposed tasks, break-downs and risks", async () => {
    const { added } = await roadmap.call("propose_tasks", {
      roadmapId: "rm-acme",
      dimensionId: "D2",
      tasks: [task("Demo", 2), { ...task("Pitch", 3), owner: "Ana" }],
    });
    assert.deepEqual(
      added.map((t) => [t.id, t.owner]),
      [
        ["T-06", null],
        ["T-07", "pe-ana"],
      ],
    );
    assert.match(
      (await roadmap.call("propose_tasks", { roadmapId: "rm-acme", dimensionId: "D2", tasks: [task("More", 1)] })).error,
      /already has proposed tasks/,
    );
    assert.match(
      (await roadmap.call("propose_breakdown", { roadmapId: "rm-acme", taskId: "T-01", tasks: [task("A", 2), task("B", 2)] })).error,
      /more than T-01's 3/,
    );
    const split = await roadmap.call("propose_breakdown", { roadmapId: "rm-acme", taskId: "T-01", tasks: [task("A", 2), task("B", 1)] });
    assert.deepEqual(
      split.added.map((t) => [t.id, t.replaces, t.dim]),
      [
        ["T-08", "T-01", "d1"],
        ["T-09", "T-01", "d1"],
      ],
    );

    const { proposalId } = await roadmap.call("propose_risks", {
      roadmapId: "rm-acme",
      risks: [{ title: "Late pricing", impact: "high", source: "Goals, line 1", owner: "Ana" }],
    });
    await decide(proposalId, true);
    const file = readFile(ws.db);
    const risks = file.docs("risks");
    file.close();
    assert.equal(risks.length, 1);
    assert.deepEqual(
      [risks[0].title, risks[0].impact, risks[0].likelihood, risks[0].owner, risks[0].status],
      ["Late pricing", "high", "medium", "pe-ana", "open"],
    );
  });

  test("a stakeholder update is written as a draft", async () => {
    const { update } = await roadmap.call("draft_program_update", {
      roadmapId: "rm-acme",
      shipped: ["Pricing page", " "],
      next: ["Checkout"],
      risks: [],
      asks: ["Approve budget"],
    });
    assert.match(update.id, /^pu-[0-9a-z]{7}$/);
    assert.deepEqual(update.shipped, ["Pricing page"]);
    assert.equal(update.status, "draft");
    assert.match(update.period, /^Week of [A-Z][a-z]{2} \d+$/);
  });

  test("a company's agent sees only its company's programs", async () => {
    const globex = await connect(ws.db, { agentId: "cal-globex", companyId: "globex" });
    try {
      assert.deepEqual((await globex.call("get_roadmap_context")).programs, []);
      assert.match(
        (await globex.call("draft_program_update", { roadmapId: "rm-acme", shipped: [], next: [], risks: [], asks: [] })).error,
        /no program rm-acme/,
      );
    } finally {
      await globex.close();
    }
  });
});
