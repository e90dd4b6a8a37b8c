import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { connect, makeWorkspace, readFile } from "./support/workspace.mjs";
import { fixture } from "./support/fixture.mjs";

// What a per-company agent can reach: its own company's records only.
describe("the company scope", () => {
  let ws;
  let acme;
  let chief;
  before(async () => {
    ws = await makeWorkspace(fixture());
    acme = await connect(ws.db, { agentId: "cal-acme", companyId: "acme" });
    // The chief of staff sees everything, even when started with a company.
    chief = await connect(ws.db, { agentId: "quenby", companyId: "acme" });
  });
  after(async () => {
    await acme.close();
    await chief.close();
    ws.cleanup();
  });

  test("no read hands another company's records to a company's agent", async () => {
    const reads = [
      ["get_overview", { date: "2026-12-15" }],
      ["search_events", {}],
      ["list_commitments", {}],
      ["list_open_commitments", {}],
      ["get_pending_notes", {}],
      ["recall", { query: "globex merger legal terms secret" }],
      ["get_today_context", { date: "2026-12-15" }],
      ["get_week_plan", {}],
      ["get_roadmap_context", {}],
      ["get_attention_task", {}],
    ];
    for (const [name, args] of reads) {
      const text = JSON.stringify(await acme.call(name, args));
      assert.doesNotMatch(text, /globex|Globex|merger|Bo\b/, name);
      const all = JSON.stringify(await chief.call(name, args));
      if (["get_overview", "search_events", "list_commitments"].includes(name)) assert.match(all, /globex/, `${name} for the chief`);
    }
  });

  test("a write naming another company is refused and writes nothing", async () => {
    const writes = [
      ["add_commitment", { items: [{ text: "x", kind: "Commitment", co: "globex" }] }],
      ["create_proposal", { text: "x", co: "globex" }],
      ["run_service", { service: "Calendar", co: "globex", reason: "x" }],
      ["import_note", { title: "x", text: "y", co: "globex", source: "s" }],
      ["report_attention_items", { items: [{ channel: "c", author: "a", at: "2026-12-15T09:00:00+00:00", text: "t", co: "globex" }] }],
      ["propose_commitment_changes", { changes: [{ id: "cm-g1", decision: "drop" }] }],
      ["report_note_analysis", { noteId: "note-g1", summary: "s", decisions: [], people: [], commitments: [] }],
      ["run_service", { agentId: "cal-globex", reason: "x" }],
    ];
    const before = readFile(ws.db);
    const counts = ["commitments", "proposals", "requests", "notes", "attention"].map((c) => before.docs(c).length);
    before.close();
    for (const [name, args] of writes) {
      const answer = await acme.call(name, args);
      assert.match(answer.error ?? "", /acme only|no commitment|no note|no agent/, name);
    }
    const file = readFile(ws.db);
    assert.deepEqual(["commitments", "proposals", "requests", "notes", "attention"].map((c) => file.docs(c).length), counts);
    file.close();
    const own = await acme.call("add_commitment", { items: [{ text: "Own one", kind: "Commitment" }] });
    assert.equal(own.added[0].co, "acme", "a company's agent writes for its company when it names none");
  });
});
