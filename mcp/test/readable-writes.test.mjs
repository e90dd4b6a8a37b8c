// Whatever the server writes, the app's own reader takes back: a row it
// refused would break get_state for the whole workspace.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import Database from "better-sqlite3";
import { connect, makeWorkspace, openHost, readFile } from "./support/workspace.mjs";
import { fixture } from "./support/fixture.mjs";
import { makeStore } from "../src/store.mjs";
import { ToolError } from "../src/tool-error.mjs";

const nested = (levels, inner = 1) => {
  let value = inner;
  for (let i = 0; i < levels; i += 1) value = [value];
  return value;
};

async function appState(home) {
  const host = openHost(home);
  try {
    return await host.call("get_state");
  } finally {
    await host.close();
  }
}

const halfEmoji = "trunc 🎉".slice(0, 7);

describe("what the server writes, the app reads back", () => {
  let ws;
  before(async () => {
    ws = await makeWorkspace(fixture());
  });
  after(() => ws.cleanup());

  test("texts with half a character and keys Object.prototype carries are refused with one sentence", async () => {
    const chief = await connect(ws.db);
    const calendar = await connect(ws.db, { agentId: "cal-acme", companyId: "acme" });
    const event = (id, title) => ({
      id,
      calendarId: "primary",
      start: "2026-12-17T10:00:00+00:00",
      end: "2026-12-17T11:00:00+00:00",
      title,
    });
    const cases = [
      ["create_proposal", { text: halfEmoji }, /half of a character/],
      ["create_proposal", { text: "Block it?", payload: { title: "lone \udc00 low" } }, /half of a character/],
      [
        "report_attention_items",
        { items: [{ channel: "c", author: "a", at: "2026-12-15T09:00:00+00:00", text: "lone \ud800 half" }] },
        /half of a character/,
      ],
      ["add_commitment", { items: [{ text: `Send ${halfEmoji}`, kind: "Commitment" }] }, /half of a character/],
      ["create_proposal", { text: "Deep?", payload: { constructor: nested(600) } }, /payload\.constructor is not known/],
      ["create_proposal", { text: "Proto?", payload: { hasOwnProperty: "x" } }, /payload\.hasOwnProperty is not known/],
      ["open_screen", { view: "today", toString: "x" }, /toString is not known/],
      ["open_screen", { view: "today", valueOf: nested(600) }, /valueOf is not known/],
      // The sentence names the argument, deep in a long list too.
      [
        "report_calendar_events",
        { events: [event("e1", "Fine"), event("e2", "Party 🎉".slice(0, 7))] },
        /^The argument events\[1\]\.title holds half of a character/,
        calendar,
      ],
      ["create_proposal", { text: "Key?", payload: { ["k\udfff"]: 1 } }, /^The argument payload has a key that holds half of a character/],
    ];
    try {
      for (const [tool, args, expected, agent = chief] of cases) {
        const answer = await agent.call(tool, args);
        assert.match(answer.error ?? "", expected, `${tool} ${JSON.stringify(args).slice(0, 80)}`);
        assert.doesNotMatch(answer.error, /\n/);
      }
      // Whole characters are kept as sent.
      const kept = await chief.call("create_proposal", { text: "Party 🎉 at the office?" });
      assert.equal(kept.proposal.text, "Party 🎉 at the office?");
    } finally {
      await chief.close();
      await calendar.close();
    }
    const state = await appState(ws.home);
    assert.equal(state.ok, true, state.error);
    assert.ok(state.value.proposals.some((p) => p.text === "Party 🎉 at the office?"));
    assert.ok(!state.value.proposals.some((p) => p.text === halfEmoji));
  });

  test("the store writes nothing the app's reader refuses, up to its exact depth", async () => {
    const db = new Database(ws.db, { timeout: 5000 });
    const store = makeStore(db);
    try {
      // The document is the first level; 512 in all is the deepest the app reads.
      store.putDoc("notes", { id: "note-deep", deep: nested(510, {}) });
      store.putSetting("deep_setting", nested(512));
      const refused = [
        () => store.putDoc("notes", { id: "note-deeper", deep: nested(511, {}) }),
        () => store.putSetting("deeper_setting", nested(513)),
        () => store.putDoc("notes", { id: "note-half", title: "lone \ud83c" }),
        () => store.putDoc("notes", { id: "note-key", meta: { ["k\udfff"]: 1 } }),
        () => store.putSetting("half_setting", ["\udc00"]),
      ];
      for (const write of refused) assert.throws(write, (err) => err instanceof ToolError && !err.message.includes("\n"));
      // A "__proto__" key is kept as an own key, as the app would keep it.
      store.putDoc("notes", { id: "note-proto", meta: JSON.parse('{"__proto__": {"a": 1}}') });
    } finally {
      db.close();
    }
    const file = readFile(ws.db);
    assert.equal(file.raw("notes", "note-deeper"), undefined);
    assert.equal(file.raw("notes", "note-half"), undefined);
    assert.equal(file.raw("notes", "note-key"), undefined);
    assert.equal(file.setting("deeper_setting"), undefined);
    assert.equal(file.raw("notes", "note-proto"), '{"id":"note-proto","meta":{"__proto__":{"a":1}}}');
    file.close();
    const state = await appState(ws.home);
    assert.equal(state.ok, true, state.error);
    assert.ok(state.value.notes.some((n) => n.id === "note-deep"));
    assert.deepEqual(state.value.settings.deep_setting, nested(512));

    // The limits are the reader's own: one level more, or a lone surrogate
    // written around the store, and the app refuses the whole workspace.
    for (const text of [JSON.stringify({ id: "raw", deep: nested(511, {}) }), JSON.stringify({ id: "raw", title: "lone \ud83c" })]) {
      const raw = new Database(ws.db, { timeout: 5000 });
      raw.prepare("INSERT OR REPLACE INTO docs (collection, id, json, sort, updated_at) VALUES ('notes', 'raw', ?, 0, '')").run(text);
      raw.close();
      const refused = await appState(ws.home);
      assert.equal(refused.ok, false, text.slice(0, 60));
    }
    const raw = new Database(ws.db, { timeout: 5000 });
    raw.prepare("DELETE FROM docs WHERE id = 'raw'").run();
    raw.close();
  });
});
