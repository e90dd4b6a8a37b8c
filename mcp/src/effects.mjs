// The words card effects share: a quoted outside text, a company's calendar, a span of time
// that names its zone. Each card kind's own lines are in its module under `cards/`; the agent's
// text may say anything, these lines say what approval does.
import { dayTimeLabel, formatInZone, hourMinute, parseInstant, spanLabel } from "./calendar/time.mjs";
import { companyShort, str } from "./calendar/workspace.mjs";
import { quoteOutside } from "./quote.mjs";
import { dateLabel } from "./times.mjs";

export const quoted = (text, max) => quoteOutside(str(text), max);
export const possessive = (company) => `${companyShort(company)}’s`;

const offsetOf = (ms, zone) => formatInZone(ms, zone).slice(-6);

/**
 * A span in the profile's zone, named, so a card read after the zone changed still says which
 * clock it means; across a change of offset (DST) each end names its own.
 */
export function effectSpan(startMs, endMs, zone) {
  const a = offsetOf(startMs, zone);
  const b = offsetOf(endMs, zone);
  if (a === b) return `${spanLabel(startMs, endMs, zone)} ${zone}`;
  const end = spanLabel(startMs, endMs, zone).includes(" to ") ? ` to ${dayTimeLabel(endMs, zone)}` : `–${hourMinute(endMs, zone)}`;
  return `${dayTimeLabel(startMs, zone)} (${a})${end} (${b}) ${zone}`;
}

/** A meeting's stored times as a span, or a plain phrase when they do not read. */
export function meetingSpan(event, zone) {
  const s = parseInstant(event?.start, zone);
  const e = parseInstant(event?.end, zone);
  return s === null || e === null ? "a time that does not read" : effectSpan(s, e, zone);
}

/** The runs approval starts: one agent by name, or every agent of a service. */
export function runEffect({ agent, service }) {
  if (agent) return [`Starts ${str(agent.name) || agent.id} now.`];
  return service ? [`Starts every ${service} agent now.`] : [];
}

const STATUS_WORDS = {
  completed: () => "marked done",
  dismissed: () => "dismissed",
  confirmed: () => "put on your list",
  candidate: () => "back among the suggestions",
  waiting: (owner) => `waiting on ${owner || "someone"}`,
};

/** What a change from `doc` to `next` does to a commitment, in words, leaving out what stays. */
export function commitmentWords(doc, next) {
  const changed = (key) => Object.hasOwn(next, key) && (next[key] ?? null) !== (doc[key] ?? null);
  const parts = [];
  if (changed("status"))
    parts.push((STATUS_WORDS[next.status] ?? (() => `status ${quoted(next.status, 40)}`))(plainOwner(next.owner ?? doc.owner)));
  if (changed("kind")) parts.push(next.kind === "Follow-up" ? "now a follow-up" : "now your own commitment");
  if (changed("text")) parts.push(`renamed to ${quoted(next.text)}`);
  if (changed("owner")) parts.push(next.owner ? `owed by ${quoted(next.owner, 60)}` : "no one else owes it");
  if (changed("dueDate")) parts.push(next.dueDate ? `due ${dateLabel(next.dueDate)}` : "no due date");
  if (changed("snoozedUntil")) parts.push(next.snoozedUntil ? `hidden until ${dateLabel(next.snoozedUntil)}` : "no longer snoozed");
  return parts;
}

const plainOwner = (owner) => (str(owner) ? quoted(owner, 60) : "");
