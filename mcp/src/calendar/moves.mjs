// Overlaps between companies, turned into moves for the user's OK: a meeting the user organises
// that overlaps a kept meeting of another company is offered the nearest free slot of the same
// length on the same day, inside working hours.
import { decideMirror, eventDecisionKey, isBusyTitle, sortMirrorRules } from "./mirror.mjs";
import { parseInstant, SLOT_STEP_MS, startOfDay, stepUp } from "./time.mjs";
import { isCopy, isPlaceable, readEvents } from "./workspace.mjs";

const HHMM = /^([01]\d|2[0-3]):([0-5]\d)$/;

/** Whether the calendar view counts an event as kept (it draws overlaps among those only). */
export function keptOnCalendars(event, frame, sorted) {
  if (eventDecisionKey(event) === null || typeof event.calendarId !== "string" || !event.calendarId) return true;
  if (frame.hubId !== null && event.co === frame.hubId) return true;
  if (isBusyTitle(event.title)) return false;
  return decideMirror(event, frame.mirror, sorted).keep;
}

const minutesOf = (text, fallback) => {
  const m = HHMM.exec(typeof text === "string" ? text : "");
  return m ? Number(m[1]) * 60 + Number(m[2]) : fallback;
};

/**
 * input: { target, events, proposals, frame, now, to }
 * Result: [{ event, partner, start (ms), end (ms) }], one per meeting of the target.
 */
export function proposeMoves({ target, events: stored, sources, proposals, frame, now, to }) {
  const events = readEvents(stored, sources ?? []);
  const zone = frame.zone;
  const sorted = sortMirrorRules(frame.mirror.mirrorRules);
  const busy = [];
  for (const e of events) {
    if (!isPlaceable(e) || e.kind === "brief" || isCopy(e)) continue;
    const s = parseInstant(e.start, zone);
    const en = parseInstant(e.end, zone);
    if (s === null || en === null || en <= now || s >= to + 86_400_000) continue;
    busy.push({ e, s, en, kept: keptOnCalendars(e, frame, sorted) });
  }
  const offered = new Set();
  for (const p of proposals) {
    if (p && p.action === "calendar-move" && p.payload && typeof p.payload.eventId === "string") offered.add(p.payload.eventId);
  }
  const workStart = minutesOf(frame.rules.workStart, 8 * 60);
  const workEnd = minutesOf(frame.rules.workEnd, 18 * 60);
  // The busy times by start, so a slot is checked against the few meetings near it, not all.
  busy.forEach((b, i) => {
    b.order = i;
  });
  const byStart = [...busy].sort((a, b) => a.s - b.s);
  const longest = busy.reduce((m, b) => Math.max(m, b.en - b.s), 0);
  const firstStartingFrom = (t) => {
    let lo = 0;
    let hi = byStart.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (byStart[mid].s < t) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  // The busy times overlapping [s, en) that pass `test`, in the order the events came.
  const overlapping = (s, en, test) => {
    const out = [];
    for (let i = firstStartingFrom(s - longest); i < byStart.length && byStart[i].s < en; i += 1) {
      const b = byStart[i];
      if (s < b.en && test(b)) out.push(b);
    }
    return out.sort((a, b) => a.order - b.order);
  };
  const free = (s, en, self) => overlapping(s, en, (b) => b.e !== self).length === 0;

  const moves = [];
  for (const mine of busy) {
    const e = mine.e;
    if (e.co !== target || e.kind !== "meeting" || e.organizer !== true || !mine.kept || mine.s <= now || mine.s >= to) continue;
    if (offered.has(e.id) || typeof e.externalId !== "string" || !e.externalId) continue;
    const partner = overlapping(mine.s, mine.en, (b) => b.e !== e && b.e.co !== target && b.kept && b.e.kind === "meeting")[0];
    if (!partner) continue;
    const length = mine.en - mine.s;
    const day = startOfDay(mine.s, zone);
    const first = Math.max(day + workStart * 60_000, stepUp(now));
    const last = day + workEnd * 60_000 - length;
    let best = null;
    for (let s = first; s <= last; s += SLOT_STEP_MS) {
      if (s === mine.s || !free(s, s + length, e)) continue;
      if (best === null || Math.abs(s - mine.s) < Math.abs(best - mine.s)) best = s;
    }
    if (best !== null) moves.push({ event: e, partner: partner.e, start: best, end: best + length });
  }
  return moves;
}
