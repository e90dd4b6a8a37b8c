#!/usr/bin/env node
// A loopback stand-in of the model service for the real agent tool.
//
//   node model-standin.mjs --script turns.json --port-file PORT --log requests.jsonl
//
// It listens on 127.0.0.1 (a free port, written to the port file), logs every
// request as one JSON line, and answers POST /v1/messages with a scripted
// server-sent-event stream. The turn played is the number of assistant
// messages already in the request, so extra requests never shift the script.
//
// Script: {"turns": [[block, ...], ...]} where a block is {"text": "..."} or
// {"tool_use": {"name": "...", "input": {...}}}; a turn may instead be
// {"status": 401, "body": {...}} to answer with an error, or {"hang": true} to
// open the stream and never finish it (a run that only ends when stopped).
// Past the last turn the answer is a short text. The script is read again for
// every request, so a test can change what comes next. A string "$result.a.0.b"
// in a tool use's input stands for that field of the latest tool result (JSON),
// for ids the tool server made up during the run.
import { createServer } from "node:http";
import { appendFileSync, readFileSync, writeFileSync } from "node:fs";

function arg(name) {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : undefined;
}

const scriptFile = arg("--script");
const portFile = arg("--port-file");
const logFile = arg("--log");
let counter = 0;

function log(entry) {
  if (logFile) appendFileSync(logFile, JSON.stringify(entry) + "\n");
}

function sse(res, type, data) {
  res.write(`event: ${type}\ndata: ${JSON.stringify({ type, ...data })}\n\n`);
}

// The latest tool result of the conversation, parsed; null when there is none or it is not JSON.
function latestResult(messages) {
  for (const m of [...messages].reverse()) {
    const block = Array.isArray(m.content) ? m.content.findLast((b) => b && b.type === "tool_result") : null;
    if (!block) continue;
    const text = typeof block.content === "string" ? block.content : (block.content ?? []).map((c) => c.text ?? "").join("");
    try {
      return JSON.parse(text);
    } catch {
      return null;
    }
  }
  return null;
}

function fillResults(value, result) {
  if (typeof value === "string" && value.startsWith("$result.")) {
    return value.slice("$result.".length).split(".").reduce((at, key) => (at == null ? undefined : at[key]), result);
  }
  if (Array.isArray(value)) return value.map((v) => fillResults(v, result));
  if (value && typeof value === "object") return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, fillResults(v, result)]));
  return value;
}

function playTurn(res, model, blocks) {
  res.writeHead(200, { "content-type": "text/event-stream", "cache-control": "no-cache" });
  const usage = { input_tokens: 10, output_tokens: 5 };
  sse(res, "message_start", {
    message: { id: `msg_${++counter}`, type: "message", role: "assistant", model, content: [],
               stop_reason: null, stop_sequence: null, usage },
  });
  let usedTool = false;
  blocks.forEach((block, index) => {
    if (block.tool_use) {
      usedTool = true;
      const id = `toolu_${counter}_${index}`;
      sse(res, "content_block_start", {
        index, content_block: { type: "tool_use", id, name: block.tool_use.name, input: {} },
      });
      sse(res, "content_block_delta", {
        index, delta: { type: "input_json_delta", partial_json: JSON.stringify(block.tool_use.input ?? {}) },
      });
    } else {
      sse(res, "content_block_start", { index, content_block: { type: "text", text: "" } });
      sse(res, "content_block_delta", { index, delta: { type: "text_delta", text: block.text ?? "" } });
    }
    sse(res, "content_block_stop", { index });
  });
  sse(res, "message_delta", {
    delta: { stop_reason: usedTool ? "tool_use" : "end_turn", stop_sequence: null },
    usage: { output_tokens: 5 },
  });
  sse(res, "message_stop", {});
  res.end();
}

const server = createServer((req, res) => {
  const chunks = [];
  req.on("data", (c) => chunks.push(c));
  req.on("end", () => {
    const path = req.url.split("?")[0];
    let body = null;
    try {
      body = JSON.parse(Buffer.concat(chunks).toString("utf8"));
    } catch {
      body = null;
    }
    log({ method: req.method, path, headers: req.headers, body });
    if (req.method !== "POST" || path !== "/v1/messages" || !body || !body.stream) {
      // count_tokens and anything else: a harmless answer.
      res.writeHead(200, { "content-type": "application/json" });
      res.end(JSON.stringify({ input_tokens: 10 }));
      return;
    }
    const messages = Array.isArray(body.messages) ? body.messages : [];
    const turnIndex = messages.filter((m) => m.role === "assistant").length;
    const script = JSON.parse(readFileSync(scriptFile, "utf8"));
    const turn = script.turns[turnIndex] ?? [{ text: "Done." }];
    if (turn && turn.hang) {
      res.writeHead(200, { "content-type": "text/event-stream", "cache-control": "no-cache" });
      res.write(": held open\n\n");
      return;
    }
    if (!Array.isArray(turn)) {
      res.writeHead(turn.status ?? 500, { "content-type": "application/json" });
      res.end(JSON.stringify(turn.body ?? { type: "error", error: { type: "api_error", message: "scripted" } }));
      return;
    }
    const result = latestResult(messages);
    const filled = turn.map((b) => (b.tool_use ? { tool_use: { ...b.tool_use, input: fillResults(b.tool_use.input, result) } } : b));
    playTurn(res, body.model ?? "claude-standin", filled);
  });
});

server.listen(0, "127.0.0.1", () => {
  writeFileSync(portFile, String(server.address().port));
});
process.on("SIGTERM", () => process.exit(0));
