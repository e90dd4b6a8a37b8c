// The chat with the chief of staff: @-addressing, the entries in time order, run cards, reply
// formatting and the working indicator. Pure: the moment is an argument.
import { agentLabel, companyShortName } from "./agents";
import type { DecisionCard } from "../commitments/queue";
import type { AgentDoc, CompanyDoc, MessageDoc, RunDoc, RunStep, WorkspaceState } from "../core/records";

export const CHAT_TEXT = {
  ambiguous: (handle: string, labels: string[], suggestion: string | null) =>
    `“@${handle}” could be ${labels.join(", ")}.${suggestion ? ` Add the company, like @${suggestion}.` : ""}`,
  unknown: (handle: string, handles: string[]) =>
    handles.length ? `No agent called “@${handle}”. There is ${handles.map((h) => `@${h}`).join(", ")}.` : `No agent called “@${handle}”.`,
  sayWhat: (label: string) => `Say what the ${label} should do.`,
  hintAgent: (label: string) => `→ ${label}`,
  hintUnknown: (handle: string) => `? @${handle}`,
  hintNote: "Starts a new run with this as its brief. It reads the plan, not the chat above.",
  working: "Working",
  done: "Done",
  failed: "Failed",
  starting: "Starting",
  stop: "Stop",
  stopTitle: "Stop this run",
  unknownAgent: "Agent",
  steps: (n: number) => (n === 1 ? `▸ ${n} step` : `▸ ${n} steps`),
  typingSteps: "Working on it",
  thinking: "Thinking",
  agentsWorking: (n: number) => (n === 1 ? `${n} agent working · ` : `${n} agents working · `),
  quenbyAnd: "Quenby and ",
  quenbyWorking: "Quenby is working",
  stepCount: (n: number) => (n === 1 ? `${n} step` : `${n} steps`),
} as const;

const RUN_WINDOW_MS = 6 * 3600 * 1000;
const RUN_CARDS = 12;
const SHOWN_STEPS = new Set(["tool", "denied", "asked"]);

const str = (v: unknown): string => (typeof v === "string" ? v : "");

/**
 * Lower case, every run of characters other than letters, marks and digits (of any script,
 * as person ids keep them) as "-", no "-" at either end. Agents' handles and the suggestion
 * of an ambiguous one go through it, so what the hint names is what the parser reaches.
 */
export function handleSlug(text: string): string {
  return foldHandle(text)
    .replace(/[^\p{L}\p{M}\p{N}]+/gu, "-")
    .replace(/^-+|-+$/g, "");
}

// One form for composed and decomposed letters (a typed "ボ" may come either way).
const foldHandle = (text: string): string => text.normalize("NFC").toLowerCase();

export function agentHandles(agent: AgentDoc, companies: readonly CompanyDoc[]): string[] {
  const name = str(agent.name);
  const own = [str(agent.base), str(agent.service), name, name.replace(/\s*agent$/i, "")].map(handleSlug);
  const coSlug = companySlug(agent, companies);
  const all = coSlug ? [...own, ...own.map((h) => (h ? `${h}-${coSlug}` : ""))] : own;
  return [...new Set(all.filter((h) => h !== ""))];
}

function companySlug(agent: AgentDoc, companies: readonly CompanyDoc[]): string {
  const co = str(agent.co) ? companies.find((c) => c.id === agent.co) : undefined;
  return co ? handleSlug(companyShortName(co)) : "";
}

export type ChatAddress =
  | { kind: "quenby"; text: string }
  | { kind: "agent"; agent: AgentDoc; label: string; text: string }
  | { kind: "ambiguous"; handle: string; labels: string[]; suggestion: string | null }
  | { kind: "unknown"; handle: string; handles: string[] };

const ADDRESS = /^@([\p{L}\p{M}\p{N}_-]+)([\s\S]*)$/u;

const isChief = (a: AgentDoc) => a.base === "coordinator" || a.service === "Coordinator";

/** Who a handle reaches: the chief of staff, or the agents whose handles include it. */
function reach(handle: string, handles: ReadonlyMap<AgentDoc, string[]>): "quenby" | AgentDoc[] {
  if (handle === "quenby") return "quenby";
  const matches: AgentDoc[] = [];
  for (const [agent, own] of handles) {
    if (!own.includes(handle)) continue;
    if (isChief(agent)) return "quenby";
    matches.push(agent);
  }
  return matches;
}

/** A handle that reaches this agent alone: the typed one with the company, else its shortest. */
function workingHandle(
  agent: AgentDoc,
  typed: string,
  handles: ReadonlyMap<AgentDoc, string[]>,
  companies: readonly CompanyDoc[],
): string | null {
  const coSlug = companySlug(agent, companies);
  const own = [...(handles.get(agent) ?? [])].sort((a, b) => a.length - b.length);
  const tried = coSlug ? [`${typed}-${coSlug}`, ...own] : own;
  return (
    tried.find((h) => {
      const found = reach(h, handles);
      return found !== "quenby" && found.length === 1 && found[0] === agent;
    }) ?? null
  );
}

export function parseChatAddress(line: string, ws: Pick<WorkspaceState, "agents" | "companies">): ChatAddress {
  const trimmed = line.trim();
  const m = ADDRESS.exec(trimmed);
  if (!m) return { kind: "quenby", text: trimmed };
  const handle = foldHandle(m[1]!);
  const text = m[2]!.trim();
  const companies = ws.companies ?? [];
  const agents = (ws.agents ?? []).filter((a): a is AgentDoc => !!a && typeof a.id === "string");
  const handles = new Map(agents.map((a) => [a, agentHandles(a, companies)]));
  const matches = reach(handle, handles);
  if (matches === "quenby") return { kind: "quenby", text };
  if (matches.length === 1) return { kind: "agent", agent: matches[0]!, label: agentLabel(matches[0]!, companies), text };
  if (matches.length > 1) {
    const labelled = matches
      .map((a) => ({ agent: a, label: agentLabel(a, companies) }))
      .sort((a, b) => (a.label < b.label ? -1 : a.label > b.label ? 1 : 0));
    return {
      kind: "ambiguous",
      handle,
      labels: labelled.map((l) => l.label),
      suggestion: workingHandle(labelled[0]!.agent, handle, handles, companies),
    };
  }
  const known = agents
    .filter((a) => a.id !== "quenby")
    .map((a) => handleSlug(str(a.name).replace(/\s*agent$/i, "")))
    .filter((h) => h !== "");
  return { kind: "unknown", handle, handles: [...new Set(known)].sort() };
}

export function chatAddressError(address: ChatAddress): string {
  if (address.kind === "ambiguous") return CHAT_TEXT.ambiguous(address.handle, address.labels, address.suggestion);
  if (address.kind === "unknown") return CHAT_TEXT.unknown(address.handle, address.handles);
  return "";
}

export interface ChatHint {
  text: string;
  note: string;
  known: boolean;
}

/** The hint under the input while a line starts with "@" and names someone other than the chief of staff. */
export function chatAddress(line: string, ws: Pick<WorkspaceState, "agents" | "companies">): ChatHint | null {
  if (!line.trimStart().startsWith("@")) return null;
  const address = parseChatAddress(line, ws);
  if (address.kind === "quenby") return null;
  if (address.kind === "agent") return { text: CHAT_TEXT.hintAgent(address.label), note: CHAT_TEXT.hintNote, known: true };
  return { text: CHAT_TEXT.hintUnknown(address.handle), note: chatAddressError(address), known: false };
}

export type ChatSend =
  | { kind: "none" }
  | { kind: "quenby"; text: string }
  | { kind: "toast"; text: string }
  | { kind: "run"; agentId: string; reason: string; message: MessageDoc };

/** What Enter does with a line. */
export function chatSendPlan(ws: Pick<WorkspaceState, "agents" | "companies">, line: string, nowMs: number): ChatSend {
  const trimmed = line.trim();
  if (!trimmed) return { kind: "none" };
  const address = parseChatAddress(trimmed, ws);
  if (address.kind === "quenby") return address.text ? { kind: "quenby", text: address.text } : { kind: "none" };
  if (address.kind !== "agent") return { kind: "toast", text: chatAddressError(address) };
  if (!address.text) return { kind: "toast", text: CHAT_TEXT.sayWhat(address.label) };
  const ms = Math.floor(nowMs);
  return {
    kind: "run",
    agentId: address.agent.id,
    reason: address.text,
    message: { id: `m${ms}u`, from: "user", text: trimmed, at: new Date(ms).toISOString(), sort: ms },
  };
}

export interface ReplyToken {
  text: string;
  bold: boolean;
}

/** A reply as lines of tokens: heading marks dropped, spans between double asterisks bold. */
export function formatReply(text: string): ReplyToken[][] {
  return text.split(/\r\n|\n|\r/).map((line) =>
    line
      .replace(/^\s*#+\s*/, "")
      .split("**")
      .map((part, i) => ({ text: part, bold: i % 2 === 1 }))
      .filter((t) => t.text !== ""),
  );
}

export function elapsedLabel(ms: number): string {
  const s = Math.max(0, Math.floor(ms / 1000));
  if (s < 60) return `${s}s`;
  return `${Math.floor(s / 60)}m ${String(s % 60).padStart(2, "0")}s`;
}

export interface StepLine {
  text: string;
  warn: boolean;
}

export function shownSteps(steps: unknown): StepLine[] {
  if (!Array.isArray(steps)) return [];
  return (steps as RunStep[])
    .filter((s) => !!s && SHOWN_STEPS.has(str(s.kind)))
    .map((s) => ({
      text: str(s.detail) ? `${str(s.text)} · ${str(s.detail)}` : str(s.text),
      warn: s.kind === "denied" || s.kind === "asked",
    }));
}

export interface RunCard {
  id: string;
  agentId: string;
  name: string;
  color: string;
  running: boolean;
  badge: string;
  meta: string;
  summary: string;
  steps: StepLine[];
}

const runStart = (r: RunDoc): number => {
  const ms = Date.parse(str(r.startedAt));
  return Number.isFinite(ms) ? ms : NaN;
};

export function runCard(run: RunDoc, ws: Pick<WorkspaceState, "agents" | "companies">, nowMs: number): RunCard {
  const agent = (ws.agents ?? []).find((a) => a?.id === run.agentId);
  const co = (ws.companies ?? []).find((c) => c.id === (str(run.co) || str(agent?.co)));
  const name = str(agent?.name) || str(run.agent) || CHAT_TEXT.unknownAgent;
  const running = run.status === "running";
  const start = runStart(run);
  const end = running ? nowMs : Date.parse(str(run.endedAt));
  const elapsed = Number.isFinite(start) && Number.isFinite(end) ? elapsedLabel(end - start) : "";
  const model = str(run.model).replace(/^claude-/, "");
  return {
    id: run.id,
    agentId: str(run.agentId),
    name: co ? `${name} · ${companyShortName(co)}` : name,
    color: str(co?.color),
    running,
    badge: running ? CHAT_TEXT.working : run.status === "ok" ? CHAT_TEXT.done : CHAT_TEXT.failed,
    meta: [model, elapsed].filter((x) => x).join(" · "),
    summary: running ? "" : str(run.summary),
    steps: shownSteps(run.log),
  };
}

/** Runs still going or started within six hours of the shown time: the last twelve of the collection. */
export function chatRuns(runs: readonly (RunDoc | null | undefined)[], shownMs: number): RunDoc[] {
  return runs
    .filter((r): r is RunDoc => !!r && typeof r.id === "string" && (r.status === "running" || shownMs - runStart(r) <= RUN_WINDOW_MS))
    .slice(-RUN_CARDS);
}

export type ChatEntry =
  | { kind: "message"; key: string; at: number; message: MessageDoc; mine: boolean; lines: ReplyToken[][]; steps: StepLine[] }
  | { kind: "run"; key: string; at: number; run: RunDoc }
  | { kind: "decision"; key: string; at: number; card: DecisionCard };

const ID_MS = /^m(\d+)[uq]$/;

/** A message's time: `at`, else the milliseconds of its id, else its sort; null without any. */
export function messageTime(m: MessageDoc): number | null {
  const at = Date.parse(str(m.at));
  if (Number.isFinite(at)) return at;
  const id = ID_MS.exec(str(m.id));
  if (id) return Number(id[1]);
  return typeof m.sort === "number" && Number.isFinite(m.sort) ? m.sort : null;
}

/** Messages, run cards and decision cards, oldest first; a message without a time keeps its place after the one before it. */
/** A message's lines and steps, by the message: the page keeps unchanged documents as the same objects. */
export type MessageMemo = WeakMap<MessageDoc, Pick<Extract<ChatEntry, { kind: "message" }>, "lines" | "steps">>;

export function chatEntries(
  ws: Pick<WorkspaceState, "messages" | "runs">,
  shownMs: number,
  cards: readonly DecisionCard[],
  memo: MessageMemo = new WeakMap(),
): ChatEntry[] {
  const entries: ChatEntry[] = [];
  let previous = -Infinity;
  for (const m of ws.messages ?? []) {
    if (!m || typeof m.id !== "string") continue;
    const at = messageTime(m) ?? previous;
    previous = at;
    const mine = m.from === "user";
    // Formatted when first drawn: a long conversation shows only its last messages.
    const shown = () => {
      let made = memo.get(m);
      if (!made) {
        const text = str(m.text);
        made = {
          lines: mine ? text.split(/\r\n|\n|\r/).map((line) => [{ text: line, bold: false }]) : formatReply(text),
          steps: mine ? [] : shownSteps(m.steps),
        };
        memo.set(m, made);
      }
      return made;
    };
    entries.push({
      kind: "message",
      key: `m:${m.id}`,
      at,
      message: m,
      mine,
      get lines() {
        return shown().lines;
      },
      get steps() {
        return shown().steps;
      },
    });
  }
  for (const run of chatRuns(ws.runs ?? [], shownMs)) {
    const at = runStart(run);
    entries.push({ kind: "run", key: `r:${run.id}`, at: Number.isFinite(at) ? at : Infinity, run });
  }
  for (const card of cards) entries.push({ kind: "decision", key: `d:${card.id}`, at: card.at ?? Infinity, card });
  return entries
    .map((e, i) => ({ e, i }))
    .sort((a, b) => (a.e.at === b.e.at ? a.i - b.i : a.e.at < b.e.at ? -1 : 1))
    .map((x) => x.e);
}

export interface Activity {
  text: string;
  dots: { id: string; color: string }[];
  steps: string;
}

/** The working indicator of the closed dock; null while nothing runs and the chief of staff is quiet. */
export function quenbyActivity(ws: Pick<WorkspaceState, "agents" | "companies" | "runs" | "running" | "settings">): Activity | null {
  const running = Array.isArray(ws.running) ? ws.running : [];
  const typing = ws.settings?.quenby?.typing === true;
  if (running.length === 0 && !typing) return null;
  const companies = ws.companies ?? [];
  const agents = running.map((id) => (ws.agents ?? []).find((a) => a?.id === id)).filter((a): a is AgentDoc => !!a);
  let text = "";
  if (running.length > 0) {
    const names = agents.map((a) => companyShortName(companies.find((c) => c.id === a.co)) || str(a.name));
    const services = new Set(agents.map((a) => str(a.service)));
    const service = agents.length > 0 && services.size === 1 ? ` ${[...services][0]!.toLowerCase()}` : "";
    text = `${CHAT_TEXT.agentsWorking(running.length)}${names.join(", ")}${service}`;
  }
  if (typing) text = text ? `${CHAT_TEXT.quenbyAnd}${text.charAt(0).toLowerCase()}${text.slice(1)}` : CHAT_TEXT.quenbyWorking;
  const liveRuns = (ws.runs ?? []).filter((r) => r?.status === "running" && running.includes(str(r.agentId)));
  const stepTotal =
    (typing ? shownSteps(ws.settings?.quenby?.steps).length : 0) + liveRuns.reduce((n, r) => n + shownSteps(r.log).length, 0);
  return {
    text,
    dots: agents.slice(0, 4).map((a) => ({ id: a.id, color: str(companies.find((c) => c.id === a.co)?.color) })),
    steps: CHAT_TEXT.stepCount(stepTotal),
  };
}

export interface TypingEntry {
  label: string;
  steps: StepLine[];
}

export function typingEntry(ws: Pick<WorkspaceState, "settings">): TypingEntry | null {
  const session = ws.settings?.quenby;
  if (session?.typing !== true) return null;
  const steps = shownSteps(session.steps);
  return { label: Array.isArray(session.steps) && session.steps.length > 0 ? CHAT_TEXT.typingSteps : CHAT_TEXT.thinking, steps };
}
