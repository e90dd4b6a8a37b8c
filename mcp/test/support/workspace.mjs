// Test workspaces: a real workspace file written by zarn-headless, and a real
// tool server reached through the SDK's client over stdio.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import Database from "better-sqlite3";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const HERE = dirname(fileURLToPath(import.meta.url));
export const MCP_DIR = resolve(HERE, "..", "..");
export const SERVER = join(MCP_DIR, "server.mjs");

export function headlessBinary() {
  const named = process.env.ZARN_HEADLESS_BIN;
  const candidates = [
    named,
    join(MCP_DIR, "..", "build", "test", "zarn-headless"),
    join(MCP_DIR, "..", "build", "dev", "zarn-headless"),
  ].filter(Boolean);
  const found = candidates.find((p) => existsSync(p));
  if (!found) throw new Error("zarn-headless is not built; set ZARN_HEADLESS_BIN");
  return found;
}

// Calls visit with each JSON message the stream writes, one a line.
function onJsonLines(stream, visit) {
  let buffer = "";
  stream.on("data", (chunk) => {
    buffer += chunk;
    const lines = buffer.split("\n");
    buffer = lines.pop();
    for (const line of lines) visit(JSON.parse(line));
  });
}

// zarn-headless on a data folder: `call` sends one command and answers its
// reply; `changes` counts the change events it sent.
// `env` adds to or replaces the host's environment (a running scheduler, fakes).
export function openHost(home, env = {}) {
  const child = spawn(headlessBinary(), [], {
    env: { PATH: process.env.PATH, HOME: home, ZDX_HOME: home, TZ: process.env.TZ ?? "UTC", ZDX_TEST_HOLD_SCHEDULER: "1", ...env },
    stdio: ["pipe", "pipe", "inherit"],
  });
  const waiting = new Map();
  const host = { changes: 0, onChange: null };
  let next = 0;
  onJsonLines(child.stdout, (message) => {
    if (message.event === "zdx:changed") {
      host.changes += 1;
      host.onChange?.();
    } else if (waiting.has(message.id)) {
      waiting.get(message.id)(message);
      waiting.delete(message.id);
    }
  });
  const ended = new Promise((r) => child.on("exit", r));
  host.call = (cmd, args = {}) => {
    next += 1;
    const id = next;
    const answer = new Promise((r) => waiting.set(id, r));
    child.stdin.write(`${JSON.stringify({ id, cmd, args })}\n`);
    return answer;
  };
  host.close = async () => {
    child.stdin.end();
    await ended;
  };
  return host;
}

// A fresh data folder whose workspace file zarn-headless wrote from the snapshot.
export async function makeWorkspace(snapshot = {}) {
  const home = mkdtempSync(join(tmpdir(), "zarn-mcp-"));
  const host = openHost(home);
  const reply = await host.call("import_snapshot", { snapshot });
  await host.close();
  if (!reply.ok) throw new Error(`import_snapshot failed: ${reply.error}`);
  return { home, db: join(home, "zdx.sqlite3"), cleanup: () => rmSync(home, { recursive: true, force: true }) };
}

// A tool server for one agent on the workspace; `call` answers the parsed JSON
// result, or { error } with the error sentence.
export async function connect(db, { agentId = "quenby", companyId = "", runId = "run-test" } = {}) {
  const transport = new StdioClientTransport({
    command: process.execPath,
    args: [SERVER],
    env: {
      PATH: process.env.PATH,
      ZDX_DB: db,
      ZDX_AGENT_ID: agentId,
      ZDX_RUN_ID: runId,
      ZDX_COMPANY_ID: companyId,
      TZ: process.env.TZ ?? "UTC",
    },
    stderr: "pipe",
  });
  const client = new Client({ name: "zarn-test", version: "1.0.0" });
  await client.connect(transport);
  const call = async (name, args = {}) => {
    const result = await client.callTool({ name, arguments: args });
    const text = result.content?.[0]?.text ?? "";
    return result.isError ? { error: text } : JSON.parse(text);
  };
  return { client, call, close: () => client.close() };
}

// Reads the workspace file directly, as the app would.
export function readFile(db) {
  const conn = new Database(db, { readonly: true, fileMustExist: true });
  const docs = (collection) =>
    conn
      .prepare("SELECT json FROM docs WHERE collection = ? ORDER BY sort, updated_at, id")
      .all(collection)
      .map((r) => JSON.parse(r.json));
  const raw = (collection, id) => conn.prepare("SELECT json FROM docs WHERE collection = ? AND id = ?").get(collection, id)?.json;
  const setting = (key) => {
    const row = conn.prepare("SELECT json FROM settings WHERE key = ?").get(key);
    return row ? JSON.parse(row.json) : undefined;
  };
  return { docs, raw, setting, close: () => conn.close() };
}

// What fn reads from the workspace file, opened for it alone.
export function inFile(db, fn) {
  const file = readFile(db);
  try {
    return fn(file);
  } finally {
    file.close();
  }
}

// A suite's workspace and one agent's server on it, made before its tests and
// removed after them; `holder.ws` and `holder.agent` are set once ready.
export function useWorkspace(hooks, snapshot, agent = {}) {
  const holder = {};
  hooks.before(async () => {
    holder.ws = await makeWorkspace(typeof snapshot === "function" ? snapshot() : snapshot);
    holder.agent = await connect(holder.ws.db, agent);
  });
  hooks.after(async () => {
    await holder.agent?.close();
    holder.ws?.cleanup();
  });
  return holder;
}

// The tool server as a bare child process spoken to in JSON-RPC lines, for
// what a well-behaved client never sends. `request` answers the reply of that
// id; `exited` the exit code and everything written to standard error.
export function rawServer(db, { agentId = "quenby", companyId = "" } = {}) {
  const child = spawn(process.execPath, [SERVER], {
    env: {
      PATH: process.env.PATH,
      ZDX_DB: db,
      ZDX_AGENT_ID: agentId,
      ZDX_RUN_ID: "run-raw",
      ZDX_COMPANY_ID: companyId,
      TZ: process.env.TZ ?? "UTC",
    },
    stdio: ["pipe", "pipe", "pipe"],
  });
  child.stdin.on("error", () => {}); // a server that stopped closes the pipe under a long write
  let err = "";
  child.stderr.on("data", (c) => {
    err += c;
  });
  const exited = new Promise((r) => child.on("exit", (code) => r({ code, err })));
  const waiting = new Map();
  onJsonLines(child.stdout, (message) => {
    waiting.get(message.id)?.(message);
    waiting.delete(message.id);
  });
  let next = 0;
  const request = (method, params) => {
    next += 1;
    const answer = new Promise((r) => waiting.set(next, r));
    child.stdin.write(`${JSON.stringify({ jsonrpc: "2.0", id: next, method, params })}\n`);
    return answer;
  };
  const start = async () => {
    await request("initialize", { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "raw", version: "1" } });
    child.stdin.write(`${JSON.stringify({ jsonrpc: "2.0", method: "notifications/initialized" })}\n`);
  };
  return {
    child,
    request,
    start,
    exited,
    close: () => {
      child.stdin.end();
      return exited;
    },
  };
}
