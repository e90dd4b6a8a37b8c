// Commitments as the screens show them: the lists, the card labels, and the user's actions
// on them (status changes with Undo and the run requests they write for planning).
import { DateTime } from "luxon";
import { companyShort } from "../calendar/calendar";
import { FOREST, lightDarkPair } from "../core/colours";
import { dateLabel } from "../core/date-label";
import { withDocFields } from "../core/doc-fields";
import { LOCALE, type Frame } from "../core/frame";
import { companyMap } from "./queue";
import type { CommitmentDoc, CompanyDoc, StoredCollection, WorkspaceState } from "../core/records";
import type { UiFields } from "../core/ui-state";

export interface CommitmentActions {
  setUi(patch: UiFields): void;
  toast(text: string): void;
  offerUndo(label: string, reversal: () => unknown): void;
  patch(collection: StoredCollection, id: string, patch: Record<string, unknown>): Promise<unknown>;
  request(fields: { service: string; reason: string }): Promise<unknown>;
  sendToQuenby(text: string): Promise<unknown>;
}

/** A commitment decorated for display, with its actions. */
export interface CommitmentCard extends CommitmentDoc {
  id: string;
  text: string;
  kindLabel: string;
  coName: string;
  color: string;
  tint: string;
  deep: string;
  statusLabel: string;
  hasDue: boolean;
  dueLabel: string;
  hasBlock: boolean;
  block: string;
  onKeep(): Promise<void>;
  onDismiss(): Promise<void>;
  onMine(): Promise<void>;
  onDone(): Promise<void>;
  onSnooze(): Promise<void>;
  onNudge(): void;
  onProject(): void;
}

export interface ReviewCandidates {
  label: string;
  note: string;
  onReview(): void;
}

export interface CommitmentsSection {
  cCandidates: CommitmentCard[];
  cConfirmed: CommitmentCard[];
  cWaiting: CommitmentCard[];
  cDone: CommitmentCard[];
  priorities: CommitmentCard[];
  candidateCountVisible: number;
  noCandidates: boolean;
  confirmedCount: number;
  /** The review with the chief of staff, while focus-filtered candidates exist. */
  reviewCandidates: ReviewCandidates | null;
}

export const COMMITMENT_TEXT = {
  personal: "Personal",
  commitment: "Commitment",
  followUp: "Follow-up",
  status: {
    candidate: "needs your decision",
    confirmed: "on your list",
    waiting: (owner: string) => `waiting on ${owner || "someone"}`,
    completed: "done",
    dismissed: "dismissed",
  },
  dueToday: "Due today",
  due: (due: string) => `Due ${due}`,
  since: (since: string) => `Since ${since}`,
  done: (done: string) => `Done ${done}`,
  coveredBy: (title: string, start: string) => (start ? `In ${title} · ${start}` : `In ${title}`),
  kept: {
    followUp: (owner: string) => `Waiting on ${owner || "them"}. It sits under Waiting on others until they deliver.`,
    commitment: "Added to your list. Quenby will find it a focus block.",
  },
  dismissed: "Dismissed. The evidence stays with the note.",
  completed: "One less thing on your mind.",
  snoozed: "Snoozed until tomorrow. It returns in the morning brief.",
  mine: (text: string) => `“${text}” is yours now. Quenby will find it a focus block.`,
  nudge: (owner: string, text: string) =>
    `Draft a short, friendly nudge I can send to ${owner || "them"} about “${text}”. I’ll send it myself.`,
  review: (n: number, short: string | null) =>
    `Let's review the ${n} suggested ${n === 1 ? "commitment" : "commitments"} waiting for a decision${short ? ` for ${short}` : ""}. Some are mine, some are follow-ups I chase with the people on the call, and some should be dropped.`,
  reviewLabel: "Review with Quenby",
  reviewNote: "Sort each one into yours, a follow-up to chase, or drop, then apply it in one go.",
  planConfirmed: "a commitment was confirmed",
  planMine: "a follow-up became your own commitment",
} as const;

const PRIORITY_COUNT = 5;
const PLAN = "Plan";
const str = (v: unknown): string => (typeof v === "string" ? v : "");

// ---------------------------------------------------------------- dates and labels

export function todayShortLabel(frame: Pick<Frame, "now">): string {
  return dateLabel(frame.now.toISODate() ?? "");
}

export function tomorrowKey(frame: Pick<Frame, "now">): string {
  return frame.now.plus({ days: 1 }).toISODate() ?? "";
}

/** Hidden while `snoozedUntil` is a date later than today (compared as text). */
export function isSnoozed(c: CommitmentDoc, todayKey: string): boolean {
  return typeof c.snoozedUntil === "string" && c.snoozedUntil > todayKey;
}

export function statusLabel(c: CommitmentDoc): string {
  const t = COMMITMENT_TEXT.status;
  switch (c.status) {
    case "candidate":
      return t.candidate;
    case "confirmed":
      return t.confirmed;
    case "waiting":
      return t.waiting(str(c.owner));
    case "completed":
      return t.completed;
    case "dismissed":
      return t.dismissed;
    default:
      return "";
  }
}

export function dueLabel(c: CommitmentDoc, todayKey: string): string {
  const due = str(c.due);
  if (due) return c.dueDate === todayKey ? COMMITMENT_TEXT.dueToday : COMMITMENT_TEXT.due(due);
  const since = str(c.since);
  if (since) return COMMITMENT_TEXT.since(since);
  const done = str(c.done);
  return done ? COMMITMENT_TEXT.done(done) : "";
}

/** The covering meeting with its start in the zone, else the commitment's own block text. */
export function blockLabel(c: CommitmentDoc, zone: string): string {
  const cover = c.coveredBy;
  if (cover && typeof cover === "object") {
    const start = DateTime.fromISO(str(cover.start), { zone, locale: LOCALE });
    return COMMITMENT_TEXT.coveredBy(str(cover.title), start.isValid ? start.toFormat("ccc HH:mm") : "");
  }
  return str(c.block);
}

// ---------------------------------------------------------------- status changes with Undo

/** The fields a status change writes: the status, the completion day when completing, and the extra fields. */
export function statusPatch(
  status: string,
  frame: Pick<Frame, "now" | "todayKey">,
  extra: Record<string, unknown> = {},
): Record<string, unknown> {
  const patch: Record<string, unknown> = { status };
  if (status === "completed") {
    patch.done = todayShortLabel(frame);
    patch.doneDate = frame.todayKey;
  }
  return Object.assign(patch, extra);
}

/** Every key of `patch` back to its value in `before`, null where it had none. */
export function undoPatch(before: CommitmentDoc, patch: Record<string, unknown>): Record<string, unknown> {
  const back: Record<string, unknown> = {};
  for (const key of Object.keys(patch)) back[key] = Object.hasOwn(before, key) && before[key] !== undefined ? before[key] : null;
  return back;
}

/** What the handlers read when they run: the newest workspace, the actions and the moment. */
export interface CommitmentLive {
  actions: CommitmentActions;
  latest: () => WorkspaceState;
  frame: Frame;
}

function findCommitment(workspace: WorkspaceState, id: string): CommitmentDoc | undefined {
  return (workspace.commitments ?? []).find((c): c is CommitmentDoc => !!c && c.id === id);
}

/**
 * Patches the status (and extra fields) and offers Undo of exactly those fields. The
 * commitment is read from the newest workspace at the click. A failed patch has already
 * shown its error, so it offers no Undo. Resolves to whether the patch was stored.
 */
export async function setCommitmentStatus(
  live: CommitmentLive,
  id: string,
  status: string,
  message: string,
  extra: Record<string, unknown> = {},
): Promise<boolean> {
  const { actions, frame } = live;
  const before = findCommitment(live.latest(), id);
  const patch = statusPatch(status, frame, extra);
  try {
    await actions.patch("commitments", id, patch);
  } catch {
    return false;
  }
  if (before) {
    const back = undoPatch(before, patch);
    actions.offerUndo(message, () => actions.patch("commitments", id, back));
  } else actions.toast(message);
  return true;
}

/** A run request for planning, written whatever became of the patch; Undo leaves it. */
function askPlan(actions: CommitmentActions, reason: string): Promise<void> {
  return actions.request({ service: PLAN, reason }).then(
    () => undefined,
    () => undefined,
  );
}

export interface CommitmentContext {
  companies: ReadonlyMap<string, CompanyDoc>;
  todayKey: string;
  zone: string;
  dark: boolean;
  live: CommitmentLive;
}

function accent(dark: boolean) {
  const pick = (hex: string) => (dark ? lightDarkPair(hex) : hex);
  return { color: pick(FOREST.color), tint: pick(FOREST.tint), deep: pick(FOREST.deep) };
}

export function decorateCommitment(c: CommitmentDoc, ctx: CommitmentContext): CommitmentCard {
  const { live } = ctx;
  const id = c.id;
  const company = typeof c.co === "string" ? ctx.companies.get(c.co) : undefined;
  const colours = company ? { color: str(company.color), tint: str(company.tint), deep: str(company.deep) } : accent(ctx.dark);
  const text = str(c.text);
  const block = blockLabel(c, ctx.zone);
  // The card's fields win over the commitment's of the same name.
  const card = {
    color: colours.color,
    tint: colours.tint,
    deep: colours.deep,
    id,
    text,
    kindLabel: str(c.kind) || COMMITMENT_TEXT.commitment,
    coName: (company && companyShort(company)) || COMMITMENT_TEXT.personal,
    statusLabel: statusLabel(c),
    hasDue: str(c.due) !== "" || str(c.since) !== "" || str(c.done) !== "",
    dueLabel: dueLabel(c, ctx.todayKey),
    hasBlock: block !== "",
    block,
    onKeep: async () => {
      const now = newestCopy(live, c);
      if (now.kind === COMMITMENT_TEXT.followUp) {
        const extra = str(now.since) ? {} : { since: todayShortLabel(live.frame) };
        await setCommitmentStatus(live, id, "waiting", COMMITMENT_TEXT.kept.followUp(str(now.owner)), extra);
        return;
      }
      await setCommitmentStatus(live, id, "confirmed", COMMITMENT_TEXT.kept.commitment);
      await askPlan(live.actions, COMMITMENT_TEXT.planConfirmed);
    },
    onDismiss: async () => {
      await setCommitmentStatus(live, id, "dismissed", COMMITMENT_TEXT.dismissed);
    },
    onMine: async () => {
      const now = newestCopy(live, c);
      await setCommitmentStatus(live, id, "confirmed", COMMITMENT_TEXT.mine(str(now.text)), {
        kind: COMMITMENT_TEXT.commitment,
        owner: null,
        since: null,
      });
      await askPlan(live.actions, COMMITMENT_TEXT.planMine);
    },
    onDone: async () => {
      await setCommitmentStatus(live, id, "completed", COMMITMENT_TEXT.completed);
    },
    onSnooze: async () => {
      const now = newestCopy(live, c);
      await setCommitmentStatus(live, id, str(now.status) || "confirmed", COMMITMENT_TEXT.snoozed, {
        snoozedUntil: tomorrowKey(live.frame),
      });
    },
    onNudge: () => {
      const now = newestCopy(live, c);
      live.actions.setUi({ quenbyOpen: true });
      void live.actions.sendToQuenby(COMMITMENT_TEXT.nudge(str(now.owner), str(now.text))).catch(() => undefined);
    },
    onProject: () => {
      const project = str(newestCopy(live, c).project);
      if (project) live.actions.setUi({ view: "project", projectId: project, projectTab: "overview" });
      else live.actions.setUi({ view: "commitments" });
    },
  };
  return withDocFields(card, c);
}

/** The newest stored copy of a drawn commitment at the click, else what was drawn. */
function newestCopy(live: CommitmentLive, c: CommitmentDoc): CommitmentDoc {
  return findCommitment(live.latest(), c.id) ?? c;
}

// ---------------------------------------------------------------- lists

export function liveCommitments(commitments: readonly (CommitmentDoc | null | undefined)[], todayKey: string): CommitmentDoc[] {
  return commitments.filter((c): c is CommitmentDoc => !!c && typeof c.id === "string" && !isSnoozed(c, todayKey));
}

/** A focused company keeps its own commitments and those of no company. */
export function inFocus(c: CommitmentDoc, focus: string | null): boolean {
  return focus === null || !c.co || c.co === focus;
}

export interface CommitmentLists {
  candidates: CommitmentDoc[];
  confirmed: CommitmentDoc[];
  waiting: CommitmentDoc[];
  done: CommitmentDoc[];
  priorities: CommitmentDoc[];
}

export function commitmentLists(
  commitments: readonly (CommitmentDoc | null | undefined)[],
  focus: string | null,
  frame: Pick<Frame, "now" | "todayKey">,
): CommitmentLists {
  const weekAgo = frame.now.minus({ days: 7 }).toISODate() ?? "";
  const lists: CommitmentLists = { candidates: [], confirmed: [], waiting: [], done: [], priorities: [] };
  const open: CommitmentDoc[] = [];
  for (const c of liveCommitments(commitments, frame.todayKey)) {
    if (!inFocus(c, focus)) continue;
    if (c.status === "candidate") lists.candidates.push(c);
    else if (c.status === "confirmed") lists.confirmed.push(c);
    else if (c.status === "waiting") lists.waiting.push(c);
    else if (c.status === "completed" && !(typeof c.doneDate === "string" && c.doneDate !== "" && c.doneDate < weekAgo)) lists.done.push(c);
    if (c.status === "confirmed" || c.status === "candidate") open.push(c);
  }
  const dated = (c: CommitmentDoc) => typeof c.dueDate === "string" && c.dueDate !== "";
  // Array.prototype.sort is stable: equal dates keep workspace order.
  lists.priorities = open
    .sort((a, b) => {
      if (!dated(a) || !dated(b)) return (dated(a) ? 0 : 1) - (dated(b) ? 0 : 1);
      return a.dueDate! < b.dueDate! ? -1 : a.dueDate! > b.dueDate! ? 1 : 0;
    })
    .slice(0, PRIORITY_COUNT);
  return lists;
}

/** A project's commitments other than dismissed ones, snoozed ones included, decorated. */
export function projectCommitmentCards(workspace: WorkspaceState, projectId: string, ctx: CommitmentContext): CommitmentCard[] {
  return (workspace.commitments ?? [])
    .filter((c): c is CommitmentDoc => !!c && typeof c.id === "string" && c.project === projectId && c.status !== "dismissed")
    .map((c) => decorateCommitment(c, ctx));
}

// ---------------------------------------------------------------- the section

export interface CommitmentsMemo {
  key?: readonly unknown[];
  value?: Omit<CommitmentsSection, "reviewCandidates"> & { review: { n: number; short: string | null } };
  live?: CommitmentLive;
  /** Each commitment's card while the companies, the day, the zone and the mode stay: a change rebuilds only its own. */
  cards?: { key: readonly unknown[]; byDoc: WeakMap<CommitmentDoc, CommitmentCard> };
}

export interface CommitmentsInput {
  workspace: WorkspaceState;
  ui: { focus?: unknown };
  frame: Frame;
  dark: boolean;
  actions: CommitmentActions;
  latest: () => WorkspaceState;
  memo?: CommitmentsMemo;
}

/** A decoration context whose handlers follow the newest workspace; for screens outside this section. */
export function commitmentContext(input: Omit<CommitmentsInput, "ui" | "memo">, live?: CommitmentLive): CommitmentContext {
  return {
    companies: companyMap(input.workspace),
    todayKey: input.frame.todayKey,
    zone: input.frame.zone,
    dark: input.dark,
    live: live ?? { actions: input.actions, latest: input.latest, frame: input.frame },
  };
}

export function buildCommitmentsSection(input: CommitmentsInput): CommitmentsSection {
  const { workspace, ui, frame, dark, actions, latest } = input;
  const memo = input.memo ?? {};
  const live = (memo.live ??= { actions, latest, frame });
  Object.assign(live, { actions, latest, frame });
  const focus = typeof ui.focus === "string" && ui.focus ? ui.focus : null;
  const key = [workspace.commitments, workspace.companies, focus, frame.todayKey, frame.zone, dark];
  let value = memo.value;
  if (!value || !memo.key || !memo.key.every((k, i) => k === key[i])) {
    const ctx = commitmentContext(input, live);
    const lists = commitmentLists(workspace.commitments ?? [], focus, frame);
    const cardKey = [workspace.companies, frame.todayKey, frame.zone, dark];
    if (!memo.cards || !memo.cards.key.every((k, i) => k === cardKey[i])) memo.cards = { key: cardKey, byDoc: new WeakMap() };
    const byDoc = memo.cards.byDoc;
    const card = (c: CommitmentDoc) => {
      let made = byDoc.get(c);
      if (!made) byDoc.set(c, (made = decorateCommitment(c, ctx)));
      return made;
    };
    const focusCo = focus ? ctx.companies.get(focus) : undefined;
    const cCandidates = lists.candidates.map(card);
    const cConfirmed = lists.confirmed.map(card);
    // The priorities are open ones, so each already has its card in one of those two lists.
    const priority = (c: CommitmentDoc) => {
      const at = lists.candidates.indexOf(c);
      return at >= 0 ? cCandidates[at]! : cConfirmed[lists.confirmed.indexOf(c)]!;
    };
    value = {
      cCandidates,
      cConfirmed,
      cWaiting: lists.waiting.map(card),
      cDone: lists.done.map(card),
      priorities: lists.priorities.map(priority),
      candidateCountVisible: lists.candidates.length,
      noCandidates: lists.candidates.length === 0,
      confirmedCount: lists.confirmed.length,
      review: { n: lists.candidates.length, short: focusCo ? companyShort(focusCo) : null },
    };
    memo.key = key;
    memo.value = value;
  }
  const { review, ...lists } = value;
  return {
    ...lists,
    reviewCandidates:
      review.n > 0
        ? {
            label: COMMITMENT_TEXT.reviewLabel,
            note: COMMITMENT_TEXT.reviewNote,
            onReview: () => {
              live.actions.setUi({ quenbyOpen: true });
              void live.actions.sendToQuenby(COMMITMENT_TEXT.review(review.n, review.short)).catch(() => undefined);
            },
          }
        : null,
  };
}

/** The section's lists left empty, for screens that show none of them. */
export const NO_COMMITMENTS: CommitmentsSection = Object.freeze({
  cCandidates: [],
  cConfirmed: [],
  cWaiting: [],
  cDone: [],
  priorities: [],
  candidateCountVisible: 0,
  noCandidates: true,
  confirmedCount: 0,
  reviewCandidates: null,
}) as CommitmentsSection;
