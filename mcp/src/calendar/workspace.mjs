// What the planning engine reads from the workspace, with the same fallbacks as the front end.
import { isObject } from "../json-text.mjs";
import { DEFAULT_RULES } from "../settings.mjs";
import { zoneOf } from "./time.mjs";

export const str = (v) => (typeof v === "string" ? v : "");

/** The stored rules over the defaults, key by key. */
export function effectiveRules(stored) {
  return isObject(stored) ? { ...DEFAULT_RULES, ...stored } : { ...DEFAULT_RULES };
}

/**
 * Everything one plan reads: the settings with their fallbacks, the zone and the hub.
 * `settings` is an object of the stored values by key.
 */
export function calendarFrame(settings) {
  const rules = effectiveRules(settings.rules);
  const profile = isObject(settings.profile) ? settings.profile : {};
  const zone = zoneOf(profile);
  const hubId = typeof profile.hubCo === "string" && profile.hubCo ? profile.hubCo : null;
  return {
    rules,
    zone,
    hubId,
    cleanup: isObject(settings.calendar_cleanup) && settings.calendar_cleanup.on === true,
    mirror: {
      skip: Array.isArray(rules.skip) ? rules.skip : [],
      mirrorRules: Array.isArray(settings.mirror_rules) ? settings.mirror_rules : [],
      decisions: isObject(settings.mirror_decisions) ? settings.mirror_decisions : {},
      decisionEvents: isObject(settings.mirror_decision_events) ? settings.mirror_decision_events : {},
      zone,
    },
  };
}

/** The settings a plan needs. */
export const CALENDAR_SETTING_KEYS = ["rules", "profile", "mirror_rules", "mirror_decisions", "mirror_decision_events", "calendar_cleanup"];

/** Companies receive Busy blocks unless one of their calendar sources turned them off. */
export function receivesBusyBlocks(sources, co) {
  return !sources.some((s) => s && s.co === co && s.busyBlocks === false);
}

export function companyShort(company) {
  return str(company?.short) || str(company?.name) || str(company?.id);
}

/** Events the week view never draws: the mirroring's own writes, cancelled or declined ones, all-day ones. */
export function isPlaceable(event) {
  if (!isObject(event)) return false;
  if (event.kind === "busy" || event.kind === "hub") return false;
  if (event.status === "cancelled" || event.response === "declined") return false;
  return event.allDay !== true;
}

/** A block the engine wrote: it carries a tag. */
export const isEngineWrite = (event) => typeof event?.tag === "string" && event.tag !== "";

/** A copy of another meeting: a block the engine wrote other than a focus block. */
export const isCopy = (event) => isEngineWrite(event) && !parseTag(event.tag)?.focus;

/** The engine's tag parts: "zdx:{key}" for a copy, "zdx:focus:{proposal id}" for a focus block. */
export function parseTag(tag) {
  if (typeof tag !== "string" || !tag.startsWith("zdx:")) return null;
  const parts = tag.split(":");
  if (parts.length === 3 && parts[1] === "focus" && parts[2]) return { focus: parts[2] };
  if (parts.length === 2 && parts[1]) return { key: parts[1] };
  return null;
}

export const copyTag = (key) => `zdx:${key}`;
export const focusTag = (proposalId) => `zdx:focus:${proposalId}`;

/** The calendar the engine writes to: the primary one, else the first read one, else the first. */
export function writeCalendar(source) {
  const cals = Array.isArray(source?.cals) ? source.cals.filter((c) => isObject(c) && typeof c.id === "string" && c.id) : [];
  return cals.find((c) => c.primary === true) ?? cals.find((c) => c.on !== false) ?? cals[0] ?? null;
}

/** The company's calendar source (the first, as the front end keeps one per company). */
export function sourceOf(sources, co) {
  return sources.find((s) => isObject(s) && s.co === co) ?? null;
}

/** The calendars the agent reads: those of the source not switched off. */
export function readCalendars(source) {
  const cals = Array.isArray(source?.cals) ? source.cals : [];
  return cals
    .filter((c) => isObject(c) && typeof c.id === "string" && c.id && c.on !== false)
    .map((c) => ({ id: c.id, name: str(c.n), primary: c.primary === true }));
}

/** "{co}|{calendar id}" of every calendar switched off for reading. */
function offCalendars(sources) {
  const off = new Set();
  for (const s of sources) {
    if (!isObject(s) || typeof s.co !== "string" || !Array.isArray(s.cals)) continue;
    for (const c of s.cals) if (isObject(c) && typeof c.id === "string" && c.on === false) off.add(`${s.co}|${c.id}`);
  }
  return off;
}

/**
 * The events the engine plans from: none of a calendar switched off for reading, stored before it
 * was, except the blocks the engine wrote there itself (so it never writes them twice).
 */
export function readEvents(events, sources) {
  const off = offCalendars(sources);
  if (off.size === 0) return events;
  return events.filter((e) => !isObject(e) || isEngineWrite(e) || !off.has(`${e.co}|${e.calendarId}`));
}
