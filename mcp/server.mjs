#!/usr/bin/env node
// Zarn's tool server: the agents' own tools over MCP on standard input/output,
// on the workspace file the app shares (ZDX_DB).
//
// Environment: ZDX_DB (workspace file), ZDX_AGENT_ID ("quenby" for the chief
// of staff), ZDX_RUN_ID, ZDX_COMPANY_ID (empty unless a per-company agent).
//
// Interface for tool modules:
// - Every src/tools/*.mjs exports `tools`, a list of
//   { name, description, inputSchema /* JSON Schema object, see src/schema.mjs */,
//     handler: (ctx, args) => resultJson /* may be async */ }.
//   The registry (src/registry.mjs) checks args against inputSchema before the
//   handler runs; the result is sent as JSON text.
// - ctx (src/context.mjs): { store, agentId, runId, companyId, isChief };
//   inScope(ctx, co), scoped(ctx, docs), requireCompany(ctx, co), requireDoc(...).
// - ctx.store (src/store.mjs): getDoc, listDocs, putDoc, patchDoc, mergeDoc,
//   deleteDoc, getSetting, putSetting, transaction(fn): fn reads and computes
//   without the write lock and may run again when the workspace moved under it,
//   so it keeps its effects to the store; its writes land in one short
//   BEGIN IMMEDIATE. New documents meet the bounds of src/bounds.mjs there.
// - Every tool has a line in the caller table (CALLERS in src/registry.mjs).
// - Throw ToolError (src/tool-error.mjs) with one sentence to refuse a call;
//   anything else thrown is reported with a generic sentence and rolled back.
// - Shared helpers: src/ids.mjs, src/times.mjs, src/proposals.mjs
//   (writeProposal, writeRequest), src/settings.mjs.
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const HERE = dirname(fileURLToPath(import.meta.url));

function stop(sentence) {
  process.stderr.write(`zarn tool server: ${sentence}\n`);
  process.exit(1);
}

// Why the modules cannot be used, when that is the trouble: a native module
// built for another node (it is loaded on first use), or no install at all.
function moduleProblem(err) {
  const text = String(err && err.message);
  if (err && (err.code === "ERR_DLOPEN_FAILED" || /NODE_MODULE_VERSION|compiled against a different Node\.js|ELF/.test(text))) {
    return `its SQLite module was built for another Node.js than ${process.version}; run npm ci in ${HERE} with this node.`;
  }
  if (err && (err.code === "ERR_MODULE_NOT_FOUND" || /Could not locate the bindings/.test(text))) {
    return `its modules are not installed; run npm ci in ${HERE}.`;
  }
  return null;
}

async function importModules() {
  try {
    const [{ Server }, { StdioServerTransport }, types, store] = await Promise.all([
      import("@modelcontextprotocol/sdk/server/index.js"),
      import("@modelcontextprotocol/sdk/server/stdio.js"),
      import("@modelcontextprotocol/sdk/types.js"),
      import("./src/store.mjs"),
    ]);
    return { Server, StdioServerTransport, types, store };
  } catch (err) {
    stop(moduleProblem(err) ?? `it could not load its modules (${String(err && err.message).split("\n")[0]}).`);
  }
}

async function main() {
  const major = Number(process.versions.node.split(".")[0]);
  if (major < 20) stop(`it needs Node.js 20 or later, and this node is ${process.version}.`);

  const { Server, StdioServerTransport, types, store: storeModule } = await importModules();
  const { makeContext } = await import("./src/context.mjs");
  const { loadTools, listTools, callTool } = await import("./src/registry.mjs");
  const { guardCalls, transportProblem, wholeLines } = await import("./src/stdio-guard.mjs");

  let store;
  try {
    store = storeModule.openStore(process.env.ZDX_DB, { agentId: process.env.ZDX_AGENT_ID ?? "" });
  } catch (err) {
    stop(err && err.name === "ToolError" ? err.message : moduleProblem(err) ?? `the workspace file cannot be opened (${err.message}).`);
  }
  const ctx = makeContext(store, process.env);
  const tools = await loadTools(join(HERE, "src", "tools"));
  const log = (line) => process.stderr.write(`zarn tool server: ${line}\n`);

  const server = new Server({ name: "zarn", version: "0.2.0" }, { capabilities: { tools: {} } });
  server.setRequestHandler(types.ListToolsRequestSchema, async () => ({ tools: listTools(tools) }));
  server.setRequestHandler(types.CallToolRequestSchema, async (request) =>
    callTool(tools, ctx, request.params.name, request.params.arguments, log));

  const close = (code = 0) => {
    try { store.close(); } catch { /* closing at exit */ }
    process.exit(code);
  };
  // The transport closes itself only after a fault it reported; nothing more
  // would reach the server, so it stops.
  server.onerror = (err) => log(transportProblem(err));
  server.onclose = () => close(1);
  const input = wholeLines(process.stdin, (sentence) => {
    log(sentence);
    close(1);
  });
  const transport = new StdioServerTransport(input, process.stdout);
  await server.connect(transport);
  guardCalls(transport);
  process.stdin.on("end", () => close(0));
  process.on("SIGTERM", () => close(0));
}

main().catch((err) => stop(`it stopped: ${err && err.message}`));
