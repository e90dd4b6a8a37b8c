#!/usr/bin/env node
// How long each writing tool of the tool server holds the workspace's write lock, on a workspace
// at the documented bounds (5,000 meetings on each of three calendars, 100 rules, 500 attention
// items, a 200,000-character note), and what that does to the user: the host's decide_proposal
// during the slowest tool against decide_proposal alone, in the same run.
// The hold is seen from outside: a probe process takes BEGIN IMMEDIATE over and over while each
// tool runs and keeps its longest wait. Also a calendar check and a recall over a day's notes at
// the bounds against reading the same rows raw. Prints figures and ratios; asserts nothing.
// Usage: node bench/tool_server_locks.mjs   (after npm ci in mcp/ and building zarn-headless;
//        ZARN_MCP_SERVER=<server.mjs> measures another copy of the server, e.g. an older one)
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const MCP = resolve(dirname(fileURLToPath(import.meta.url)), "..", "mcp");
const require = createRequire(join(MCP, "package.json"));
const load = (path) => import(pathToFileURL(join(MCP, path)).href);
const { makeWorkspace, openHost } = await load("test/support/workspace.mjs");
const { busySnapshot } = await load("test/support/busy-workspace.mjs");
const { Client } = await import(pathToFileURL(require.resolve("@modelcontextprotocol/sdk/client/index.js")).href);
const { StdioClientTransport } = await import(pathToFileURL(require.resolve("@modelcontextprotocol/sdk/client/stdio.js")).href);
const SERVER = process.env.ZARN_MCP_SERVER ?? join(MCP, "server.mjs");
const PER_CALENDAR = Number(process.env.BENCH_EVENTS ?? 5000);

async function connect(db, agentId, companyId = "") {
  const client = new Client({ name: "bench", version: "1" });
  await client.connect(
    new StdioClientTransport({
      command: process.execPath,
      args: [SERVER],
      env: { PATH: process.env.PATH, ZDX_DB: db, ZDX_AGENT_ID: agentId, ZDX_RUN_ID: "bench", ZDX_COMPANY_ID: companyId, TZ: "UTC" },
    }),
  );
  return {
    call: async (name, args) => {
      const r = await client.callTool({ name, arguments: args }, undefined, { timeout: 600_000 });
      return r.isError ? { error: r.content[0].text } : JSON.parse(r.content[0].text);
    },
    close: () => client.close(),
  };
}

// The probe: a process that takes the write lock again and again and says its longest wait
// since the last question.
const PROBE = `
const Database = require(${JSON.stringify(require.resolve("better-sqlite3"))});
const db = new Database(process.argv[1], { timeout: 600000 });
let top = 0;
process.stdin.on("data", () => { process.stdout.write(top.toFixed(1) + "\\n"); top = 0; });
const spin = () => {
  const t = performance.now();
  db.exec("BEGIN IMMEDIATE"); db.exec("COMMIT");
  top = Math.max(top, performance.now() - t);
  setTimeout(spin, 1);
};
spin();`;

function startProbe(db) {
  const child = spawn(process.execPath, ["-e", PROBE, db], { stdio: ["pipe", "pipe", "inherit"] });
  let pending = null;
  child.stdout.on("data", (d) => pending?.(Number(String(d).trim())));
  return {
    longest: () =>
      new Promise((r) => {
        pending = r;
        child.stdin.write("?\n");
      }),
    stop: () => child.kill(),
  };
}

const at = (days, hour) => {
  const d = new Date(Date.now() + days * 86_400_000);
  return `${d.toISOString().slice(0, 10)}T${String(hour).padStart(2, "0")}:00:00+00:00`;
};
const rules = Array.from({ length: 100 }, (_, i) => ({
  action: i % 3 ? "keep" : "skip",
  priority: i + 1,
  code: `R${i}`,
  match: { title: [`meeting ${i}`] },
}));

const snapshot = busySnapshot(PER_CALENDAR);
const note = Array.from({ length: 20_000 }, (_, i) => `Line ${i}: we agreed on item ${i}.`)
  .join("\n")
  .slice(0, 200_000);
Object.assign(snapshot, {
  agents: [
    ...snapshot.agents,
    ...["notes", "attention", "today", "commitments", "roadmap"].map((base, i) => ({
      id: base,
      name: `${base} agent`,
      service: base[0].toUpperCase() + base.slice(1),
      co: null,
      base,
      status: "running",
      config: {},
      sort: 10 + i,
    })),
  ],
  notes: [{ id: "note-big", co: "acme", title: "Big", date: at(0, 0).slice(0, 10), text: note, analyzed: false, sort: 1 }],
  commitments: [
    ...Array.from({ length: 100 }, (_, i) => ({
      id: `cm-${i}`,
      co: "acme",
      status: "candidate",
      kind: "Commitment",
      text: `Thing ${i}`,
      sort: i,
    })),
    { id: "cm-g1", co: "globex", status: "confirmed", kind: "Commitment", text: "Prepare the review", sort: 200 },
  ],
  roadmaps: [
    {
      id: "rm-acme",
      co: "acme",
      name: "Launch",
      outcome: "v1",
      start: at(0, 0).slice(0, 10),
      weeks: 2,
      count: 6,
      capacity: 20,
      dimensions: [{ id: "d1", name: "Product", goal: "Ship" }],
      tasks: [{ id: "T-01", dim: "d1", title: "Page", pts: 3, sprint: "S1", status: "active" }],
      version: 1,
      history: [],
      lang: "en",
      sort: 1,
    },
  ],
});

// Every tool that writes, with arguments at its bounds, in the order a day of agents calls them.
// Acme's calendar comes in by its first report, as a first check brings it.
const acmeEvents = snapshot.events
  .filter((e) => e.co === "acme")
  .map((e) => ({
    id: e.externalId,
    calendarId: e.calendarId,
    start: e.start,
    end: e.end,
    title: e.title,
    status: e.status,
    response: e.response,
    organizer: e.organizer,
    people: 3,
  }));
snapshot.events = snapshot.events.filter((e) => e.co !== "acme");
const CALLS = [
  ["report_calendar_events", "cal-acme", "acme", { events: acmeEvents }],
  ["get_calendar_actions", "cal-acme", "acme", {}],
  ["complete_calendar_actions", "cal-acme", "acme", { results: [] }],
  ["report_calendar_watch", "cal-acme", "acme", { events: acmeEvents.slice(0, 500).map(({ id, start, end }) => ({ id, start, end })) }],
  ["propose_rules", "quenby", "", { co: "acme", rules }],
  ["set_calendar_reading", "quenby", "", { co: "acme", calendar: "Work", on: true }],
  ["request_cleanup", "quenby", "", {}],
  [
    "create_proposal",
    "quenby",
    "",
    { text: "Block time?", action: "focus-block", co: "acme", payload: { start: at(1, 9), end: at(1, 10) } },
  ],
  ["run_service", "quenby", "", { service: "Notes", reason: "bench" }],
  [
    "add_commitment",
    "quenby",
    "",
    { items: Array.from({ length: 50 }, (_, i) => ({ text: `Said ${i}`, kind: "Commitment", co: "acme" })) },
  ],
  ["propose_commitment_changes", "quenby", "", { changes: Array.from({ length: 100 }, (_, i) => ({ id: `cm-${i}`, decision: "mine" })) }],
  ["open_screen", "quenby", "", { view: "calendar" }],
  ["import_note", "notes", "", { title: "Long", text: note, source: "bench", co: "acme" }],
  [
    "report_note_analysis",
    "notes",
    "",
    {
      noteId: "note-big",
      summary: "s",
      decisions: [],
      people: [],
      commitments: Array.from({ length: 100 }, (_, i) => ({ text: `Do ${i}`, kind: "Commitment", line: i + 1, quote: `item ${i}` })),
    },
  ],
  [
    "report_attention_items",
    "attention",
    "",
    {
      items: Array.from({ length: 200 }, (_, i) => ({
        channel: "c",
        author: "a",
        at: at(0, 0),
        text: `Message ${i} `.repeat(40),
        link: `https://chat.example/m/${i}`,
        co: "acme",
      })),
    },
  ],
  ["save_brief", "today", "", { headlines: ["One", "Two", "Three"] }],
  ["save_playbooks", "today", "", { playbooks: [{ id: "wrap", steps: [{ t: "Wrap up", min: 10 }] }] }],
  ["propose_meeting_link", "quenby", "", { commitmentId: "cm-g1", eventId: "ev-globex-1", reason: "bench" }],
  ["propose_tasks", "roadmap", "", { roadmapId: "rm-acme", dimensionId: "d1", tasks: [{ title: "A", deliverable: "B", pts: 3 }] }],
  ["propose_risks", "roadmap", "", { roadmapId: "rm-acme", risks: [{ title: "Late", source: "bench" }] }],
  ["draft_program_update", "roadmap", "", { roadmapId: "rm-acme", shipped: ["x".repeat(500)], next: [], risks: [], asks: [] }],
];

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const ms = (n) => `${n.toFixed(1)} ms`;

const ws = await makeWorkspace(snapshot);
// A day's notes at the bounds, half in a script without spaces, written as the app stores them.
const Database = require("better-sqlite3");
{
  const db = new Database(ws.db);
  const put = db.prepare(
    "INSERT INTO docs (collection, id, json, sort, updated_at) VALUES ('notes', ?, ?, ?, '2026-12-15T08:00:00+00:00')",
  );
  const lines = [
    "the budget review moved to next week and Ana owns the pricing deck",
    "来週の予算会議で価格資料を確認して田中さんが担当します",
  ];
  db.transaction(() => {
    for (let i = 0; i < 100; i += 1) {
      const line = lines[i % 2];
      const text = Array.from({ length: Math.ceil(200_000 / (line.length + 1)) }, (_, n) => (n === 7 ? `${line} 合意 agreed` : line))
        .join("\n")
        .slice(0, 200_000);
      put.run(
        `note-day-${i}`,
        JSON.stringify({ id: `note-day-${i}`, co: "acme", title: `Day ${i}`, date: "2026-12-15", text, analyzed: true, sort: i }),
        i,
      );
    }
  })();
  db.close();
}
// The rows a tool reads, read and parsed in this process: the floor under it.
const rawRead = (collections) => {
  const db = new Database(ws.db, { readonly: true });
  const t = performance.now();
  for (const c of collections)
    db.prepare("SELECT json FROM docs WHERE collection = ?")
      .all(c)
      .map((r) => JSON.parse(r.json));
  const took = performance.now() - t;
  db.close();
  return took;
};
const host = openHost(ws.home);
let probe = null;
const agents = new Map();
const agentFor = async (id, co) => {
  if (!agents.has(id)) agents.set(id, await connect(ws.db, id, co));
  return agents.get(id);
};
try {
  await host.call("get_state");
  const decide = async (i) => {
    const t = performance.now();
    const reply = await host.call("decide_proposal", { id: `pr-user-${i}`, approve: false });
    return { ms: performance.now() - t, ok: reply.ok, error: reply.error };
  };
  await decide(0);
  const alone = [];
  for (let i = 1; i < 4; i += 1) alone.push((await decide(i)).ms);
  // The probe runs only while the holds are measured: the host's busy wait would meet it too.
  probe = startProbe(ws.db);

  console.log(`Tool server write-lock holds at the bounds (${PER_CALENDAR.toLocaleString("en-US")} meetings a calendar; server ${SERVER})`);
  console.log("tool                          call      longest hold");
  const rows = [];
  for (const [name, agentId, co, args] of CALLS) {
    const agent = await agentFor(agentId, co);
    await probe.longest();
    const t = performance.now();
    const answer = await agent.call(name, args);
    const took = performance.now() - t;
    const hold = await probe.longest();
    rows.push({ name, agentId, co, args, took, hold });
    console.log(
      `${name.padEnd(28)} ${ms(took).padStart(10)} ${ms(hold).padStart(12)}${answer.error ? `   (${answer.error.slice(0, 60)})` : ""}`,
    );
  }
  probe.stop();
  probe = null;
  const slowest = rows.reduce((a, b) => (b.took > a.took ? b : a));
  const check = rows.find((r) => r.name === "get_calendar_actions");
  const checkRead = Math.min(
    rawRead(["events", "sources", "proposals", "commitments"]),
    rawRead(["events", "sources", "proposals", "commitments"]),
  );
  const chief = await agentFor("quenby", "");
  const recalls = [];
  for (const query of ["合意", "agreed", "pricing", "nothing"]) {
    const t = performance.now();
    await chief.call("recall", { query, limit: 12 });
    recalls.push([query, performance.now() - t]);
  }
  const notesRead = Math.min(rawRead(["notes"]), rawRead(["notes"]));
  // The slowest again, with the user deciding a card while it works.
  const agent = await agentFor(slowest.agentId, slowest.co);
  const running = agent.call(
    slowest.name,
    slowest.name === "report_calendar_events" ? { events: acmeEvents.map((e) => ({ ...e, title: `${e.title}.` })) } : slowest.args,
  );
  await new Promise((r) => setTimeout(r, Math.min(200, slowest.took / 4)));
  const during = await decide(4);
  await running;
  const longest = Math.max(...rows.map((r) => r.hold));
  console.log();
  console.log(`longest hold of any tool: ${ms(longest)} (goal under 100 ms)`);
  console.log(
    `calendar check (get_calendar_actions): ${ms(check.took)} against its rows read raw ${ms(checkRead)}: ${(check.took / checkRead).toFixed(2)}x (goal within 3x)`,
  );
  for (const [query, took] of recalls)
    console.log(
      `recall ${JSON.stringify(query)} over a day's notes: ${ms(took)} against the notes read raw ${ms(notesRead)}: ${(took / notesRead).toFixed(2)}x`,
    );
  console.log(
    `decide_proposal alone: ${ms(median(alone))}; during ${slowest.name} (${ms(slowest.took)}): ${ms(during.ms)}${during.ok ? "" : ` failed: ${during.error}`}; ratio ${(during.ms / median(alone)).toFixed(2)}x (goal within 2x)`,
  );
} finally {
  probe?.stop();
  for (const a of agents.values()) await a.close();
  await host.close();
  ws.cleanup();
}
