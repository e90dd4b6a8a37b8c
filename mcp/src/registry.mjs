// Every module in tools/ exports `tools`: a list of
// { name, description, inputSchema, handler(ctx, args) }.
// The registry refuses a caller the tool does not serve (CALLERS), checks a
// call's arguments against the schema, then runs the handler; a ToolError
// becomes an error result with its sentence.
import { readdirSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { answerTooLarge } from "./bounds.mjs";
import { callerOf, serves } from "./callers.mjs";
import { checkValue, publicSchema } from "./schema.mjs";
import { errorSentence, ToolError } from "./tool-error.mjs";

const EVERY = ["agents"];
const CALENDAR_AGENTS = ["company:calendar", "company:calwatch", "service:calendar", "service:calwatch"];
const WRITE_CALENDAR = "Only a Calendar agent reports a calendar or carries out its changes.";

// Who may call what: every tool, the callers it serves (see callers.mjs), and the one sentence
// every other caller gets before the handler runs. README.md prints this table.
export const CALLERS = {
  get_overview: [EVERY],
  search_events: [EVERY],
  run_service: [EVERY],
  create_proposal: [EVERY],
  add_commitment: [
    ["chief"],
    "Only the chief of staff puts what the user says onto the list; another agent suggests a commitment with create_proposal.",
  ],
  list_commitments: [EVERY],
  propose_commitment_changes: [EVERY],
  list_open_commitments: [EVERY],
  open_screen: [EVERY],
  get_note: [EVERY],
  recall: [EVERY],
  import_note: [EVERY],
  get_pending_notes: [EVERY],
  report_note_analysis: [EVERY],
  get_attention_task: [EVERY],
  report_attention_items: [EVERY],
  get_today_context: [EVERY],
  save_brief: [["service:today"], "The brief covers every company; only the Today agent writes it."],
  save_playbooks: [EVERY],
  get_week_plan: [EVERY],
  propose_meeting_link: [EVERY],
  get_roadmap_context: [EVERY],
  set_plan_language: [["chief"], "Only the chief of staff records the plan language, from the user's answer."],
  propose_roadmap: [EVERY],
  propose_tasks: [EVERY],
  propose_breakdown: [EVERY],
  propose_risks: [EVERY],
  draft_program_update: [EVERY],
  preview_rules: [EVERY],
  propose_rules: [["chief", ...CALENDAR_AGENTS], "Only the chief of staff or a Calendar agent proposes keep/skip rules."],
  set_calendar_reading: [["chief"], "Only the chief of staff switches a calendar on or off for reading, from the user's own answer."],
  request_cleanup: [["chief"], "The cleanup covers every calendar; only the chief of staff asks for it."],
  get_calendar_task: [EVERY],
  report_calendar_events: [CALENDAR_AGENTS, WRITE_CALENDAR],
  get_calendar_actions: [CALENDAR_AGENTS, WRITE_CALENDAR],
  complete_calendar_actions: [CALENDAR_AGENTS, WRITE_CALENDAR],
  get_calendar_watch: [EVERY],
  report_calendar_watch: [CALENDAR_AGENTS, WRITE_CALENDAR],
};

export async function loadTools(dir) {
  const files = readdirSync(dir)
    .filter((f) => f.endsWith(".mjs"))
    .sort();
  const tools = new Map();
  for (const file of files) {
    const mod = await import(pathToFileURL(join(dir, file)).href);
    for (const tool of mod.tools ?? []) {
      if (tools.has(tool.name)) throw new Error(`tool ${tool.name} is defined twice (${file})`);
      if (tool.inputSchema?.type !== "object") throw new Error(`tool ${tool.name} needs an object schema`);
      if (!CALLERS[tool.name]) throw new Error(`tool ${tool.name} has no line in the caller table`);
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
    const [callers, refusal] = CALLERS[name];
    if (!serves(callers, callerOf(ctx))) return errorResult(refusal);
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
