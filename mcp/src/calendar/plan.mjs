// The planning engine: which copies one company's calendars should hold, compared with what they
// hold now, as a list of create / update / delete actions. Pure over plain records.
import { fnv1a } from "../hash.mjs";
import { decideMirror, eventDecisionKey, isBusyTitle, sortMirrorRules } from "./mirror.mjs";
import { parseInstant } from "./time.mjs";
import { copyTag, isCopy, isPlaceable, parseTag, readEvents, receivesBusyBlocks, sourceOf, str, writeCalendar } from "./workspace.mjs";

export const BUSY_TITLE = "Busy";

/** A stable id for an action, so a reviewed plan can be matched with the one computed later. */
export function actionId(a) {
  return `ca-${fnv1a([a.do, a.calendarId, a.eventId ?? "", a.tag ?? "", a.start ?? "", a.end ?? "", a.title ?? "", a.note ?? "", a.proposalId ?? ""].join("|"))}`;
}

function withId(a) {
  return { ...a, id: actionId(a) };
}

/** What the calendar agent is told: never the workspace ids or the other company behind a block. */
export function publicAction(a) {
  const out = { id: a.id, do: a.do, calendarId: a.calendarId };
  if (a.eventId) out.eventId = a.eventId;
  if (a.do !== "delete") {
    if (a.title !== undefined) out.title = a.title;
    if (a.start !== undefined) out.start = a.start;
    if (a.end !== undefined) out.end = a.end;
    if (a.tag) out.description = a.tag;
    if (a.note) out.appendToDescription = a.note;
    if (a.do === "create") {
      out.visibility = "private";
      out.attendees = [];
      out.reminders = "none";
      out.conference = "none";
    }
  }
  out.why = a.why;
  return out;
}

const span = (e, zone) => {
  const s = parseInstant(e.start, zone);
  const en = parseInstant(e.end, zone);
  return s === null || en === null ? null : { s, e: Math.max(en, s) };
};

/**
 * Whether an event of another company is copied onto `target`, and as what:
 * { kind: "hub" | "busy", verdict } or null.
 */
function copyKindFor(event, target, frame, sources, sorted) {
  const { rules, hubId } = frame;
  if (!isPlaceable(event) || event.kind === "brief" || isCopy(event)) return null;
  if (typeof event.co !== "string" || !event.co || event.co === target) return null;
  if (typeof event.calendarId !== "string" || !event.calendarId || eventDecisionKey(event) === null) return null;
  if (isBusyTitle(event.title)) return null;
  let kind;
  if (hubId !== null && target === hubId) {
    if (rules.hubCopies === false) return null;
    kind = "hub";
  } else {
    if (rules.busyBlocks === false || !receivesBusyBlocks(sources, target)) return null;
    if (hubId !== null && event.co === hubId && rules.shareHub !== true) return null;
    kind = "busy";
  }
  // The hub's own meetings are always kept, as the calendar view shows them.
  if (hubId !== null && event.co === hubId) return { kind, keep: true };
  const verdict = decideMirror(event, frame.mirror, sorted);
  return { kind, keep: verdict.keep };
}

/**
 * Whether the user lets `target`'s calendars see the time of another company's event: it is
 * copied there (a Busy block, or a hub copy) by the rules and answers as they stand.
 */
export function shownOn(event, target, frame, sources, sorted) {
  return copyKindFor(event, target, frame, sources, sorted ?? sortMirrorRules(frame.mirror.mirrorRules))?.keep === true;
}

/**
 * The plan for one company's calendars.
 * input: { target, events, sources, frame (calendarFrame), now (ms), from (ms), to (ms) }
 * Result: { writeTo (calendar or null), actions, asks: [{ event, key, reason }], unwritable }.
 */
export function planCalendar({ target, events: stored, sources, frame, now, from, to }) {
  const events = readEvents(stored, sources);
  const zone = frame.zone;
  const source = sourceOf(sources, target);
  const writeTo = writeCalendar(source);
  const sorted = sortMirrorRules(frame.mirror.mirrorRules);
  const actions = [];
  const asks = [];

  // The copies the target holds now, by the key of what they copy.
  const held = new Map();
  for (const e of events) {
    if (!e || e.co !== target) continue;
    const tag = parseTag(e.tag);
    if (!tag || !tag.key || typeof e.externalId !== "string" || !e.externalId) continue;
    const sp = span(e, zone);
    if (!sp || sp.e <= from) continue;
    if (!held.has(tag.key)) held.set(tag.key, []);
    held.get(tag.key).push({ event: e, span: sp });
  }

  // The copies it should hold, and the keys of every original the workspace knows.
  const wanted = new Map();
  const known = new Set();
  const ids = new Set();
  for (const e of events) {
    if (!e || typeof e.id !== "string") continue;
    ids.add(e.id);
    const key = eventDecisionKey(e);
    if (key === null || isCopy(e) || e.kind === "busy" || e.kind === "hub") continue;
    if (e.co === target) {
      // Meetings of the target itself that wait for the user's answer.
      if (isPlaceable(e) && e.kind !== "brief" && !isBusyTitle(e.title) && e.co !== frame.hubId) {
        const sp = span(e, zone);
        if (sp && sp.e > now && sp.s < to) {
          const verdict = decideMirror(e, frame.mirror, sorted);
          if (verdict.ask) asks.push({ event: e, key, reason: verdict.reason });
        }
      }
      continue;
    }
    known.add(key);
    const sp = span(e, zone);
    if (!sp || sp.e <= now || sp.s >= to || wanted.has(key)) continue;
    const how = copyKindFor(e, target, frame, sources, sorted);
    if (!how || !how.keep) continue;
    wanted.set(key, { kind: how.kind, original: e, span: sp });
  }

  let unwritable = 0;
  if (!frame.cleanup) {
    for (const [key, want] of wanted) {
      const title = want.kind === "hub" ? str(want.original.title) : BUSY_TITLE;
      const have = held.get(key) ?? [];
      const base = { kind: want.kind, key, copyOf: want.original.id, tag: copyTag(key) };
      if (have.length === 0) {
        if (!writeTo) {
          unwritable += 1;
          continue;
        }
        actions.push(
          withId({
            ...base,
            do: "create",
            calendarId: writeTo.id,
            calendarName: str(writeTo.n),
            title,
            start: want.original.start,
            end: want.original.end,
            why: want.kind === "hub" ? "a full copy of a meeting for your hub" : "a Busy block for a meeting on another of your calendars",
          }),
        );
        continue;
      }
      const [first, ...extra] = have;
      const moved = first.span.s !== want.span.s || first.span.e !== want.span.e;
      if (moved || str(first.event.title) !== title) {
        actions.push(
          withId({
            ...base,
            do: "update",
            calendarId: first.event.calendarId,
            eventId: first.event.externalId,
            title,
            start: want.original.start,
            end: want.original.end,
            why: moved ? "the meeting it copies moved" : "the copy's title differs",
          }),
        );
      }
      for (const dup of extra) actions.push(removal(dup.event, key, "a duplicate copy"));
    }
  }

  for (const [key, copies] of held) {
    if (!frame.cleanup && wanted.has(key)) continue;
    for (const { event, span: sp } of copies) {
      if (frame.cleanup) {
        actions.push(removal(event, key, "cleanup: Zarn removes every block it wrote"));
        continue;
      }
      if (sp.e <= now) continue;
      // Only copies whose meeting the workspace knows (or knew, when it wrote the copy) are taken back.
      const gone = typeof event.copyOf === "string" && !ids.has(event.copyOf);
      if (known.has(key) || gone)
        actions.push(removal(event, key, gone ? "the meeting it copied is gone" : "the rules no longer copy it here"));
    }
  }
  if (frame.cleanup) {
    for (const e of events) {
      if (!e || e.co !== target || !parseTag(e.tag)?.focus || typeof e.externalId !== "string" || !e.externalId) continue;
      const sp = span(e, zone);
      if (sp && sp.e > from) actions.push(removal(e, null, "cleanup: Zarn removes every block it wrote"));
    }
  }
  return { writeTo, actions: orderActions(actions, zone), asks, unwritable };
}

function removal(event, key, why) {
  return withId({ do: "delete", calendarId: event.calendarId, eventId: event.externalId, key, docId: event.id, why });
}

/** Removals first, then changes, then additions; each by start. */
export function orderActions(actions, zone) {
  const rank = { delete: 0, update: 1, create: 2 };
  const at = (a) => parseInstant(a.start, zone) ?? 0;
  return actions
    .map((a, i) => ({ a, i }))
    .sort((x, y) => rank[x.a.do] - rank[y.a.do] || at(x.a) - at(y.a) || x.i - y.i)
    .map((x) => x.a);
}
