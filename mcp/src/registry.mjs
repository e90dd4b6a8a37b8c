// Every module in tools/ exports `tools`: a list of
// { name, description, inputSchema, handler(ctx, args) }.
// The registry checks a call's arguments against the schema, then runs the
// handler; a ToolError becomes an error result with its sentence.
import { readdirSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { answerTooLarge } from "./bounds.mjs";
import { checkValue, publicSchema } from "./schema.mjs";
import { errorSentence, ToolError } from "./tool-error.mjs";

export async function loadTools(dir) {
  const files = readdirSync(dir).filter((f) => f.endsWith(".mjs")).sort();
  const tools = new Map();
  for (const file of files) {
    const mod = await import(pathToFileURL(join(dir, file)).href);
    for (const tool of mod.tools ?? []) {
      if (tools.has(tool.name)) throw new Error(`tool ${tool.name} is defined twice (${file})`);
      if (tool.inputSchema?.type !== "object") throw new Error(`tool ${tool.name} needs an object schema`);
      tools.set(tool.name, tool);
    }
  }
  return tools;
}

export function listTools(tools) {
  return [...tools.values()].map(({ name, description, inputSchema }) => ({ name, description, inputSchema: publicSchema(inputSchema) }));
}

export function textResult(value) {
  return { content: [{ type: "text", text: JSON.stringify(value ?? null) }] };
}

export function errorResult(sentence) {
  return { isError: true, content: [{ type: "text", text: sentence }] };
}

export async function callTool(tools, ctx, name, args, log = () => {}) {
  const tool = tools.get(name);
  if (!tool) return errorResult(`There is no tool ${name}.`);
  try {
    const input = args ?? {};
    checkValue(tool.inputSchema, input);
    const result = textResult(await tool.handler(ctx, input));
    const tooLarge = answerTooLarge(result.content[0].text);
    return tooLarge ? errorResult(tooLarge) : result;
  } catch (err) {
    if (!(err instanceof ToolError)) log(`${name}: ${err && err.stack ? err.stack : err}`);
    return errorResult(errorSentence(err));
  }
}

export { ToolError };
