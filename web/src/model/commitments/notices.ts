// What is waiting for the user: the inbox items, the seen list and the notice batch.
import type { AgentDoc, RunDoc, WorkspaceState } from "../core/records";

export type InboxKind = "decision" | "draft" | "error" | "attention" | "message";

export interface InboxItem {
  id: string;
  kind: InboxKind;
  from: string;
  text: string;
  at: string;
  co: string | null;
  go: Record<string, unknown>;
}

/** The seen list keeps at most this many ids. */
export const NOTIFIED_LIMIT = 500;
/** Notices posted at once before the "and n more" notice. */
export const NOTICE_BATCH = 3;
const TEXT_LIMIT = 120;

export function shortenText(text: unknown): string {
  const flat = String(text ?? "")
    .replace(/\s+/g, " ")
    .trim();
  const chars = Array.from(flat);
  return chars.length > TEXT_LIMIT ? `${chars.slice(0, TEXT_LIMIT - 1).join("")}…` : flat;
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");
const coOf = (value: unknown): string | null => (typeof value === "string" && value ? value : null);

/** A time as an instant; null when missing or unreadable. */
function instant(at: string): number | null {
  if (!at) return null;
  const ms = Date.parse(at);
  return Number.isNaN(ms) ? null : ms;
}

/**
 * Latest first by the instant (writers use different offsets, so text order would lie);
 * ties and missing times by id.
 */
export function compareItems(a: InboxItem, b: InboxItem): number {
  return compareInstants(instant(a.at), instant(b.at), a, b);
}

function compareInstants(ta: number | null, tb: number | null, a: InboxItem, b: InboxItem): number {
  if (ta !== tb) {
    if (ta === null) return 1;
    if (tb === null) return -1;
    return tb - ta;
  }
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

function runTime(run: RunDoc): number | null {
  return instant(text(run.endedAt)) ?? instant(text(run.startedAt));
}

/** Each agent's newest finished run. */
/** Each agent's newest run that has ended, by agent id. */
export function newestFinishedRuns(runs: readonly RunDoc[]): Map<string, RunDoc> {
  const newest = new Map<string, RunDoc>();
  for (const run of runs) {
    if (typeof run.agentId !== "string" || run.status === "running") continue;
    const held = newest.get(run.agentId);
    if (!held || (runTime(run) ?? -Infinity) > (runTime(held) ?? -Infinity)) newest.set(run.agentId, run);
  }
  return newest;
}

export interface CollectOptions {
  quenbyOpen?: boolean;
}

/** What collectInboxItems reads: a reload that keeps these as the same objects gives the same items. */
export function inboxInputs(ws: WorkspaceState | null | undefined): readonly unknown[] {
  return [ws?.agents, ws?.proposals, ws?.roadmaps, ws?.program_updates, ws?.runs, ws?.attention, ws?.messages];
}

export function collectInboxItems(ws: WorkspaceState, options: CollectOptions = {}): InboxItem[] {
  const items: InboxItem[] = [];
  const agents = ws.agents ?? [];
  // Looked up by id, the first of each id winning: agents and items can both run to thousands.
  const agentsById = firstById(agents);
  const agentName = (id: unknown): string => text(agentsById.get(id)?.name);

  for (const p of ws.proposals ?? []) {
    if (p.status !== undefined && p.status !== null && p.status !== "open") continue;
    items.push({
      id: `proposal:${p.id}`,
      kind: "decision",
      from: text(p.agent) || agentName(p.agentId) || "An agent",
      text: shortenText(p.text),
      at: text(p.createdAt),
      co: coOf(p.co),
      go: { view: "flow" },
    });
  }

  const programs = ws.roadmaps ?? [];
  const programsById = firstById(programs);
  for (const program of programs) {
    const draft = program.draft;
    if (!draft || typeof draft !== "object") continue;
    items.push({
      id: `draft:${program.id}:${typeof draft.version === "number" ? draft.version : 0}`,
      kind: "draft",
      from: "Roadmap agent",
      text: shortenText(`A plan for ${text(program.name)} is waiting for your OK — ${text(draft.summary) || "review it in Context"}`),
      at: text(draft.draftedAt),
      co: coOf(program.co),
      go: { view: "plan", planId: program.id, planTab: "context" },
    });
  }

  for (const update of ws.program_updates ?? []) {
    if (update.status !== "draft") continue;
    const program = programsById.get(update.roadmapId);
    const period = text(update.period);
    items.push({
      id: `update:${update.id}`,
      kind: "draft",
      from: "Roadmap agent",
      text: shortenText(`An update for ${program ? text(program.name) : "a program"} is ready to review${period ? ` — ${period}` : ""}`),
      at: text(update.draftedAt),
      co: coOf(update.co),
      go: { view: "plan", planId: update.roadmapId ?? null, planTab: "updates" },
    });
  }

  const newest = newestFinishedRuns(ws.runs ?? []);
  const failedAgents = new Set<string>();
  for (const [agentId, run] of newest) {
    // A deleted agent's failure has no screen to open and nothing left to fix.
    if (run.status !== "error" || !agentsById.has(agentId)) continue;
    failedAgents.add(agentId);
    items.push({
      id: `run:${run.id}`,
      kind: "error",
      from: text(run.agent) || agentName(agentId) || "An agent",
      text: shortenText(text(run.summary) || `${text(run.reason) || "A run"} failed`),
      at: text(run.endedAt) || text(run.startedAt),
      co: coOf(run.co),
      go: { view: "agent", agentId },
    });
  }
  for (const agent of agents as AgentDoc[]) {
    const error = text(agent.lastError);
    if (!error || failedAgents.has(agent.id)) continue;
    items.push({
      id: `agent:${agent.id}:${error}`,
      kind: "error",
      from: text(agent.name),
      text: shortenText(error),
      at: "",
      co: coOf(agent.co),
      go: { view: "agent", agentId: agent.id },
    });
  }

  for (const item of ws.attention ?? []) {
    if (item.status !== "new") continue;
    items.push({
      id: `attention:${item.id}`,
      kind: "attention",
      from: `${text(item.author)} · ${text(item.channel)}`,
      text: shortenText(item.text),
      at: text(item.at),
      co: coOf(item.co),
      go: { view: "today" },
    });
  }

  const message = options.quenbyOpen ? null : lastMessageItem(ws);
  if (message) items.push(message);

  // compareItems' order, with each item's instant read once rather than at every comparison.
  const instants = new Map(items.map((item) => [item, instant(item.at)]));
  return items.sort((a, b) => compareInstants(instants.get(a)!, instants.get(b)!, a, b));
}

/** The chief of staff's last word, waiting while the panel is closed; null when the user spoke last. */
export function lastMessageItem(ws: Pick<WorkspaceState, "messages">): InboxItem | null {
  let last: (typeof ws.messages)[number] | undefined;
  for (const m of ws.messages ?? []) if (!last || (m.sort ?? 0) >= (last.sort ?? 0)) last = m;
  if (!last || last.from !== "quenby") return null;
  return {
    id: `message:${last.id}`,
    kind: "message",
    from: "Quenby",
    text: shortenText(last.text),
    at: text(last.at),
    co: null,
    go: { quenbyOpen: true },
  };
}

/**
 * `item` put into items already in compareItems' order, where sorting them all again would put it:
 * opening and closing the panel only adds or drops the last message, so it sorts nothing.
 */
export function withInboxItem(items: readonly InboxItem[], item: InboxItem): InboxItem[] {
  const at = instant(item.at);
  let lo = 0;
  let hi = items.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (compareInstants(instant(items[mid]!.at), at, items[mid]!, item) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return [...items.slice(0, lo), item, ...items.slice(lo)];
}

function firstById<T extends { id?: unknown }>(docs: readonly T[]): Map<unknown, T> {
  const byId = new Map<unknown, T>();
  for (const doc of docs) if (doc && !byId.has(doc.id)) byId.set(doc.id, doc);
  return byId;
}

export interface NotifiedDiff {
  fresh: InboxItem[];
  seen: string[];
}

/**
 * Only the newest 500 items count: with more waiting, a seen list cut from all of them would
 * drop a current id, find it fresh on the next pass and rewrite `notified` without end.
 */
export function diffNotified(items: readonly InboxItem[], notified: unknown): NotifiedDiff {
  const considered = items.slice(0, NOTIFIED_LIMIT);
  if (!Array.isArray(notified)) return { fresh: [], seen: considered.map((i) => i.id) };
  const current = new Set(considered.map((i) => i.id));
  const before = new Set<string>();
  const kept: string[] = [];
  for (const id of notified) {
    if (typeof id !== "string" || before.has(id)) continue;
    before.add(id);
    if (current.has(id)) kept.push(id);
  }
  const fresh = considered.filter((i) => !before.has(i.id));
  return { fresh, seen: [...kept, ...fresh.map((i) => i.id)] };
}

export function sameIds(a: readonly string[], b: unknown): boolean {
  return Array.isArray(b) && a.length === b.length && a.every((id, i) => id === b[i]);
}

function clockMinutes(text: unknown): number | null {
  const m = typeof text === "string" ? /^(\d{1,2}):(\d{2})$/.exec(text) : null;
  if (!m) return null;
  const h = Number(m[1]);
  const min = Number(m[2]);
  return h < 24 && min < 60 ? h * 60 + min : null;
}

/** `minutes` is the local time of day in minutes. */
export function inQuietHours(minutes: number, quietStart: unknown, quietEnd: unknown): boolean {
  const start = clockMinutes(quietStart);
  const end = clockMinutes(quietEnd);
  if (start === null || end === null || start === end) return false;
  return start < end ? minutes >= start && minutes < end : minutes >= start || minutes < end;
}

export interface Notice {
  title: string;
  body: string;
}

/** The newest three as notices, then one that counts the rest. */
export function noticeBatch(items: readonly InboxItem[]): Notice[] {
  const notices = items.slice(0, NOTICE_BATCH).map((i) => ({ title: i.from, body: i.text }));
  const rest = items.length - NOTICE_BATCH;
  if (rest > 0) notices.push({ title: "Zarn", body: `and ${rest} more waiting for you.` });
  return notices;
}
