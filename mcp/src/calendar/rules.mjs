// Keep/skip rules as an agent suggests them for one company: checked, completed, and compared
// with the rules in force over that company's coming meetings.
import { decideMirror, eventDecisionKey, isBusyTitle, sortMirrorRules } from "./mirror.mjs";
import { parseInstant } from "./time.mjs";
import { isEngineWrite, isPlaceable, str } from "./workspace.mjs";
import { ToolError } from "../tool-error.mjs";

const HHMM = /^([01]\d|2[0-3]):[0-5]\d$/;

/** The ids of the stored rules that are not the company's own (every company's included). */
export function otherRuleIds(stored, co) {
  return new Set(
    (Array.isArray(stored) ? stored : [])
      .filter((r) => r && typeof r === "object" && r.co !== co && typeof r.id === "string")
      .map((r) => r.id),
  );
}

/**
 * The rules of one company as they will be stored: `co` set to the company, an id for each (a
 * given id that another company's rule holds is made anew, so ids stay unique), and a priority
 * (stored order, after the given ones) when none is given.
 */
export function normaliseRules(rules, co, makeId, taken = new Set()) {
  const ids = new Set();
  const given = rules.map((r) => (typeof r.priority === "number" ? r.priority : null)).filter((p) => p !== null);
  let next = given.length ? Math.max(...given) + 10 : 10;
  return rules.map((r, i) => {
    const what = `Rule ${i + 1}`;
    if (r.co !== undefined && r.co !== co) throw new ToolError(`${what} names the company ${r.co}; every rule of one call is for ${co}.`);
    const match = r.match ?? {};
    for (const key of ["after", "before"]) {
      if (match[key] !== undefined && !HHMM.test(match[key])) throw new ToolError(`${what}: ${key} must be a time HH:mm.`);
    }
    if (match.after !== undefined && match.before !== undefined && match.after >= match.before) {
      throw new ToolError(`${what} can never match: its after time is not earlier than its before time.`);
    }
    if (r.id !== undefined && ids.has(r.id)) throw new ToolError(`${what} repeats the id ${r.id}.`);
    if (r.id !== undefined) ids.add(r.id);
    const id = r.id !== undefined && !taken.has(r.id) ? r.id : makeId();
    const out = {
      id,
      co,
      action: r.action,
      priority: typeof r.priority === "number" ? r.priority : (next += 10) - 10,
      match: { ...match },
    };
    if (typeof r.code === "string" && r.code.trim()) out.code = r.code.trim();
    if (typeof r.note === "string" && r.note.trim()) out.note = r.note.trim();
    return out;
  });
}

/** The whole rule list with one company's rules replaced. */
export function replaceCompanyRules(stored, co, rules) {
  const kept = (Array.isArray(stored) ? stored : []).filter((r) => !(r && typeof r === "object" && r.co === co));
  return [...kept, ...rules];
}

/** The company's meetings that take part in mirroring, from `from` to `to`. */
export function rulableEvents(events, co, zone, from, to) {
  return events.filter((e) => {
    if (!e || e.co !== co || !isPlaceable(e) || e.kind === "brief" || isEngineWrite(e)) return false;
    if (eventDecisionKey(e) === null || typeof e.calendarId !== "string" || !e.calendarId || isBusyTitle(e.title)) return false;
    const s = parseInstant(e.start, zone);
    const en = parseInstant(e.end, zone);
    return s !== null && en !== null && en > from && s < to;
  });
}

const verdictWord = (v) => (v.ask ? "asks you" : v.keep ? "kept" : "skipped");

/**
 * What a new set of rules would change: per rule the meetings it decides, and every meeting
 * whose verdict differs from today's.
 */
export function previewRules({ events, mirror, current, next, rules }) {
  const before = sortMirrorRules(current);
  const after = sortMirrorRules(next);
  const counts = new Map(rules.map((r) => [r.id, 0]));
  const changes = [];
  let unchanged = 0;
  for (const e of events) {
    const was = decideMirror(e, { ...mirror, mirrorRules: current }, before);
    const now = decideMirror(e, { ...mirror, mirrorRules: next }, after);
    if (now.rule && counts.has(now.rule.id)) counts.set(now.rule.id, counts.get(now.rule.id) + 1);
    if (verdictWord(was) === verdictWord(now)) {
      unchanged += 1;
      continue;
    }
    changes.push({
      eventId: e.id,
      title: str(e.title),
      start: e.start,
      before: verdictWord(was),
      after: verdictWord(now),
      reason: now.reason,
    });
  }
  const tally = (word) => changes.filter((c) => c.after === word).length;
  const parts = [
    ["kept", tally("kept")],
    ["skipped", tally("skipped")],
    ["asks you", tally("asks you")],
  ]
    .filter(([, n]) => n > 0)
    .map(([w, n]) => (w === "asks you" ? `${n} would ask you` : `${n} now ${w}`));
  const summary =
    changes.length === 0
      ? `No meeting of the ${events.length} coming up changes.`
      : `${changes.length} of ${events.length} coming meetings change: ${parts.join(", ")}.`;
  return {
    rules: rules.map((r) => ({ id: r.id, code: r.code ?? null, action: r.action, priority: r.priority, decides: counts.get(r.id) })),
    changes,
    unchanged,
    summary,
  };
}
