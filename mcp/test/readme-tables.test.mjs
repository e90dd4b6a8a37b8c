// README.md prints the caller table and the bounds table from the code that holds them, so the
// two cannot drift: this test draws each table again and finds it there, line for line.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { WRITE_BOUNDS, LIST_BOUNDS } from "../src/bounds.mjs";
import { callersText } from "../src/callers.mjs";
import { CALLERS, loadTools } from "../src/registry.mjs";
import { MCP_DIR } from "./support/workspace.mjs";

const readme = readFileSync(join(MCP_DIR, "README.md"), "utf8");
const number = (n) => n.toLocaleString("en-US");

export function callerTable() {
  return [
    "| Tool | Serves | Every other caller reads |",
    "|---|---|---|",
    ...Object.entries(CALLERS).map(([name, [callers, refusal]]) => `| \`${name}\` | ${callersText(callers)} | ${refusal ?? "—"} |`),
  ].join("\n");
}

export function boundsTable() {
  return [
    "| Collection | What is counted | One agent | One company |",
    "|---|---|---|---|",
    ...WRITE_BOUNDS.map((b) => `| \`${b.collection}\` | ${b.counted} | ${number(b.perAgent)} | ${number(b.perCompany)} |`),
    ...LIST_BOUNDS.map((b) => `| \`${b.collection}\` | \`${b.list}\` of one document | ${number(b.max)} | ${number(b.max)} |`),
  ].join("\n");
}

test("README.md prints the caller table as the registry holds it, a line for every tool", async () => {
  const tools = await loadTools(join(MCP_DIR, "src", "tools"));
  assert.deepEqual(Object.keys(CALLERS).sort(), [...tools.keys()].sort());
  assert.ok(readme.includes(callerTable()), `README.md should hold:\n${callerTable()}`);
});

test("README.md prints the bounds table as the store's write path holds it", () => {
  assert.ok(readme.includes(boundsTable()), `README.md should hold:\n${boundsTable()}`);
});
