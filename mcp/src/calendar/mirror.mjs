// Whether one meeting is copied to the other calendars: keep, skip or ask. The front end shows
// the same decision before anything is written (web/src/model/calendar/mirror.ts); both run the case
// table in tests/cases/mirror_decisions.json, so the order of the tests and the reason texts
// must stay as they are.
import { mirrorKey } from "../hash.mjs";
import { wallClock } from "./time.mjs";

/** The key that ties a calendar event to the user's keep/skip answer and to its copies. */
export const mirrorDecisionKey = mirrorKey;

/** The decision key of an event, or null for one that takes no part in mirroring. */
export function eventDecisionKey(event) {
  if (!event || typeof event.co !== "string" || !event.co || typeof event.externalId !== "string" || !event.externalId) return null;
  return mirrorDecisionKey(event.co, event.externalId);
}

const BUSY = /^busy(?:\s*[-\u2013\u2014][\s\S]*)?$/i;

/** A Busy placeholder: "Busy", "busy – Tolvane", "BUSY-hold"; never copied. */
export function isBusyTitle(title) {
  return typeof title === "string" && BUSY.test(title.trim());
}

export function findSkipWord(title, skip) {
  const lowered = typeof title === "string" ? title.toLowerCase() : "";
  for (const word of Array.isArray(skip) ? skip : []) {
    if (typeof word !== "string") continue;
    const trimmed = word.trim();
    if (trimmed && lowered.includes(trimmed.toLowerCase())) return word;
  }
  return null;
}

const list = (value) => (Array.isArray(value) ? value : null);

function containsAny(title, words) {
  for (const w of words) {
    if (typeof w !== "string" || w.trim() === "") continue;
    if (title.includes(w.trim().toLowerCase())) return true;
  }
  return false;
}

export function matchMirrorRule(event, rule, zone) {
  if (!rule || typeof rule !== "object") return false;
  if (typeof rule.co === "string" && rule.co !== "" && rule.co !== event.co) return false;
  const match = rule.match && typeof rule.match === "object" ? rule.match : {};
  const title = typeof event.title === "string" ? event.title.toLowerCase() : "";
  const titleWords = list(match.title);
  if (titleWords && titleWords.length > 0 && !containsAny(title, titleWords)) return false;
  const notTitle = list(match.notTitle);
  if (notTitle && containsAny(title, notTitle)) return false;
  const calendars = list(match.calendars);
  if (calendars && calendars.length > 0) {
    const name = typeof event.calendarName === "string" ? event.calendarName.toLowerCase() : "";
    if (!calendars.some((c) => typeof c === "string" && (c === event.calendarId || c.toLowerCase() === name))) return false;
  }
  const after = typeof match.after === "string" ? match.after : null;
  const before = typeof match.before === "string" ? match.before : null;
  const weekdays = list(match.weekdays);
  if (after !== null || before !== null || (weekdays && weekdays.length > 0)) {
    const wall = wallClock(event.start, zone);
    // An unreadable start fails every time condition.
    if (!wall) return false;
    if (after !== null && wall.hhmm < after) return false;
    if (before !== null && wall.hhmm >= before) return false;
    if (weekdays && weekdays.length > 0 && !weekdays.includes(wall.weekday)) return false;
  }
  const organizes = event.organizer === true;
  if (typeof match.accepted === "boolean" && match.accepted !== (event.response === "accepted" || organizes)) return false;
  if (typeof match.organizer === "boolean" && match.organizer !== organizes) return false;
  return true;
}

const hasPriority = (rule) => typeof rule.priority === "number" && Number.isFinite(rule.priority);

/** Rules by ascending priority, stored order among equals; rules without a number go last. */
export function sortMirrorRules(rules) {
  return (Array.isArray(rules) ? rules : [])
    .filter((r) => r && typeof r === "object")
    .sort((a, b) => {
      const pa = hasPriority(a);
      const pb = hasPriority(b);
      if (pa && pb) return a.priority - b.priority;
      return pa === pb ? 0 : pa ? -1 : 1;
    });
}

export function firstMirrorRule(event, context, sorted) {
  for (const rule of sorted ?? sortMirrorRules(context.mirrorRules)) {
    if (matchMirrorRule(event, rule, context.zone)) return rule;
  }
  return null;
}

/**
 * The user's stored answer for an event under its key, or undefined. An answer recorded for
 * another meeting ("{co}|{externalId}" in `decisionEvents`) whose key this one shares is not its.
 */
export function storedAnswer(event, key, context) {
  if (key === null) return undefined;
  const decisions = context.decisions && typeof context.decisions === "object" ? context.decisions : {};
  const owners = context.decisionEvents && typeof context.decisionEvents === "object" ? context.decisionEvents : {};
  const owner = Object.hasOwn(owners, key) ? owners[key] : undefined;
  if (typeof owner === "string" && owner !== `${event.co}|${event.externalId}`) return undefined;
  return Object.hasOwn(decisions, key) ? decisions[key] : undefined;
}

/** { keep, ask, rule, reason } for one event. */
export function decideMirror(event, context, sorted) {
  const key = eventDecisionKey(event);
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
  const word = findSkipWord(event.title, context.skip);
  if (word !== null) return { keep: false, ask: false, rule: null, reason: `skip word “${word}”` };
  return { keep: true, ask: false, rule: null, reason: "no rule: kept" };
}
