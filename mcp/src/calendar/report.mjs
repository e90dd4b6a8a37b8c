// A calendar agent's report of what one company's calendars hold, turned into the workspace's
// event documents: the reported window is replaced, events stored before it stay (up to a bound).
import { EVENTS_PER_CALENDAR } from "../bounds.mjs";
import { fnv1a } from "../hash.mjs";
import { DAY_MS, parseInstant, startOfDay } from "./time.mjs";
import { eventDecisionKey, mirrorDecisionKey } from "./mirror.mjs";
import { isCopy, parseTag, str } from "./workspace.mjs";
import { ToolError } from "../tool-error.mjs";

/** Days read ahead by a full check, from the start of today; the week view says "up to two weeks ahead". */
export const READ_DAYS = 14;
/** Hours the calendar watch looks ahead. */
export const WATCH_HOURS = 48;

export function readWindow(now, zone) {
  return { from: startOfDay(now, zone), to: startOfDay(now, zone, READ_DAYS) };
}

export function watchWindow(now) {
  return { from: now, to: now + (WATCH_HOURS / 24) * DAY_MS };
}

/** The workspace id of a provider event: one per company, calendar and provider id. */
export function eventDocId(co, calendarId, externalId) {
  return `ev-${co}-${fnv1a(`${calendarId}|${externalId}`)}`;
}

// The engine knows its own blocks by its record, never by text: a block is the engine's when it
// handed out its creation and the Calendar agent reported the id back (complete_calendar_actions
// stores it with its tag). A "zdx:" in a description or a title anyone can write is plain text.
const recordedTag = (stored) => (stored && parseTag(stored.tag) ? stored.tag : null);

const DATE = /^\d{4}-\d{2}-\d{2}$/;

/** The instants of one reported event, or a ToolError naming it. */
export function reportedSpan(e, i, zone) {
  const what = `Event ${i + 1} (${e.id})`;
  if (e.allDay === true && !(DATE.test(e.start) && DATE.test(e.end))) {
    throw new ToolError(`${what} is all-day, so its start and end must be dates YYYY-MM-DD.`);
  }
  const s = parseInstant(e.start, zone);
  const en = parseInstant(e.end, zone);
  if (s === null || en === null)
    throw new ToolError(`${what} needs a start and an end as RFC 3339 times with their offsets, or dates for an all-day event.`);
  if (en < s) throw new ToolError(`${what} ends before it starts.`);
  return { s, e: en };
}

/** The mirror keys other companies' meetings hold, each with the "{co}|{externalId}" it was made from. */
function heldKeys(others) {
  const held = new Map();
  for (const e of others) {
    if (!e || isCopy(e) || e.kind === "busy" || e.kind === "hub") continue;
    const key = eventDecisionKey(e);
    if (key !== null) held.set(key, `${e.co}|${e.externalId}`);
  }
  return held;
}

const many = (n, one, more = `${one}s`) => `${n} ${n === 1 ? one : more}`;

/** The oldest past events of each calendar beyond EVENTS_PER_CALENDAR, to let go. */
function prunable(events, from, zone) {
  const byCalendar = new Map();
  for (const e of events) {
    const list = byCalendar.get(e.calendarId) ?? [];
    list.push(e);
    byCalendar.set(e.calendarId, list);
  }
  const out = [];
  for (const list of byCalendar.values()) {
    if (list.length <= EVENTS_PER_CALENDAR) continue;
    const past = list
      .map((e) => ({ id: e.id, end: parseInstant(e.end, zone) ?? -Infinity }))
      .filter((e) => e.end <= from)
      .sort((a, b) => a.end - b.end);
    out.push(...past.slice(0, list.length - EVENTS_PER_CALENDAR).map((e) => e.id));
  }
  return out;
}

/**
 * input: { target, hubId, zone, from, to, existing (the target's stored events), others (every other company's),
 *          reported, calendars, source }
 * Events of a calendar switched off for reading, events outside the window and events whose mirror key
 * another company's meeting holds are not stored; each kind is named in `notStored`.
 * Result: { puts, deletes (doc ids), source (the updated source doc or null), notStored (sentences) }.
 */
export function applyReport({ target, hubId, zone, from, to, existing, others = [], reported, calendars, source }) {
  const byId = new Map(existing.map((e) => [e.id, e]));
  const cals = mergeCalendars(source, calendars, reported);
  const names = new Map(cals.map((c) => [c.id, str(c.n)]));
  const off = new Set(cals.filter((c) => c.on === false).map((c) => c.id));
  const held = heldKeys(others);
  const left = { off: 0, outside: 0, keys: [] };
  const seen = new Set();
  const puts = [];
  reported.forEach((r, i) => {
    const span = reportedSpan(r, i, zone);
    const id = eventDocId(target, r.calendarId, r.id);
    if (seen.has(id)) return; // a provider lists an event once per calendar; a repeat adds nothing
    const tag = recordedTag(byId.get(id));
    // The engine's own blocks are kept wherever they stand, so it never writes them twice.
    if (!tag && off.has(r.calendarId)) return void (left.off += 1);
    if (!(span.s < to && Math.max(span.e, span.s + 1) > from)) return void (left.outside += 1);
    if (!tag) {
      const key = mirrorDecisionKey(target, r.id);
      const owner = held.get(key);
      if (owner !== undefined && owner !== `${target}|${r.id}`) return void left.keys.push(`Event ${i + 1} (${r.id})`);
      held.set(key, `${target}|${r.id}`);
    }
    seen.add(id);
    const stored = byId.get(id);
    const parsed = tag ? parseTag(tag) : null;
    let kind;
    if (parsed?.focus) kind = "focus";
    else if (parsed) kind = target === hubId ? "hub" : "busy";
    else kind = stored && typeof stored.kind === "string" && stored.kind !== "busy" && stored.kind !== "hub" ? stored.kind : "meeting";
    // Keys this report does not speak for (project, note, forId, copyOf, ...) are kept.
    const doc = {
      ...(stored ?? {}),
      id,
      co: target,
      calendarId: r.calendarId,
      externalId: r.id,
      title: str(r.title),
      start: r.start,
      end: r.end,
      kind,
      source: "google",
      sort: span.s,
    };
    const name = names.get(r.calendarId);
    if (name) doc.calendarName = name;
    if (r.allDay === true) doc.allDay = true;
    else delete doc.allDay;
    for (const key of ["status", "response", "tool"]) {
      if (typeof r[key] === "string" && r[key] !== "") doc[key] = r[key];
      else delete doc[key];
    }
    if (typeof r.organizer === "boolean") doc.organizer = r.organizer;
    else delete doc.organizer;
    if (typeof r.people === "number") doc.people = r.people;
    else delete doc.people;
    if (tag) doc.tag = tag;
    else delete doc.tag;
    puts.push(doc);
  });
  const deletes = [];
  for (const e of existing) {
    if (seen.has(e.id)) continue;
    const s = parseInstant(e.start, zone);
    const en = parseInstant(e.end, zone);
    // What the calendars no longer hold inside the window they were read for is gone.
    if (s !== null && en !== null && s < to && Math.max(en, s) > from) deletes.push(e.id);
  }
  const gone = new Set(deletes);
  const after = [...existing.filter((e) => !seen.has(e.id) && !gone.has(e.id)), ...puts];
  const pruned = prunable(after, from, zone);
  deletes.push(...pruned);
  const notStored = [];
  if (left.off > 0)
    notStored.push(`${many(left.off, "event")} of calendars switched off for reading ${left.off === 1 ? "was" : "were"} not stored.`);
  if (left.outside > 0)
    notStored.push(
      `${many(left.outside, "event")} outside the window ${left.outside === 1 ? "was" : "were"} not stored; report only the window's events.`,
    );
  if (left.keys.length > 0)
    notStored.push(
      `${left.keys.join(", ")} ${left.keys.length === 1 ? "was" : "were"} not stored: another company's meeting holds the same mirror key.`,
    );
  if (pruned.length > 0)
    notStored.push(
      `${many(pruned.length, "past event")} went, as a calendar keeps at most ${EVENTS_PER_CALENDAR.toLocaleString("en-US")} events.`,
    );
  const nextSource = source ? { ...source, status: "connected", cals } : null;
  return { puts, deletes, source: nextSource, notStored };
}

/** The owner an answer gets when no single meeting held its key: it is no meeting's any more. */
export const NO_MEETING = "|";

/**
 * The meeting each answer stored without one ("{co}|{externalId}" under its key) was given for:
 * the one meeting that held its key before this report. Each such answer is settled once, and
 * one that no single meeting held becomes NO_MEETING's, so a meeting reported later under the
 * same key (a crafted collision) can never claim it. Null when there is nothing to settle.
 */
export function claimedAnswers(eventsBefore, decisions, owners) {
  if (!decisions || typeof decisions !== "object") return null;
  const open = Object.keys(decisions).filter((key) => !Object.hasOwn(owners, key));
  if (open.length === 0) return null;
  const holders = new Map(open.map((key) => [key, new Set()]));
  for (const e of eventsBefore) {
    if (!e || isCopy(e) || e.kind === "busy" || e.kind === "hub") continue;
    const key = eventDecisionKey(e);
    if (key !== null && holders.has(key)) holders.get(key).add(`${e.co}|${e.externalId}`);
  }
  const claimed = [...holders].map(([key, list]) => [key, list.size === 1 ? [...list][0] : NO_MEETING]);
  return { ...owners, ...Object.fromEntries(claimed) };
}

/** The source's calendars after a report: the listed ones (each keeping its on/off), or the old ones plus any new calendar id. */
export function mergeCalendars(source, calendars, reported) {
  const old = Array.isArray(source?.cals) ? source.cals.filter((c) => c && typeof c.id === "string") : [];
  const oldById = new Map(old.map((c) => [c.id, c]));
  if (Array.isArray(calendars) && calendars.length > 0) {
    return calendars.map((c) => {
      const was = oldById.get(c.id);
      return {
        ...(was ?? {}),
        id: c.id,
        n: str(c.name) || str(was?.n) || c.id,
        on: was ? was.on !== false : true,
        primary: c.primary === true,
      };
    });
  }
  const out = [...old];
  for (const r of reported) {
    if (oldById.has(r.calendarId)) continue;
    const added = { id: r.calendarId, n: r.calendarId, on: true, primary: out.length === 0 };
    oldById.set(r.calendarId, added);
    out.push(added);
  }
  return out;
}
