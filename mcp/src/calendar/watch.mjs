// The calendar watch's look at the next hours, compared with what the last full check stored:
// whether anything moved enough to wake the full check.
import { parseInstant } from "./time.mjs";

/**
 * input: { stored (the company's events), seen ([{ id, start, end, status }]), zone, from, to }
 * Result: { added, removed, moved, changed } with provider ids.
 */
export function compareWatch({ stored, seen, zone, from, to }) {
  const inWindow = (s, e) => s !== null && e !== null && s < to && Math.max(s, e) > from;
  const known = new Map();
  for (const e of stored) {
    if (!e || typeof e.externalId !== "string" || !e.externalId) continue;
    const s = parseInstant(e.start, zone);
    const en = parseInstant(e.end, zone);
    if (!inWindow(s, en)) continue;
    known.set(e.externalId, { s, e: en, cancelled: e.status === "cancelled" });
  }
  const added = [];
  const moved = [];
  const seenIds = new Set();
  for (const w of seen) {
    seenIds.add(w.id);
    const s = parseInstant(w.start, zone);
    const en = parseInstant(w.end, zone);
    const cancelled = w.status === "cancelled";
    const k = known.get(w.id);
    if (!k) {
      // A cancelled event the check never stored changes nothing on the calendars.
      if (!cancelled && inWindow(s, en)) added.push(w.id);
    } else if (k.s !== s || k.e !== en || k.cancelled !== cancelled) moved.push(w.id);
  }
  const removed = [...known.keys()].filter((id) => !seenIds.has(id) && !known.get(id).cancelled);
  return { added, removed, moved, changed: added.length + removed.length + moved.length > 0 };
}
