// What an agent does while the user waits or works, through the real server: it may ask for a
// screen but not take the window, a page of notes analysed before the next leaves none out, and
// a search the user waits on answers quickly at the bounds, in scripts without spaces too.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import Database from "better-sqlite3";
import { NOTES_PER_DAY, SCREENS_PER_MINUTE } from "../src/bounds.mjs";
import { connect, makeWorkspace, readFile } from "./support/workspace.mjs";
import { fixture } from "./support/fixture.mjs";

const now = Date.now();
// A day's notes at the bounds, half in a script without spaces: each of the longest text
// import_note takes, in short lines.
const LATIN = "the budget review moved to next week and Ana owns the pricing deck";
const DENSE = "来週の予算会議で価格資料を確認して田中さんが担当します";
const dayOfNotes = (script) =>
  Array.from({ length: NOTES_PER_DAY / 2 }, (_, i) => {
    const line = script === "dense" ? DENSE : LATIN;
    const text = Array.from({ length: Math.ceil(200_000 / (line.length + 1)) }, (_, n) =>
      n === 7 && i === 3 ? `${line} 合意 agreed` : line,
    )
      .join("\n")
      .slice(0, 200_000);
    return { id: `note-${script}-${i}`, co: "acme", title: `${script} ${i}`, date: "2026-12-15", text, analyzed: true, sort: now - i };
  });

describe("while the user works", () => {
  let ws;
  before(async () => {
    const f = fixture();
    f.notes = [
      ...f.notes,
      ...Array.from({ length: 45 }, (_, i) => ({
        id: `note-p-${String(i).padStart(2, "0")}`,
        co: "acme",
        title: `P${i}`,
        date: "2026-12-15",
        text: `Line ${i}`,
        analyzed: false,
        sort: 100 + i,
      })),
    ];
    ws = await makeWorkspace(f);
  });
  after(() => ws.cleanup());

  test("an agent opens a few screens a minute, and another agent's stay its own", async () => {
    const chief = await connect(ws.db);
    const today = await connect(ws.db, { agentId: "today" });
    try {
      for (let i = 0; i < SCREENS_PER_MINUTE; i += 1)
        assert.equal((await chief.call("open_screen", { view: i % 2 ? "today" : "calendar" })).ok, true);
      const refused = await chief.call("open_screen", { view: "notes" });
      assert.equal(
        refused.error,
        `This agent opened ${SCREENS_PER_MINUTE} screens in the last minute, as many as one agent may; the user keeps the window, so ask again in a minute.`,
      );
      const file = readFile(ws.db);
      assert.notEqual(file.setting("ui_nav").view, "notes");
      file.close();
      assert.equal((await today.call("open_screen", { view: "today" })).ok, true);
    } finally {
      await chief.close();
      await today.close();
    }
  });

  test("notes analysed a page at a time, before the next page is asked for, are every one seen", async () => {
    const notes = await connect(ws.db, { agentId: "notes" });
    try {
      const seen = [];
      let offset = 0;
      for (let pages = 0; offset !== null && pages < 50; pages += 1) {
        const page = await notes.call("get_pending_notes", { limit: 10, offset });
        for (const n of page.notes) {
          seen.push(n.id);
          const done = await notes.call("report_note_analysis", {
            noteId: n.id,
            summary: "Read.",
            decisions: [],
            people: [],
            commitments: [],
          });
          assert.equal(done.analyzed, true, done.error);
        }
        offset = page.next;
      }
      const pending = Array.from({ length: 45 }, (_, i) => `note-p-${String(i).padStart(2, "0")}`);
      assert.deepEqual(
        seen.filter((id) => id.startsWith("note-p-")),
        pending,
      );
      assert.ok(seen.includes("note-a1"));
      assert.equal((await notes.call("get_pending_notes", {})).count, 0);
    } finally {
      await notes.close();
    }
  });
});

describe("recall over a day's notes at the bounds", () => {
  let ws;
  before(async () => {
    ws = await makeWorkspace(fixture());
    // Written straight into the file, as the app stores them: the snapshot import is not what this measures.
    const db = new Database(ws.db);
    const put = db.prepare(
      "INSERT INTO docs (collection, id, json, sort, updated_at) VALUES ('notes', ?, ?, ?, '2026-12-15T08:00:00+00:00')",
    );
    db.transaction(() => {
      for (const n of [...dayOfNotes("latin"), ...dayOfNotes("dense")]) put.run(n.id, JSON.stringify(n), n.sort);
    })();
    db.close();
  });
  after(() => ws.cleanup());

  // Before the search looked only at the lines that hold a word it seeks, this took 2 to 16 s;
  // the limit is far above what it takes now (about twice reading the notes) so that a loaded
  // machine never fails it.
  for (const [script, query, line] of [
    ["a script with spaces, the word on every line", "agreed budget", 8],
    ["a script without spaces", "合意", 8],
  ]) {
    test(`finds the line in ${script}, in well under a few seconds`, async () => {
      const chief = await connect(ws.db);
      try {
        await chief.call("recall", { query: "warm" });
        const started = performance.now();
        const answer = await chief.call("recall", { query, limit: 5 });
        const took = performance.now() - started;
        assert.equal(answer.error, undefined);
        assert.ok(
          answer.matches.some((m) => m.line === line && m.text.includes("合意")),
          JSON.stringify(answer.matches[0]),
        );
        assert.ok(took < 5000, `recall took ${Math.round(took)} ms`);
      } finally {
        await chief.close();
      }
    });
  }
});
