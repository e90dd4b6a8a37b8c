// The bounds a runaway agent meets and a real workspace never does, through the real server: each
// is answered with a sentence and writes nothing, and a long list comes one page at a time.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { ANSWER_BYTES, NOTES_PAGE_BYTES, NOTES_PER_DAY, OPEN_CARDS_PER_AGENT } from "../src/bounds.mjs";
import { connect, makeWorkspace, readFile } from "./support/workspace.mjs";
import { fixture } from "./support/fixture.mjs";

const now = Date.now();
// A note of the longest text import_note takes, in short lines.
const longText = Array.from({ length: 33_000 }, (_, i) => `w${i % 10000}`.padEnd(5, "x"))
  .join("\n")
  .slice(0, 200_000);

function snapshot() {
  const f = fixture();
  f.proposals = Array.from({ length: OPEN_CARDS_PER_AGENT }, (_, i) => ({
    id: `pr-run-${i}`,
    agentId: "today",
    agent: "Today agent",
    co: null,
    text: `Card ${i}`,
    action: "review",
    payload: {},
    status: "open",
    sort: i,
  }));
  f.notes = [
    ...f.notes,
    // What came in today: as many notes as a day takes, each pending, each long.
    ...Array.from({ length: NOTES_PER_DAY }, (_, i) => ({
      id: `note-run-${i}`,
      co: "acme",
      title: `Dump ${i}`,
      date: "2026-12-15",
      text: i < 12 ? longText : `line ${i}`,
      analyzed: false,
      sort: now - i * 1000,
      writer: "notes",
    })),
    // Long single lines that one recall gathers.
    ...Array.from({ length: 50 }, (_, i) => ({
      id: `note-line-${i}`,
      co: "globex",
      title: `Line ${i}`,
      date: "2026-01-01",
      text: `budget ${"y".repeat(199_000)}`,
      analyzed: true,
      sort: i,
    })),
  ];
  return f;
}

describe("bounds", () => {
  let ws;
  const agents = {};
  before(async () => {
    ws = await makeWorkspace(snapshot());
    agents.today = await connect(ws.db, { agentId: "today" });
    agents.notes = await connect(ws.db, { agentId: "notes" });
  });
  after(async () => {
    for (const a of Object.values(agents)) await a.close();
    ws.cleanup();
  });

  const refusals = [
    [
      "open cards per agent",
      "today",
      "create_proposal",
      { text: "One more?" },
      `This agent has ${OPEN_CARDS_PER_AGENT} cards waiting for the user, as many as one agent may; wait for answers before filing more.`,
    ],
    [
      "notes imported a day",
      "notes",
      "import_note",
      { title: "More", text: "x", source: "dictation", externalId: "more-1" },
      `This agent imported ${NOTES_PER_DAY} notes in the last 24 hours, as many as one agent may in a day; import the rest tomorrow.`,
    ],
    [
      "one answer's size",
      "notes",
      "recall",
      { query: "budget", limit: 50 },
      /^The answer would be \d+ MiB, more than one answer carries \(8 MiB\); ask for less, such as a smaller limit or the next page\.$/,
    ],
  ];
  for (const [name, agent, tool, args, sentence] of refusals) {
    test(`${name}: refused with a sentence, nothing written`, async () => {
      const before = readFile(ws.db);
      const counts = ["proposals", "notes"].map((c) => before.docs(c).length);
      before.close();
      const answer = await agents[agent].call(tool, args);
      if (sentence instanceof RegExp) assert.match(answer.error ?? "", sentence);
      else assert.equal(answer.error, sentence);
      const file = readFile(ws.db);
      assert.deepEqual(
        ["proposals", "notes"].map((c) => file.docs(c).length),
        counts,
      );
      file.close();
    });
  }

  test("pending notes come in pages under the bound, and the pages hold every note once", async () => {
    const seen = [];
    let offset = 0;
    let pages = 0;
    while (offset !== null && pages < 50) {
      const page = await agents.notes.call("get_pending_notes", { limit: 100, offset });
      assert.equal(page.error, undefined);
      const bytes = Buffer.byteLength(JSON.stringify(page.notes));
      assert.ok(page.notes.length === 1 || bytes <= NOTES_PAGE_BYTES, `a page of ${bytes} bytes`);
      assert.ok(Buffer.byteLength(JSON.stringify(JSON.stringify(page))) <= ANSWER_BYTES);
      seen.push(...page.notes.map((n) => n.id));
      offset = page.next;
      pages += 1;
    }
    assert.equal(offset, null, "the last page says there is no next one");
    assert.ok(pages > 1);
    assert.equal(new Set(seen).size, seen.length);
    assert.ok(seen.includes("note-a1") && seen.includes("note-run-0") && seen.includes(`note-run-${NOTES_PER_DAY - 1}`));
  });
});
