// The user's own decisions never wait on an agent's computing: through the real server at the
// calendar's bounds and the real host, the app decides cards while a long tool call works, every
// decision lands before the call answers, and the call's write keeps what the user decided.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { connect, makeWorkspace, openHost, readFile } from "./support/workspace.mjs";
import { busySnapshot } from "./support/busy-workspace.mjs";

const rules = Array.from({ length: 100 }, (_, i) => ({
  action: i % 3 ? "keep" : "skip",
  priority: i + 1,
  code: `R${i}`,
  match: { title: [`meeting ${i}`] },
}));

// [tool, agent, company, arguments, the cards the user decides meanwhile]
const CASES = [
  ["get_calendar_actions", "cal-acme", "acme", {}, [0, 1, 2]],
  ["propose_rules", "quenby", "", { co: "globex", rules }, [3, 4, 5]],
];

describe("the app's decisions while an agent works", () => {
  let ws;
  let host;
  before(async () => {
    ws = await makeWorkspace(busySnapshot(5000, { cards: 6 }));
    host = openHost(ws.home);
    await host.call("get_state");
  });
  after(async () => {
    await host.close();
    ws.cleanup();
  });

  for (const [tool, agentId, companyId, args, cards] of CASES) {
    test(`decide_proposal during ${tool} at the bounds`, async () => {
      const agent = await connect(ws.db, { agentId, companyId });
      try {
        let answered = false;
        const call = agent.call(tool, args).then((a) => {
          answered = true;
          return a;
        });
        await new Promise((r) => setTimeout(r, 30));
        for (const [i, n] of cards.entries()) {
          const reply = await host.call("decide_proposal", { id: `pr-user-${n}`, approve: i % 2 === 0 });
          assert.equal(reply.ok, true, reply.error);
        }
        assert.equal(answered, false, `every decision landed while ${tool} worked`);
        const answer = await call;
        assert.equal(answer.error, undefined);
        const file = readFile(ws.db);
        const decided = file.docs("proposals").filter((p) => cards.some((n) => p.id === `pr-user-${n}`));
        file.close();
        assert.deepEqual(
          decided.map((p) => p.status),
          cards.map((_, i) => (i % 2 === 0 ? "approved" : "skipped")),
        );
      } finally {
        await agent.close();
      }
    });
  }
});
