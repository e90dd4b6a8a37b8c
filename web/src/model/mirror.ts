// Whether one meeting is copied to the other calendars: keep, skip or ask. The tool server's
// planning engine decides the same way, so the rule order and texts are fixed.
import { mirrorDecisionKey } from "./mirror-key";
import type { EventDoc, MirrorDecisionEvents, MirrorDecisions, MirrorMatch, MirrorRule } from "./records";
import { wallClockInZone, zoneClock, type ZoneClock } from "./zone-clock";

export { mirrorDecisionKey };

export interface MirrorContext {
  skip: readonly string[];
  mirrorRules: readonly MirrorRule[];
  decisions: MirrorDecisions;
  /** Which meeting each stored answer was given for; an answer without an entry counts for its key. */
  decisionEvents?: MirrorDecisionEvents;
  /** The profile's zone; absent means the local zone, which the caller then names. */
  zone: string;
  /** A clock for `zone` that the caller already holds (the calendar's, with its offset table). */
  clock?: ZoneClock;
  busyBlocks?: boolean;
  hubCopies?: boolean;
}

export interface MirrorVerdict {
  keep: boolean;
  ask: boolean;
  rule: MirrorRule | null;
  reason: string;
}

export type MirrorAnswer = "keep" | "skip" | null;

/** The decision key of an event, or null for one that takes no part in mirroring. */
export function eventDecisionKey(event: Pick<EventDoc, "co" | "externalId">): string | null {
  if (typeof event.co !== "string" || !event.co || typeof event.externalId !== "string" || !event.externalId) return null;
  return mirrorDecisionKey(event.co, event.externalId);
}

const BUSY = /^busy(?:\s*[-\u2013\u2014][\s\S]*)?$/i;

/** A Busy placeholder: "Busy", "busy – Tolvane", "BUSY-hold"; never copied. */
export function isBusyTitle(title: unknown): boolean {
  if (typeof title !== "string") return false;
  // Most titles fail on their first letter; only those that could match meet the pattern.
  const first = title.trimStart().charCodeAt(0) | 0x20;
  return first === 0x62 && BUSY.test(title.trim());
}

export function findSkipWord(title: unknown, skip: readonly unknown[]): string | null {
  const lowered = typeof title === "string" ? title.toLowerCase() : "";
  for (const word of skip) {
    if (typeof word !== "string") continue;
    const trimmed = word.trim();
    if (trimmed && lowered.includes(trimmed.toLowerCase())) return word;
  }
  return null;
}

const list = (value: unknown): unknown[] | null => (Array.isArray(value) ? value : null);

// What the rules read from one event, worked out once for all the rules tried on it.
interface EventFacts {
  event: EventDoc;
  title: string;
  calendarName: string;
  zone: string;
  clock: ZoneClock | undefined;
  wall: { hhmm: string; weekday: number } | null | undefined;
}

function factsOf(event: EventDoc, zone: string, clock: ZoneClock | undefined): EventFacts {
  return {
    event,
    title: typeof event.title === "string" ? event.title.toLowerCase() : "",
    calendarName: typeof event.calendarName === "string" ? event.calendarName.toLowerCase() : "",
    zone,
    clock: clock && clock.zone === zone ? clock : undefined,
    wall: undefined,
  };
}

// The non-blank words of a condition, trimmed and lowered, kept per list so that trying a rule
// on many events prepares its words once.
const preparedWords = new WeakMap<unknown[], string[]>();

function wordsOf(words: unknown[]): string[] {
  let prepared = preparedWords.get(words);
  if (!prepared) {
    prepared = words.filter((w): w is string => typeof w === "string" && w.trim() !== "").map((w) => w.trim().toLowerCase());
    preparedWords.set(words, prepared);
  }
  return prepared;
}

function containsAny(title: string, words: unknown[]): boolean {
  for (const w of wordsOf(words)) if (title.includes(w)) return true;
  return false;
}

function matchFacts(facts: EventFacts, rule: MirrorRule): boolean {
  const event = facts.event;
  if (typeof rule.co === "string" && rule.co !== "" && rule.co !== event.co) return false;
  const match: MirrorMatch = rule.match && typeof rule.match === "object" ? rule.match : {};
  const titleWords = list(match.title);
  // An empty list holds; a list of blank entries has nothing that can be contained.
  if (titleWords && titleWords.length > 0 && !containsAny(facts.title, titleWords)) return false;
  const notTitle = list(match.notTitle);
  if (notTitle && containsAny(facts.title, notTitle)) return false;
  const calendars = list(match.calendars);
  if (calendars && calendars.length > 0) {
    const hit = calendars.some((c) => typeof c === "string" && (c === event.calendarId || c.toLowerCase() === facts.calendarName));
    if (!hit) return false;
  }

  const after = typeof match.after === "string" ? match.after : null;
  const before = typeof match.before === "string" ? match.before : null;
  const weekdays = list(match.weekdays);
  if (after !== null || before !== null || (weekdays && weekdays.length > 0)) {
    if (facts.wall === undefined) facts.wall = wallClockInZone(event.start, facts.clock ?? zoneClock(facts.zone));
    const wall = facts.wall;
    // An unreadable start fails every time condition.
    if (!wall) return false;
    // Compared as text, as the planning engine does.
    if (after !== null && wall.hhmm < after) return false;
    if (before !== null && wall.hhmm >= before) return false;
    if (weekdays && weekdays.length > 0 && !weekdays.includes(wall.weekday)) return false;
  }
  const organizes = event.organizer === true;
  if (typeof match.accepted === "boolean" && match.accepted !== (event.response === "accepted" || organizes)) return false;
  if (typeof match.organizer === "boolean" && match.organizer !== organizes) return false;
  return true;
}

const hasPriority = (rule: MirrorRule) => typeof rule.priority === "number" && Number.isFinite(rule.priority);

/** Rules by ascending priority, stored order among equals; rules without a number go last. */
export function sortMirrorRules(rules: readonly MirrorRule[]): MirrorRule[] {
  return rules
    .filter((r) => r && typeof r === "object")
    .slice()
    .sort((a, b) => {
      const pa = hasPriority(a);
      const pb = hasPriority(b);
      if (pa && pb) return (a.priority as number) - (b.priority as number);
      return pa === pb ? 0 : pa ? -1 : 1;
    });
}

export function firstMirrorRule(event: EventDoc, context: MirrorContext, sorted?: readonly MirrorRule[]): MirrorRule | null {
  const facts = factsOf(event, context.zone, context.clock);
  for (const rule of sorted ?? sortMirrorRules(context.mirrorRules)) {
    if (matchFacts(facts, rule)) return rule;
  }
  return null;
}

function objectOr<T>(value: unknown): T | null {
  return value && typeof value === "object" && !Array.isArray(value) ? (value as T) : null;
}

/** The "{co}|{externalId}" an answer for this meeting is recorded under. */
export function decisionEventOf(event: Pick<EventDoc, "co" | "externalId">): string {
  return `${event.co}|${event.externalId}`;
}

/**
 * The user's stored answer for an event under its key, or undefined. An answer given for another
 * meeting whose key this one shares is not its.
 */
export function storedAnswer(
  event: Pick<EventDoc, "co" | "externalId">,
  key: string | null,
  context: Pick<MirrorContext, "decisions" | "decisionEvents">,
): string | undefined {
  if (key === null) return undefined;
  const owners = objectOr<MirrorDecisionEvents>(context.decisionEvents) ?? {};
  const owner = Object.hasOwn(owners, key) ? owners[key] : undefined;
  if (typeof owner === "string" && owner !== decisionEventOf(event)) return undefined;
  const decisions = objectOr<MirrorDecisions>(context.decisions) ?? {};
  return Object.hasOwn(decisions, key) ? decisions[key] : undefined;
}

/** `sorted` and `key` may be given when the caller already has them (rules sorted once, the event's key). */
export function decideMirror(
  event: EventDoc,
  context: MirrorContext,
  sorted?: readonly MirrorRule[],
  knownKey?: string | null,
): MirrorVerdict {
  const key = knownKey === undefined ? eventDecisionKey(event) : knownKey;
  const stored = storedAnswer(event, key, context);
  if (typeof stored === "string" && stored !== "") {
    return { keep: stored === "keep", ask: false, rule: null, reason: `you answered ${stored}` };
  }
  const rule = firstMirrorRule(event, context, sorted);
  if (rule) {
    const code = typeof rule.code === "string" && rule.code ? rule.code : "rule";
    if (rule.action === "keep") return { keep: true, ask: false, rule, reason: `${code}: keep` };
    if (rule.action === "skip") return { keep: false, ask: false, rule, reason: `${code}: skip` };
    if (rule.action === "ask") return { keep: false, ask: true, rule, reason: `${code}: ask you` };
  }
  const word = findSkipWord(event.title, Array.isArray(context.skip) ? context.skip : []);
  if (word !== null) return { keep: false, ask: false, rule: null, reason: `skip word “${word}”` };
  return { keep: true, ask: false, rule: null, reason: "no rule: kept" };
}

/** The decisions with one answer put in, or removed for "follow the rules". */
export function withMirrorAnswer(decisions: unknown, key: string, answer: MirrorAnswer): MirrorDecisions {
  const out: MirrorDecisions =
    decisions && typeof decisions === "object" && !Array.isArray(decisions) ? { ...(decisions as MirrorDecisions) } : {};
  if (answer === null) delete out[key];
  else out[key] = answer;
  return out;
}

export function mirrorAnswerReason(title: string, answer: MirrorAnswer): string {
  if (answer === "keep") return `you chose to keep “${title}”`;
  if (answer === "skip") return `you chose to skip “${title}”`;
  return `you chose to follow the rules for “${title}”`;
}

export function mirrorAnswerToast(title: string, answer: MirrorAnswer): string {
  if (answer === "keep") return `“${title}” will be kept on your other calendars. The next plan shows the change.`;
  if (answer === "skip") return `“${title}” will be left off your other calendars. The next plan shows the change.`;
  return "Back to the rules for this meeting.";
}

/** How many copies the planning engine has written for an event: events whose tag ends in ":" and its key. */
export function copiesOfEvent(events: readonly EventDoc[], key: string): number {
  const suffix = `:${key}`;
  let n = 0;
  for (const e of events) if (typeof e?.tag === "string" && e.tag.endsWith(suffix)) n += 1;
  return n;
}

export interface MirrorAnswerDeps {
  /** The `mirror_decisions` setting as held now. */
  decisions: () => unknown;
  /** The `mirror_decision_events` setting as held now. */
  decisionEvents: () => unknown;
  setSetting(key: string, value: unknown): Promise<unknown>;
  request(fields: { service: string; reason: string }): Promise<unknown>;
  toast(text: string): void;
}

/** Stores or clears the user's own answer for one meeting, asks the Calendar agents to plan again, and says so. */
export async function recordMirrorAnswer(event: EventDoc, answer: MirrorAnswer, deps: MirrorAnswerDeps): Promise<void> {
  const key = eventDecisionKey(event);
  if (key === null) return;
  const title = typeof event.title === "string" ? event.title : "";
  await deps.setSetting("mirror_decisions", withMirrorAnswer(deps.decisions(), key, answer));
  const owners: MirrorDecisionEvents = { ...(objectOr<MirrorDecisionEvents>(deps.decisionEvents()) ?? {}) };
  if (answer === null) delete owners[key];
  else owners[key] = decisionEventOf(event);
  await deps.setSetting("mirror_decision_events", owners);
  await deps.request({ service: "Calendar", reason: mirrorAnswerReason(title, answer) });
  deps.toast(mirrorAnswerToast(title, answer));
}
