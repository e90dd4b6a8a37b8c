// Every tool, called by every kind of caller through the real server: the registry's caller
// table alone decides, before the handler runs, and every caller it does not serve reads the
// table's one sentence.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { serves } from "../src/callers.mjs";
import { CALLERS } from "../src/registry.mjs";
import { connect, makeWorkspace } from "./support/workspace.mjs";
import { fixture } from "./support/fixture.mjs";

const BASES = ["calendar", "calwatch", "notes", "commitments", "attention", "today", "plan", "roadmap", "blank"];
const CALLER_KINDS = [
  { name: "the chief of staff", agentId: "quenby", companyId: "", caller: { kind: "chief", base: "coordinator" } },
  ...BASES.map((base) => ({ name: `Acme's ${base} agent`, agentId: `acme-${base}`, companyId: "acme", caller: { kind: "company", base } })),
  ...BASES.map((base) => ({
    name: `the ${base} agent of no company`,
    agentId: `svc-${base}`,
    companyId: "",
    caller: { kind: "service", base },
  })),
];

function snapshot() {
  const f = fixture();
  f.agents = CALLER_KINDS.filter((c) => c.agentId !== "quenby").map((c, i) => ({
    id: c.agentId,
    name: c.name,
    base: c.caller.base,
    service: c.caller.base,
    co: c.companyId || null,
    status: "running",
    config: {},
    sort: 10 + i,
  }));
  return f;
}

describe("the caller table", () => {
  let ws;
  before(async () => {
    ws = await makeWorkspace(snapshot());
  });
  after(() => ws.cleanup());

  for (const kind of CALLER_KINDS) {
    test(`every tool as ${kind.name}`, async () => {
      const agent = await connect(ws.db, { agentId: kind.agentId, companyId: kind.companyId });
      try {
        for (const [tool, [callers, refusal]] of Object.entries(CALLERS)) {
          const answer = await agent.call(tool, {});
          if (serves(callers, kind.caller))
            assert.ok(answer.error === undefined || answer.error !== refusal, `${tool} serves ${kind.name}`);
          else assert.equal(answer.error, refusal, `${tool} refuses ${kind.name}`);
        }
      } finally {
        await agent.close();
      }
    });
  }

  test("a company's agent of another base cannot put commitments on the user's list", async () => {
    const agent = await connect(ws.db, { agentId: "acme-notes", companyId: "acme" });
    try {
      const answer = await agent.call("add_commitment", { items: [{ text: "Ship it", kind: "Commitment" }] });
      assert.equal(answer.error, CALLERS.add_commitment[1]);
    } finally {
      await agent.close();
    }
  });
});
