#!/usr/bin/env node
// Tool server benchmark: get_overview and search_events on the store
// benchmark's large workspace (20,900 documents), called over stdio through
// the MCP SDK's client, against the same rows read with one prepared statement
// in this process. Prints figures and ratios; asserts nothing.
// Usage: node bench/tool_server.mjs   (after npm ci in mcp/)
import { createRequire } from "node:module";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const MCP = resolve(dirname(fileURLToPath(import.meta.url)), "..", "mcp");
const require = createRequire(join(MCP, "package.json"));
const Database = require("better-sqlite3");
const load = (name) => import(pathToFileURL(require.resolve(name)).href);
const { Client } = await load("@modelcontextprotocol/sdk/client/index.js");
const { StdioClientTransport } = await load("@modelcontextprotocol/sdk/client/stdio.js");

const COLLECTIONS = [
  "companies",
  "projects",
  "events",
  "commitments",
  "proposals",
  "messages",
  "agents",
  "ai_accounts",
  "sources",
  "roadmaps",
  "program_docs",
  "people",
  "risks",
  "program_updates",
  "publications",
  "playbooks",
  "attention",
  "notes",
];
const DAY = "2026-12-15";

function makeDoc(collection, i) {
  const doc = {
    id: `${collection}-${i}`,
    sort: 1765785600000 + i,
    title: `Document number ${i} of ${collection}`,
    co: `company-${i % 7}`,
    status: i % 3 === 0 ? "open" : "done",
    createdAt: "2026-12-15T09:30:00.123+01:00",
    tags: ["alpha", "beta", i],
    detail: { owner: `Person ${i % 40}`, weight: i * 0.25 },
  };
  if (collection === "events") {
    const day = `2026-12-${String(1 + (i % 28)).padStart(2, "0")}`;
    Object.assign(doc, {
      start: `${day}T${String(8 + (i % 9)).padStart(2, "0")}:00:00+00:00`,
      end: `${day}T${String(9 + (i % 9)).padStart(2, "0")}:00:00+00:00`,
      kind: "meeting",
    });
  }
  if (collection === "companies") doc.id = `company-${i}`;
  return doc;
}

function buildWorkspace(path) {
  const db = new Database(path);
  db.pragma("journal_mode = WAL");
  db.exec(`CREATE TABLE docs (collection TEXT NOT NULL, id TEXT NOT NULL, json TEXT NOT NULL, sort REAL NOT NULL DEFAULT 0,
    updated_at TEXT NOT NULL, PRIMARY KEY (collection, id));
    CREATE INDEX idx_docs_sort ON docs (collection, sort);
    CREATE TABLE settings (key TEXT PRIMARY KEY, json TEXT NOT NULL, updated_at TEXT NOT NULL);
    CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);`);
  const put = db.prepare("INSERT INTO docs VALUES (?, ?, ?, ?, '2026-12-15T08:00:00+00:00')");
  db.transaction(() => {
    for (const name of COLLECTIONS)
      for (let i = 0; i < 1150; i += 1) {
        const doc = makeDoc(name, i);
        put.run(name, doc.id, JSON.stringify(doc), doc.sort);
      }
    for (let i = 0; i < 300; i += 1) {
      const log = Array.from({ length: 80 }, (_, s) => ({
        kind: s % 4 ? "text" : "tool",
        text: `Step ${s}`,
        at: "2026-12-15T09:30:00+01:00",
      }));
      put.run("runs", `run-${i}`, JSON.stringify({ id: `run-${i}`, log, sort: i }), i);
    }
    db.prepare("INSERT INTO settings VALUES ('profile', ?, 'x')").run(JSON.stringify({ name: "Bench", timeZone: "UTC" }));
  })();
  db.close();
}

function best(rounds, fn) {
  let top = Infinity;
  return (async () => {
    for (let r = 0; r < rounds; r += 1) {
      const start = process.hrtime.bigint();
      await fn();
      top = Math.min(top, Number(process.hrtime.bigint() - start) / 1e6);
    }
    return top;
  })();
}

const dir = mkdtempSync(join(tmpdir(), "zarn-bench-mcp-"));
try {
  const file = join(dir, "zdx.sqlite3");
  buildWorkspace(file);
  const client = new Client({ name: "bench", version: "1" });
  await client.connect(
    new StdioClientTransport({
      command: process.execPath,
      args: [join(MCP, "server.mjs")],
      env: { PATH: process.env.PATH, ZDX_DB: file, ZDX_AGENT_ID: "quenby", ZDX_RUN_ID: "bench", ZDX_COMPANY_ID: "", TZ: "UTC" },
    }),
  );
  const call = async (name, args) => {
    const r = await client.callTool({ name, arguments: args });
    if (r.isError) throw new Error(r.content[0].text);
    return r.content[0].text.length;
  };

  // The raw floor: the same collections, one prepared statement, parsed.
  const raw = new Database(file, { readonly: true });
  const list = raw.prepare("SELECT json FROM docs WHERE collection = ? ORDER BY sort, updated_at, id");
  const read = (names) => names.reduce((n, c) => n + list.all(c).map((row) => JSON.parse(row.json)).length, 0);
  const overviewReads = ["events", "commitments", "companies", "proposals", "attention", "agents"];

  const cases = [
    ["get_overview", () => call("get_overview", { date: DAY }), () => read(overviewReads)],
    ["search_events", () => call("search_events", { query: "number 11", limit: 50 }), () => read(["events"])],
  ];
  console.log(`workspace: ${COLLECTIONS.length * 1150 + 300} documents`);
  for (const [name, viaServer, floor] of cases) {
    await viaServer();
    const server = await best(15, viaServer);
    const direct = await best(15, floor);
    console.log(
      `${name}: ${server.toFixed(2)} ms over stdio, raw read ${direct.toFixed(2)} ms, ratio ${(server / direct).toFixed(2)}x (target 3x)`,
    );
  }
  raw.close();
  await client.close();
} finally {
  rmSync(dir, { recursive: true, force: true });
}
