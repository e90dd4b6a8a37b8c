#!/usr/bin/env node
// A stand-in of the tool server: newline-delimited JSON-RPC (MCP) on stdio.
//
//   node mcp-stub.mjs [--tools name,name,...]
//
// Lists the given tools (default: get_overview), answers every call with a
// short text, and logs its start (with the ZDX_* environment) and each call
// as JSON lines into mcp-stub.jsonl beside ZDX_DB (or MCP_STUB_LOG).
import { appendFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";

const i = process.argv.indexOf("--tools");
const tools = (i > 0 ? process.argv[i + 1] : "get_overview").split(",").filter(Boolean);
const logFile = process.env.MCP_STUB_LOG ||
  (process.env.ZDX_DB ? join(dirname(process.env.ZDX_DB), "mcp-stub.jsonl") : null);

function log(entry) {
  if (logFile) appendFileSync(logFile, JSON.stringify(entry) + "\n");
}

function send(message) {
  process.stdout.write(JSON.stringify({ jsonrpc: "2.0", ...message }) + "\n");
}

log({
  ev: "start", tools, pid: process.pid,
  env: Object.fromEntries(Object.entries(process.env).filter(([k]) => k.startsWith("ZDX_"))),
});

createInterface({ input: process.stdin }).on("line", (line) => {
  let msg;
  try {
    msg = JSON.parse(line);
  } catch {
    return;
  }
  if (msg.id === undefined || msg.id === null) return; // notifications
  switch (msg.method) {
    case "initialize":
      send({
        id: msg.id,
        result: {
          protocolVersion: msg.params?.protocolVersion ?? "2025-06-18",
          capabilities: { tools: {} },
          serverInfo: { name: "mcp-stub", version: "0.0.0" },
        },
      });
      break;
    case "tools/list":
      send({
        id: msg.id,
        result: {
          tools: tools.map((name) => ({
            name,
            description: `Stub tool ${name}`,
            inputSchema: { type: "object", properties: {}, additionalProperties: true },
          })),
        },
      });
      break;
    case "tools/call":
      log({ ev: "call", name: msg.params?.name, arguments: msg.params?.arguments ?? null });
      send({
        id: msg.id,
        result: { content: [{ type: "text", text: `${msg.params?.name} ok` }] },
      });
      break;
    default:
      send({ id: msg.id, result: {} });
  }
});
