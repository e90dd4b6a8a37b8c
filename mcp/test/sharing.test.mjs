import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { cpSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { connect, makeWorkspace, MCP_DIR, openHost, readFile, SERVER } from "./support/workspace.mjs";
import { fixture } from "./support/fixture.mjs";

describe("sharing the workspace file with the app", () => {
  let ws;
  before(async () => {
    ws = await makeWorkspace(fixture());
  });
  after(() => ws.cleanup());

  test("a write of the app during the server's read-modify-write is kept", async () => {
    const notes = await connect(ws.db, { agentId: "notes" });
    try {
      const holder = spawn(process.execPath, [join(MCP_DIR, "test", "support", "hold-lock.mjs"), ws.db, "600"], {
        stdio: ["ignore", "pipe", "inherit"],
      });
      await new Promise((r) => holder.stdout.once("data", r));
      const ended = new Promise((r) => holder.on("exit", r));
      const answer = await notes.call("report_note_analysis", {
        noteId: "note-a1",
        summary: "Done.",
        decisions: [],
        people: [],
        commitments: [],
      });
      assert.equal(answer.analyzed, true, answer.error);
      await ended;
      const file = readFile(ws.db);
      const note = file.docs("notes").find((n) => n.id === "note-a1");
      file.close();
      assert.equal(note.title, "Renamed in the app");
      assert.equal(note.summary, "Done.");
    } finally {
      await notes.close();
    }
  });

  test("the app's change watcher announces a write of the server", async () => {
    const host = openHost(ws.home);
    const chief = await connect(ws.db);
    try {
      await host.call("get_state");
      const seen = host.changes;
      const announced = new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error("no change event within 3 s")), 3000);
        host.onChange = () => {
          clearTimeout(timer);
          resolve();
        };
      });
      await chief.call("open_screen", { view: "today" });
      await announced;
      assert.ok(host.changes > seen);
      const state = await host.call("get_state");
      assert.equal(state.value.settings.ui_nav.view, "today");
    } finally {
      await chief.close();
      await host.close();
    }
  });

  test("a server that cannot start says why in one sentence", async () => {
    const run = (env) =>
      new Promise((resolve) => {
        const child = spawn(process.execPath, [SERVER], { env: { PATH: process.env.PATH, ...env }, stdio: ["pipe", "pipe", "pipe"] });
        let err = "";
        child.stderr.on("data", (c) => {
          err += c;
        });
        child.on("exit", (code) => resolve({ code, err }));
      });
    const missing = await run({ ZDX_DB: join(ws.home, "nowhere.sqlite3"), ZDX_AGENT_ID: "quenby" });
    assert.equal(missing.code, 1);
    assert.match(missing.err, /^zarn tool server: The workspace file .*nowhere\.sqlite3 cannot be opened\.\n$/);
    const unset = await run({ ZDX_AGENT_ID: "quenby" });
    assert.match(unset.err, /^zarn tool server: ZDX_DB does not name the workspace file\.\n$/);

    // A copy of the server whose SQLite module cannot be loaded by this node.
    const copy = join(ws.home, "server-copy");
    cpSync(MCP_DIR, copy, {
      recursive: true,
      filter: (src) => !/better-sqlite3\/(deps|src|build\/Release\/(obj|\.deps))/.test(src) && !src.endsWith("/test"),
    });
    writeFileSync(join(copy, "node_modules", "better-sqlite3", "build", "Release", "better_sqlite3.node"), "not a module");
    const foreign = await new Promise((resolve) => {
      const child = spawn(process.execPath, [join(copy, "server.mjs")], {
        env: { PATH: process.env.PATH, ZDX_DB: ws.db },
        stdio: ["pipe", "pipe", "pipe"],
      });
      let err = "";
      child.stderr.on("data", (c) => {
        err += c;
      });
      child.on("exit", (code) => resolve({ code, err }));
    });
    assert.equal(foreign.code, 1);
    assert.match(
      foreign.err,
      /^zarn tool server: its SQLite module was built for another Node\.js than v[\d.]+; run npm ci in .* with this node\.\n$/,
    );
  });
});
