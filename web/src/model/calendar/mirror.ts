// Whether one meeting is copied to the other calendars: keep, skip or ask. The tool server's
// planning engine decides the same way, so the rule order and texts are fixed.
import { mirrorDecisionKey } from "./mirror-key";
import type { EventDoc, MirrorDecisionEvents, MirrorDecisions, MirrorMatch, MirrorRule } from "../core/records";
import { wallClockAt, wallClockInZone, zoneClock, type ZoneClock } from "../core/zone-clock";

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
  return skipWordIn(typeof title === "string" ? title.toLowerCase() : "", prepareSkipWords(skip));
}

/** Each usable skip word as stored, with the text a title is searched for. */
function prepareSkipWords(skip: readonly unknown[]): [word: string, lowered: string][] {
  const out: [string, string][] = [];
  for (const word of skip) {
    if (typeof word !== "string") continue;
    const trimmed = word.trim();
    if (trimmed) out.push([word, trimmed.toLowerCase()]);
  }
  return out;
}

function skipWordIn(lowered: string, words: readonly [string, string][]): string | null {
  for (const [word, text] of words) if (lowered.includes(text)) return word;
  return null;
}

const list = (value: unknown): unknown[] | null => (Array.isArray(value) ? value : null);

// What the rules read from one event, worked out when a rule first asks for it.
interface EventFacts {
  event: EventDoc;
  title: string | undefined;
  calendarName: string | undefined;
  zone: string;
  clock: ZoneClock | undefined;
  /** The start's instant when the caller has read it already. */
  startMs: number | null | undefined;
  wall: { hhmm: string; weekday: number } | null | undefined;
}

function factsOf(event: EventDoc, zone: string, clock: ZoneClock | undefined, startMs?: number | null): EventFacts {
  return {
    event,
    title: undefined,
    calendarName: undefined,
    zone,
    clock: clock && clock.zone === zone ? clock : undefined,
    startMs,
    wall: undefined,
  };
}

const loweredTitle = (facts: EventFacts) => (facts.title ??= typeof facts.event.title === "string" ? facts.event.title.toLowerCase() : "");

function wallOf(facts: EventFacts): { hhmm: string; weekday: number } | null {
  if (facts.wall === undefined) {
    const clock = facts.clock ?? zoneClock(facts.zone);
    facts.wall = typeof facts.startMs === "number" ? wallClockAt(facts.startMs, clock) : wallClockInZone(facts.event.start, clock);
  }
  return facts.wall;
}

// A rule's conditions read once, for trying it on many events.
interface PreparedRule {
  rule: MirrorRule;
  co: string | null;
  /** Null when the rule names no title words; an empty list then never matches. */
  title: string[] | null;
  notTitle: string[] | null;
  calendars: unknown[] | null;
  after: string | null;
  before: string | null;
  weekdays: unknown[] | null;
  accepted: boolean | null;
  organizer: boolean | null;
}

// The non-blank words of a condition, trimmed and lowered.
const wordsOf = (words: unknown[]): string[] =>
  words.filter((w): w is string => typeof w === "string" && w.trim() !== "").map((w) => w.trim().toLowerCase());

function prepareRule(rule: MirrorRule): PreparedRule {
  const match: MirrorMatch = rule.match && typeof rule.match === "object" ? rule.match : {};
  const title = list(match.title);
  const notTitle = list(match.notTitle);
  const calendars = list(match.calendars);
  const weekdays = list(match.weekdays);
  return {
    rule,
    co: typeof rule.co === "string" && rule.co !== "" ? rule.co : null,
    // An empty list holds; a list of blank entries has nothing that can be contained.
    title: title && title.length > 0 ? wordsOf(title) : null,
    notTitle: notTitle ? wordsOf(notTitle) : null,
    calendars: calendars && calendars.length > 0 ? calendars : null,
    after: typeof match.after === "string" ? match.after : null,
    before: typeof match.before === "string" ? match.before : null,
    weekdays: weekdays && weekdays.length > 0 ? weekdays : null,
    accepted: typeof match.accepted === "boolean" ? match.accepted : null,
    organizer: typeof match.organizer === "boolean" ? match.organizer : null,
  };
}

function containsAny(title: string, words: readonly string[]): boolean {
  for (const w of words) if (title.includes(w)) return true;
  return false;
}

function inCalendars(facts: EventFacts, calendars: readonly unknown[]): boolean {
  const id = facts.event.calendarId;
  for (const c of calendars) {
    if (typeof c !== "string") continue;
    if (c === id) return true;
    facts.calendarName ??= typeof facts.event.calendarName === "string" ? facts.event.calendarName.toLowerCase() : "";
    if (c.toLowerCase() === facts.calendarName) return true;
  }
  return false;
}

function matchFacts(facts: EventFacts, p: PreparedRule): boolean {
  const event = facts.event;
  if (p.co !== null && p.co !== event.co) return false;
  if (p.title !== null && !containsAny(loweredTitle(facts), p.title)) return false;
  if (p.notTitle !== null && p.notTitle.length > 0 && containsAny(loweredTitle(facts), p.notTitle)) return false;
  if (p.calendars !== null && !inCalendars(facts, p.calendars)) return false;
  if (p.after !== null || p.before !== null || p.weekdays !== null) {
    const wall = wallOf(facts);
    // An unreadable start fails every time condition.
    if (!wall) return false;
    // Compared as text, as the planning engine does.
    if (p.after !== null && wall.hhmm < p.after) return false;
    if (p.before !== null && wall.hhmm >= p.before) return false;
    if (p.weekdays !== null && !p.weekdays.includes(wall.weekday)) return false;
  }
  const organizes = event.organizer === true;
  if (p.accepted !== null && p.accepted !== (event.response === "accepted" || organizes)) return false;
  if (p.organizer !== null && p.organizer !== organizes) return false;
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
    if (matchFacts(facts, prepareRule(rule))) return rule;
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

/** The own properties of a record, else nothing. */
function ownEntries(value: unknown): Map<string, unknown> {
  const out = new Map<string, unknown>();
  const record = objectOr<Record<string, unknown>>(value);
  if (record) for (const key in record) if (Object.hasOwn(record, key)) out.set(key, record[key]);
  return out;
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
  const owners = objectOr<MirrorDecisionEvents>(context.decisionEvents);
  const owner = owners && Object.hasOwn(owners, key) ? owners[key] : undefined;
  if (typeof owner === "string" && owner !== decisionEventOf(event)) return undefined;
  const decisions = objectOr<MirrorDecisions>(context.decisions);
  return decisions && Object.hasOwn(decisions, key) ? decisions[key] : undefined;
}

/** The verdict for one event: its decision key and the instant of its start may be given when the caller has them. */
export type MirrorDecider = (event: EventDoc, key?: string | null, startMs?: number | null) => MirrorVerdict;

/**
 * Decides many events under one context: the rules are sorted and read once (or `sorted` is
 * taken as given), and events that end the same way share one verdict object.
 */
export function mirrorDecider(context: MirrorContext, sorted?: readonly MirrorRule[]): MirrorDecider {
  const rules = (sorted ?? sortMirrorRules(context.mirrorRules)).map(prepareRule);
  // What each rule decides when it is the first to match: null for an action it does not know.
  const ruleVerdicts = rules.map((p) => ruleVerdict(p.rule));
  const skip = prepareSkipWords(Array.isArray(context.skip) ? context.skip : []);
  const skipVerdicts = skip.map(([word]): MirrorVerdict => ({ keep: false, ask: false, rule: null, reason: `skip word “${word}”` }));
  const kept: MirrorVerdict = { keep: true, ask: false, rule: null, reason: "no rule: kept" };
  // The stored answers and whose they are, read into maps once: looking a fresh key up in a
  // map is far quicker than among an object's property names.
  const answers = ownEntries(context.decisions);
  const owners = ownEntries(context.decisionEvents);
  const answerVerdicts = new Map<string, MirrorVerdict>();
  const zone = context.zone;
  const clock = context.clock && context.clock.zone === zone ? context.clock : undefined;
  // One record of facts, filled again for each event: the decider is never re-entered.
  const facts = factsOf({ id: "" }, zone, clock);

  return (event, knownKey, startMs) => {
    const key = answers.size > 0 ? (knownKey === undefined ? eventDecisionKey(event) : knownKey) : null;
    if (key !== null) {
      // As storedAnswer reads them: an answer given for another meeting under the same key is not this one's.
      const owner = owners.get(key);
      const stored = typeof owner === "string" && owner !== decisionEventOf(event) ? undefined : answers.get(key);
      if (typeof stored === "string" && stored !== "") {
        let verdict = answerVerdicts.get(stored);
        if (!verdict)
          answerVerdicts.set(stored, (verdict = { keep: stored === "keep", ask: false, rule: null, reason: `you answered ${stored}` }));
        return verdict;
      }
    }
    facts.event = event;
    facts.title = undefined;
    facts.calendarName = undefined;
    facts.startMs = startMs;
    facts.wall = undefined;
    for (let i = 0; i < rules.length; i += 1) {
      if (!matchFacts(facts, rules[i]!)) continue;
      // The first matching rule decides; one with another action leaves it to the skip words.
      const verdict = ruleVerdicts[i];
      if (verdict) return verdict;
      break;
    }
    if (skip.length > 0) {
      const title = loweredTitle(facts);
      for (let i = 0; i < skip.length; i += 1) if (title.includes(skip[i]![1])) return skipVerdicts[i]!;
    }
    return kept;
  };
}

function ruleVerdict(rule: MirrorRule): MirrorVerdict | null {
  const code = typeof rule.code === "string" && rule.code ? rule.code : "rule";
  if (rule.action === "keep") return { keep: true, ask: false, rule, reason: `${code}: keep` };
  if (rule.action === "skip") return { keep: false, ask: false, rule, reason: `${code}: skip` };
  if (rule.action === "ask") return { keep: false, ask: true, rule, reason: `${code}: ask you` };
  return null;
}

/** `sorted` and `key` may be given when the caller already has them (rules sorted once, the event's key). */
export function decideMirror(
  event: EventDoc,
  context: MirrorContext,
  sorted?: readonly MirrorRule[],
  knownKey?: string | null,
): MirrorVerdict {
  return mirrorDecider(context, sorted)(event, knownKey);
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
