// The queue of open proposals: their order, how each one is shown and answered, the Today
// lines about them, and the decision cards of the chat.
import calendarCards from "../../../../contract/calendar-cards.json";
import { FOREST, lightDarkPair } from "../core/colours";
import { withDocFields } from "../core/doc-fields";
import { plainOutside, visibleLines } from "../core/outside-text";
import type { CompanyDoc, ProposalAction, ProposalDoc, WorkspaceState } from "../core/records";
import type { UiFields } from "../core/ui-state";

export interface QueueActions {
  setUi(patch: UiFields): void;
  decide(id: string, approve: boolean): Promise<void>;
}

/** One open proposal as every list of the queue shows it. */
export interface QueueEntry extends ProposalDoc {
  fullText: string;
  /** The whole text; drawn with `ProposalText`, which shows the first line and folds the rest. */
  text: string;
  /** What approval does, one line each; empty for a card that changes nothing or was filed without it. */
  effect: string[];
  /** For an approved card left undone because what it showed changed: what changed, one line each; else empty. */
  changes?: string[];
  agent: string;
  color: string;
  yes: string;
  no: string;
  onYes(): Promise<void>;
  onNo(): Promise<void>;
}

export interface QueueSection {
  proposals: QueueEntry[];
  proposalCount: number;
  /** The first entry with its text cut to the first line; null with nothing open. */
  topProposal: QueueEntry | null;
  hasProposals: boolean;
  noProposals: boolean;
  okHeadline: string;
  okSub: string;
}

export const QUEUE_TEXT = {
  // The end of the chat with nothing open; Today has its own line (`quiet`).
  empty: "Nothing is waiting for your OK. The agents keep working; you hear from them when it matters.",
  quiet: "Agents keep working in the background. You hear from them only when it matters.",
  headline: (n: number) => (n === 1 ? `${n} change from your agents` : `${n} changes from your agents`),
  allQuiet: "All quiet",
  waits: (names: string) => `${names}. Each one waits for you — nothing happens on its own.`,
  cardHead: (count: number) => `Needs your OK · ${count}`,
  decisionHead: (agent: string) => `Needs your OK · ${agent}`,
  approved: "Approved",
  outdated: "Not done: this changed after you approved it.",
  unsaid: "Filed before cards said what approving them does: skip it and ask for it again.",
  notNow: "Not now",
  dismiss: "Dismiss",
  yes: "Yes",
  no: "No",
} as const;

const RANKS: Readonly<Partial<Record<ProposalAction, number>>> = {
  "rules-change": 0,
  cleanup: 0,
  "commitments-change": 0,
  "calendar-plan": 1,
  "mirror-ask": 2,
  "allow-tool": 3,
  "focus-block": 4,
  "calendar-move": 5,
  "overlap-note": 6,
};

const str = (v: unknown): string => (typeof v === "string" ? v : "");
const AGENT_NAME_MAX = 60;
const ANSWER_MAX = 40;
const EFFECT_LINE_MAX = 1000;
const sortOf = (p: ProposalDoc) => (typeof p.sort === "number" && Number.isFinite(p.sort) ? p.sort : 0);

export function proposalRank(action: unknown): number {
  return typeof action === "string" && Object.hasOwn(RANKS, action) ? RANKS[action as ProposalAction]! : 7;
}

/** Open while the status is absent or "open". */
export function isOpenProposal(p: ProposalDoc | null | undefined): boolean {
  return !!p && typeof p.id === "string" && (p.status === undefined || p.status === null || p.status === "open");
}

/** An approved card the tool server left undone because what it showed changed; it waits to be dismissed. */
export function isOutdatedProposal(p: ProposalDoc | null | undefined): boolean {
  return !!p && typeof p.id === "string" && p.status === "outdated";
}

/** Open and outdated proposals by rank, then newest `sort` first; ties keep workspace order. */
export function proposalQueue(proposals: readonly (ProposalDoc | null | undefined)[]): ProposalDoc[] {
  return proposals
    .filter((p): p is ProposalDoc => isOpenProposal(p) || isOutdatedProposal(p))
    .map((p, i) => ({ p, i, rank: proposalRank(p.action), sort: sortOf(p) }))
    .sort((a, b) => a.rank - b.rank || b.sort - a.sort || a.i - b.i)
    .map((x) => x.p);
}

/** The non-blank lines of a text: the first one and the rest. */
export function splitProposalText(text: unknown): { first: string; rest: string[] } {
  const lines = str(text)
    .split(/\r\n|\n|\r/)
    .filter((line) => line.trim() !== "");
  return { first: lines[0] ?? "", rest: lines.slice(1) };
}

// Written by the tool server in the app's words; a stored card of an older build may still carry hidden characters.
function storedLines(value: unknown): string[] {
  const lines = Array.isArray(value) ? value : typeof value === "string" ? value.split(/\r\n|\n|\r/) : [];
  return lines.map((line) => (typeof line === "string" ? plainOutside(line, EFFECT_LINE_MAX) : "")).filter((line) => line !== "");
}

/** The card's effect lines as stored (a list, or one text), blank ones dropped. */
export function proposalEffect(p: Pick<ProposalDoc, "effect">): string[] {
  return storedLines(p.effect);
}

// Cards the Calendar agent carries out: one filed before cards carried an effect is never carried
// out, so it is shown as one to file again rather than under the agent's own labels.
const CALENDAR_CARDS: ReadonlySet<string> = new Set(calendarCards.kinds);

/** Whether the card can only be skipped: left undone after approval, or a calendar card without an effect. */
export function onlySkipped(p: Pick<ProposalDoc, "status" | "action" | "effect">): boolean {
  return p.status === "outdated" || (CALENDAR_CARDS.has(str(p.action)) && proposalEffect(p).length === 0);
}

/** What the queue says of a card that can only be skipped, under its own first line; empty for any other card. */
export function proposalChanged(p: Pick<ProposalDoc, "status" | "changed" | "action" | "effect">): string[] {
  if (p.status === "outdated") return [QUEUE_TEXT.outdated, ...storedLines(p.changed)];
  return onlySkipped(p) ? [QUEUE_TEXT.unsaid] : [];
}

export function proposalAgentName(p: ProposalDoc): string {
  return plainOutside(str(p.agent) || str(p.agentId), AGENT_NAME_MAX);
}

/** The entry's company colour, else the accent colour. */
export function proposalColour(p: ProposalDoc, companies: ReadonlyMap<string, CompanyDoc>, dark: boolean): string {
  const company = typeof p.co === "string" ? companies.get(p.co) : undefined;
  const own = str(company?.color);
  if (own) return own;
  return dark ? lightDarkPair(FOREST.color) : FOREST.color;
}

/** Sends the answer; approving a review also opens the Commitments screen. */
export async function decideProposal(entry: Pick<ProposalDoc, "id" | "action">, approve: boolean, actions: QueueActions): Promise<void> {
  await actions.decide(entry.id, approve);
  if (approve && entry.action === "review") actions.setUi({ view: "commitments" });
}

export function okTexts(entries: readonly Pick<QueueEntry, "agent">[]): { okHeadline: string; okSub: string } {
  if (entries.length === 0) return { okHeadline: QUEUE_TEXT.allQuiet, okSub: QUEUE_TEXT.quiet };
  const names = [...new Set(entries.map((e) => e.agent))].slice(0, 3);
  return { okHeadline: QUEUE_TEXT.headline(entries.length), okSub: QUEUE_TEXT.waits(names.join(", ")) };
}

export function companyMap(workspace: Pick<WorkspaceState, "companies">): Map<string, CompanyDoc> {
  return new Map((workspace.companies ?? []).filter((c): c is CompanyDoc => !!c && typeof c.id === "string").map((c) => [c.id, c]));
}

/** What the handlers read when they run, refreshed on every build so a remembered entry never acts on stale actions. */
interface Live {
  actions: QueueActions;
}

function makeEntry(p: ProposalDoc, companies: ReadonlyMap<string, CompanyDoc>, dark: boolean, live: Live): QueueEntry {
  // The agent's own words, with nothing in them hidden from the user that the model would read.
  const fullText = visibleLines(p.text).join("\n");
  const skipOnly = onlySkipped(p);
  return withDocFields(
    {
      fullText,
      text: fullText,
      // A card that can only be skipped says why, and offers no approval.
      effect: skipOnly ? [] : proposalEffect(p),
      changes: proposalChanged(p),
      agent: proposalAgentName(p),
      color: proposalColour(p, companies, dark),
      yes: skipOnly ? "" : plainOutside(p.yes, ANSWER_MAX) || QUEUE_TEXT.yes,
      no: skipOnly ? QUEUE_TEXT.dismiss : plainOutside(p.no, ANSWER_MAX) || QUEUE_TEXT.no,
      onYes: () => decideProposal(p, true, live.actions),
      onNo: () => decideProposal(p, false, live.actions),
    },
    p,
  );
}

export interface QueueMemo {
  key?: readonly unknown[];
  entries?: QueueEntry[];
  live?: Live;
}

export interface QueueInput {
  workspace: WorkspaceState;
  ui: { quenbyOpen?: unknown };
  dark: boolean;
  actions: QueueActions;
  memo?: QueueMemo;
}

/** The queue entries, made once per proposals list and colours. */
export function queueEntries(workspace: WorkspaceState, dark: boolean, actions: QueueActions, memo: QueueMemo = {}): QueueEntry[] {
  const live = (memo.live ??= { actions });
  live.actions = actions;
  const key = [workspace.proposals, workspace.companies, dark];
  if (memo.entries && memo.key && memo.key.every((k, i) => k === key[i])) return memo.entries;
  const companies = companyMap(workspace);
  const entries = proposalQueue(workspace.proposals ?? []).map((p) => makeEntry(p, companies, dark, live));
  memo.key = key;
  memo.entries = entries;
  return entries;
}

export function buildQueueSection({ workspace, ui, dark, actions, memo }: QueueInput): QueueSection {
  const proposals = queueEntries(workspace, dark, actions, memo);
  const panelOpen = ui.quenbyOpen === true;
  const working = (Array.isArray(workspace.running) && workspace.running.length > 0) || workspace.settings?.quenby?.typing === true;
  const first = proposals[0];
  return {
    proposals,
    proposalCount: proposals.length,
    topProposal: first ? { ...first, text: splitProposalText(first.fullText).first.trim() } : null,
    hasProposals: proposals.length > 0 && !panelOpen,
    noProposals: proposals.length === 0 && !panelOpen && !working,
    ...okTexts(proposals),
  };
}

export type DecisionState = "open" | "approved" | "skipped";

/** A proposal card inside the chat history, placed just after the message that announced it. */
export interface DecisionCard {
  id: string;
  /** Milliseconds of `createdAt` plus one; null when it has no readable time. */
  at: number | null;
  head: string;
  text: string;
  effect: string[];
  /** As the queue entry's `changes`. */
  changes?: string[];
  color: string;
  state: DecisionState;
  /** "Approved" or "Not now" once answered; empty while open. */
  answer: string;
  yes: string;
  no: string;
  onYes(): Promise<void>;
  onNo(): Promise<void>;
}

const CHAT_ACTIONS = new Set(["rules-change", "cleanup", "commitments-change"]);

/** Every proposal, open or decided, filed by the chief of staff or changing rules, cleanup or commitments. */
export function decisionCards(workspace: WorkspaceState, dark: boolean, actions: QueueActions): DecisionCard[] {
  const companies = companyMap(workspace);
  const live: Live = { actions };
  const cards: DecisionCard[] = [];
  for (const p of workspace.proposals ?? []) {
    if (!p || typeof p.id !== "string") continue;
    if (p.agentId !== "quenby" && !(typeof p.action === "string" && CHAT_ACTIONS.has(p.action))) continue;
    // An outdated card still waits: to be dismissed.
    const state: DecisionState =
      isOpenProposal(p) || isOutdatedProposal(p) ? "open" : p.status === "approved" || p.status === "done" ? "approved" : "skipped";
    const created = Date.parse(str(p.createdAt));
    const entry = makeEntry(p, companies, dark, live);
    cards.push({
      id: p.id,
      at: Number.isFinite(created) ? created + 1 : null,
      head: QUEUE_TEXT.decisionHead(entry.agent),
      text: entry.fullText,
      effect: entry.effect,
      changes: entry.changes ?? [],
      color: entry.color,
      state,
      answer: state === "approved" ? QUEUE_TEXT.approved : state === "skipped" ? QUEUE_TEXT.notNow : "",
      yes: entry.yes,
      no: entry.no,
      onYes: entry.onYes,
      onNo: entry.onNo,
    });
  }
  return cards;
}
