// What the stdio transport leaves to the server: a call whose arguments are
// not an object gets the one-sentence refusal every tool gives (the SDK would
// answer a multi-line validation dump); a message longer than the transport
// takes stops the server with a sentence (the SDK would close the transport
// and leave the process up and deaf); any other fault of the transport is told
// on standard error.
import { PassThrough } from "node:stream";
import { STDIO_DEFAULT_MAX_BUFFER_SIZE } from "@modelcontextprotocol/sdk/shared/stdio.js";
import { isObject } from "./json-text.mjs";
import { errorResult } from "./registry.mjs";

export const NOT_AN_OBJECT = "The arguments of a tool call must be an object of named values.";

// The answer to a message the SDK would refuse with a dump; null for the rest.
// Arguments of null stand for none, as they do for the tools.
export function refusalOf(message) {
  if (!isObject(message) || message.method !== "tools/call" || !isObject(message.params)) return null;
  const { params } = message;
  if (params.arguments === null) delete params.arguments;
  if (params.arguments === undefined || isObject(params.arguments)) return null;
  return message.id === undefined ? null : { jsonrpc: "2.0", id: message.id, result: errorResult(NOT_AN_OBJECT) };
}

// Puts refusalOf in front of the server's own handling; call after connect.
export function guardCalls(transport) {
  const pass = transport.onmessage;
  transport.onmessage = (message, extra) => {
    const refusal = refusalOf(message);
    if (refusal) transport.send(refusal).catch(() => {});
    else pass?.(message, extra);
  };
}

const tooLong = (max) => `a message longer than ${max / 1048576} MiB arrived, more than it reads at once; it stops.`;

// One sentence for any other fault of the transport, such as a line that is not JSON-RPC.
export function transportProblem(err) {
  const text = String(err && err.message ? err.message : err).split("\n")[0];
  return `a message could not be read and got no answer (${text}).`;
}

// The input as the transport gets it: whole lines. The SDK's own buffer
// searches all it holds again for every chunk, seconds for a message of a few
// MiB; here each byte is looked at once. A message longer than the transport's
// buffer calls stop with its sentence instead.
export function wholeLines(input, stop, max = STDIO_DEFAULT_MAX_BUFFER_SIZE) {
  const out = new PassThrough();
  let parts = [];
  let size = 0;
  const hold = (part) => {
    parts.push(part);
    size += part.length;
    return size <= max;
  };
  input.on("data", (chunk) => {
    let from = 0;
    for (let newline = chunk.indexOf(10); newline !== -1; newline = chunk.indexOf(10, from)) {
      if (!hold(chunk.subarray(from, newline + 1))) return stop(tooLong(max));
      out.write(parts.length === 1 ? parts[0] : Buffer.concat(parts, size));
      parts = [];
      size = 0;
      from = newline + 1;
    }
    if (from < chunk.length && !hold(chunk.subarray(from))) stop(tooLong(max));
  });
  input.on("end", () => out.end());
  input.on("error", (err) => out.emit("error", err));
  return out;
}
