// The one write path on a real workspace file, with another writer at work: a call's work runs
// again when what it read moved before its write, not when something else moved, and gives up
// with a sentence, writing nothing, when the workspace never holds still.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import Database from "better-sqlite3";
import { openStore, WRITE_ATTEMPTS } from "../src/store.mjs";
import { makeWorkspace, readFile } from "./support/workspace.mjs";
import { fixture } from "./support/fixture.mjs";

describe("the store's short writes", () => {
  let ws;
  let mine;
  let app;
  before(async () => {
    ws = await makeWorkspace(fixture());
    mine = openStore(ws.db, { agentId: "notes" });
    app = openStore(ws.db);
  });
  after(() => {
    mine.close();
    app.close();
    ws.cleanup();
  });

  // [what, what the other writer does during the first run, runs expected]
  const CASES = [
    ["a listed collection written meanwhile", () => app.putDoc("notes", { id: "note-app", title: "From the app", sort: 5 }), 2],
    ["a read document written meanwhile", () => app.patchDoc("companies", "acme", { name: "Acme Renamed" }), 2],
    [
      "a read setting written meanwhile",
      () => app.putSetting("profile", { name: "Sam", timeZone: "UTC", hubCo: "home", onboarded: true, at: 1 }),
      2,
    ],
    ["another collection written meanwhile", () => app.putDoc("runs", { id: "run-x", sort: 1 }), 1],
  ];
  for (const [what, meanwhile, expected] of CASES) {
    test(what, () => {
      let runs = 0;
      const titles = mine.transaction(() => {
        runs += 1;
        const notes = mine.listDocs("notes").map((n) => n.title);
        const company = mine.getDoc("companies", "acme").name;
        mine.getSetting("profile");
        if (runs === 1) meanwhile();
        mine.putDoc("notes", { id: `note-sum-${what.length}`, title: `${notes.length} notes of ${company}`, sort: 9 });
        return notes;
      });
      assert.equal(runs, expected);
      const file = readFile(ws.db);
      const stored = file.docs("notes");
      file.close();
      // What was written was computed from what is there, the other writer's write included.
      assert.equal(
        stored.find((n) => n.id === `note-sum-${what.length}`).title,
        `${titles.length} notes of ${app.getDoc("companies", "acme").name}`,
      );
    });
  }

  test("a call writing more documents than one statement holds: each stored as written, and only the changed ones seen as changed", () => {
    const doc = (i, title) => ({ id: `ev-many-${String(i).padStart(3, "0")}`, co: "acme", title, sort: i });
    app.transaction(() => {
      for (let i = 0; i < 40; i += 1) app.putDoc("events", doc(i, "Before"));
    });
    const changes = () => {
      const conn = new Database(ws.db, { readonly: true });
      const counts = conn.prepare("SELECT id, writes FROM doc_changes WHERE collection = 'events'").all();
      conn.close();
      return new Map(counts.map((r) => [r.id, r.writes]));
    };
    const before = changes();
    // 40 stored: 20 written as they stand, 20 changed; 210 new, past two full statements.
    app.transaction(() => {
      for (let i = 0; i < 250; i += 1) app.putDoc("events", doc(i, i < 20 ? "Before" : "After"));
    });
    const file = readFile(ws.db);
    const stored = file.docs("events").filter((e) => e.id.startsWith("ev-many-"));
    file.close();
    assert.deepEqual(
      stored.map((e) => [e.id, e.title, e.sort]),
      Array.from({ length: 250 }, (_, i) => [doc(i).id, i < 20 ? "Before" : "After", i]),
    );
    const after = changes();
    const changed = [...after]
      .filter(([id, n]) => id.startsWith("ev-many-") && n !== before.get(id))
      .map(([id]) => id)
      .sort();
    assert.deepEqual(
      changed,
      Array.from({ length: 230 }, (_, i) => doc(i + 20).id),
    );
  });

  test("a workspace that never holds still: a sentence, and nothing written", () => {
    let runs = 0;
    assert.throws(
      () =>
        mine.transaction(() => {
          runs += 1;
          mine.listDocs("notes");
          app.putDoc("notes", { id: `note-busy-${runs}`, sort: 7 });
          mine.putDoc("notes", { id: "note-never", sort: 8 });
        }),
      { message: "The workspace kept changing while this call worked; nothing was written, try again in a moment." },
    );
    assert.equal(runs, WRITE_ATTEMPTS);
    assert.equal(app.getDoc("notes", "note-never"), null);
  });
});
