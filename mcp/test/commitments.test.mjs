import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { connect, openHost, readFile, useWorkspace } from "./support/workspace.mjs";
import { fixture } from "./support/fixture.mjs";

describe("commitments and proposals", () => {
  const s = useWorkspace({ before, after }, fixture, {});

  test("add_commitment puts every item on the list in one call", async () => {
    const { added } = await s.agent.call("add_commitment", {
      items: [
        { text: "Send Ana the contract", kind: "Commitment", co: "acme", dueDate: "2026-12-18" },
        { text: "Bo sends the legal memo", kind: "Follow-up", owner: "Bo", co: "globex" },
      ],
    });
    assert.equal(added.length, 2);
    const file = readFile(s.ws.db);
    const [mine, owed] = added.map((c) => file.docs("commitments").find((d) => d.id === c.id));
    const raw = file.raw("commitments", mine.id);
    file.close();
    assert.match(mine.id, /^cm-[0-9a-z]{7}$/);
    assert.equal(mine.status, "confirmed");
    assert.equal(mine.due, "Dec 18");
    assert.equal(mine.dueDate, "2026-12-18");
    assert.equal(owed.status, "waiting");
    assert.equal(owed.kind, "Follow-up");
    assert.equal(owed.owner, "Bo");
    const now = new Date();
    assert.equal(owed.since, `${now.toLocaleString("en-US", { month: "short", timeZone: "UTC" })} ${now.getUTCDate()}`);
    assert.match(mine.createdAt, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{3})?[+-]\d{2}:\d{2}$/);
    assert.equal(typeof mine.sort, "number");
    // Stored as the app stores it: compact, keys in order.
    assert.equal(raw, JSON.stringify(Object.fromEntries(Object.entries(JSON.parse(raw)).sort(([a], [b]) => (a < b ? -1 : 1)))));
  });

  test("a refused item writes none of the call's items", async () => {
    const before = readFile(s.ws.db);
    const count = before.docs("commitments").length;
    before.close();
    const answer = await s.agent.call("add_commitment", {
      items: [
        { text: "Fine one", kind: "Commitment" },
        { text: "Owed", kind: "Follow-up" },
      ],
    });
    assert.match(answer.error, /needs the person who owes it/);
    const file = readFile(s.ws.db);
    assert.equal(file.docs("commitments").length, count);
    file.close();
  });

  test("the app applies the decisions filed by propose_commitment_changes", async () => {
    const { proposal } = await s.agent.call("propose_commitment_changes", {
      changes: [
        { id: "cm-g1", decision: "mine" },
        { id: "cm-a1", dueDate: "2026-12-20" },
      ],
    });
    assert.equal(proposal.action, "commitments-change");
    assert.equal(proposal.status, "open");
    assert.equal(proposal.agentId, "quenby");
    const host = openHost(s.ws.home);
    const reply = await host.call("decide_proposal", { id: proposal.id, approve: true });
    await host.close();
    assert.equal(reply.ok, true, reply.error);
    const file = readFile(s.ws.db);
    const g1 = file.docs("commitments").find((c) => c.id === "cm-g1");
    const a1 = file.docs("commitments").find((c) => c.id === "cm-a1");
    file.close();
    assert.equal(g1.status, "confirmed");
    assert.equal(g1.kind, "Commitment");
    assert.equal(g1.owner, null);
    assert.equal(a1.dueDate, "2026-12-20");
    assert.equal(a1.due, "Dec 20");
    assert.equal(a1.custom, "kept", "unknown keys survive");
  });

  test("an approved done leaves the commitment completed on the day of approval", async () => {
    const added = await s.agent.call("add_commitment", { items: [{ text: "Book the venue", kind: "Commitment", co: "acme" }] });
    const id = added.added[0].id;
    const { proposal } = await s.agent.call("propose_commitment_changes", { changes: [{ id, decision: "done" }] });
    const host = openHost(s.ws.home);
    const reply = await host.call("decide_proposal", { id: proposal.id, approve: true });
    await host.close();
    assert.equal(reply.ok, true, reply.error);
    const { commitments } = await s.agent.call("list_commitments", { status: "completed" });
    const done = commitments.find((c) => c.id === id);
    // The app stamps its own local day; the host runs in this zone.
    const timeZone = process.env.TZ ?? "UTC";
    const today = new Date().toLocaleDateString("en-CA", { timeZone });
    const label = new Date().toLocaleDateString("en-US", { month: "short", day: "numeric", timeZone });
    assert.deepEqual([done.status, done.doneDate, done.done], ["completed", today, label]);
  });

  test("create_proposal files review cards once and keeps the app's own actions to their tools", async () => {
    // Tomorrow, inside the days the calendars are read.
    const day = new Date(Date.now() + 86_400_000).toISOString().slice(0, 10);
    const first = await s.agent.call("create_proposal", {
      text: "Block time for the deck?",
      action: "focus-block",
      co: "acme",
      payload: { commitmentId: "cm-a1", start: `${day}T13:00:00+00:00`, end: `${day}T14:00:00+00:00` },
    });
    assert.equal(first.duplicate, false, first.error);
    const again = await s.agent.call("create_proposal", {
      text: "Block time for the deck, again?",
      action: "focus-block",
      co: "acme",
      payload: { commitmentId: "cm-a1", start: `${day}T15:00:00+00:00`, end: `${day}T16:00:00+00:00` },
    });
    assert.equal(again.duplicate, true);
    assert.equal(again.proposal.id, first.proposal.id);
    const refused = [
      [{ text: "Let me use Bash", action: "allow-tool" }, /must be one of/],
      [{ text: "Block", action: "focus-block", payload: { commitmentId: "cm-a1" } }, /needs the payload's start and end/],
      [
        { text: "Block", action: "focus-block", payload: { start: `${day}T15:00:00+00:00`, end: `${day}T14:00:00+00:00` } },
        /end must come after/,
      ],
      [{ text: "Review", payload: { commitmentId: "cm-none" } }, /no commitment cm-none/],
      [{ text: "" }, /must not be empty/],
    ];
    for (const [args, expected] of refused) assert.match((await s.agent.call("create_proposal", args)).error ?? "", expected);
  });

  test("run_service writes the request the scheduler reads", async () => {
    const { requested } = await s.agent.call("run_service", { service: "Calendar", co: "acme", reason: "the user asked for a check" });
    assert.match(requested.id, /^rq-\d+-[0-9a-z]{4}$/);
    const file = readFile(s.ws.db);
    const stored = file.docs("requests").find((r) => r.id === requested.id);
    file.close();
    assert.deepEqual(stored, {
      id: requested.id,
      service: "Calendar",
      co: "acme",
      reason: "the user asked for a check",
      requester: "quenby",
    });
    assert.match((await s.agent.call("run_service", { reason: "x" })).error, /Name a service or an agent/);
    assert.match((await s.agent.call("run_service", { agentId: "ghost", reason: "x" })).error, /no agent ghost/);
  });

  test("list_open_commitments finds what needs a card", async () => {
    const commit = await connect(s.ws.db, { agentId: "commit" });
    try {
      const { dueSoon, overdue } = await commit.call("list_open_commitments");
      assert.ok([...dueSoon, ...overdue].every((c) => c.status === "confirmed" || c.status === "waiting"));
      const deck = [...dueSoon, ...overdue].find((c) => c.id === "cm-a1");
      if (deck) assert.equal(deck.alreadyProposed, true);
    } finally {
      await commit.close();
    }
  });
});
