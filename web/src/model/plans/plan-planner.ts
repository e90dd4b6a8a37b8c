// The automatic planner, the sprint settings and the other cadence edits, as pure transforms.
import { DateTime } from "luxon";
import { LOCALE } from "../core/frame";
import { dayName } from "../core/date-label";
import { mondayOf, programCapacity, programCount, programWeeks, sprintCalendar, sprintNumber } from "./plan-sprints";
import { PLAN_TEXT as T } from "./plan-text";
import type { RoadmapDoc, RoadmapTask } from "../core/records";
import { dimsOf, tasksOf, type Edit } from "./roadmap-edit";

export const PLACEHOLDER_ID = "__none";

// The fields a program starts with: the cadence of a new program, nothing planned yet.
function freshProgram(id: string, name: string, outcome: string, now: DateTime): RoadmapDoc {
  return { id, name, outcome, start: mondayOf(now), weeks: 2, count: 4, capacity: 12, goals: {}, sync: {}, dimensions: [], tasks: [] };
}

export function placeholderProgram(now: DateTime): RoadmapDoc {
  return freshProgram(PLACEHOLDER_ID, T.placeholderName, T.placeholderOutcome, now);
}

export function newProgram(name: string, co: string | null, now: DateTime, id: string): RoadmapDoc {
  const program = freshProgram(id, name.trim(), T.newOutcome, now);
  return { ...program, ...(co ? { co } : {}), sort: now.toMillis() };
}

export interface AutoPlan extends Edit {
  placed: number;
  note: string | null;
}

export function autoPlanSprints(p: RoadmapDoc, now: DateTime): AutoPlan {
  const open = sprintCalendar(p, now).filter((s) => s.status !== "closed");
  const tasks = tasksOf(p);
  const waiting = tasks.filter((t) => !t.sprint && t.status !== "proposed");
  if (waiting.length === 0) return { program: null, placed: 0, note: null, toast: T.nothingToPlan };
  if (open.length === 0) return { program: null, placed: 0, note: null, toast: T.allClosed };
  const capacity = programCapacity(p);
  const load = new Map<string, number>(open.map((s) => [s.id, 0]));
  for (const t of tasks) {
    if (t.status === "proposed" || typeof t.sprint !== "string" || !load.has(t.sprint)) continue;
    load.set(t.sprint, load.get(t.sprint)! + pts(t));
  }
  const dims = dimsOf(p);
  const deadline = (t: RoadmapTask) => {
    const d = dims.find((x) => x.id === t.dim);
    if (!d) return 99;
    return sprintNumber(d.milestone?.sprint) ?? 99;
  };
  const order = waiting.map((t, i) => ({ t, i, due: deadline(t) })).sort((a, b) => a.due - b.due || pts(b.t) - pts(a.t) || a.i - b.i);
  const placedIn = new Map<RoadmapTask, string>();
  let note: string | null = null;
  for (const { t, due } of order) {
    const within = open.filter((s) => s.n <= due);
    const candidates = within.length > 0 ? within : open;
    const fits = candidates.find((s) => load.get(s.id)! + pts(t) <= capacity);
    const chosen = fits ?? candidates[candidates.length - 1]!;
    const next = load.get(chosen.id)! + pts(t);
    load.set(chosen.id, next);
    placedIn.set(t, chosen.id);
    if (next > capacity) note = T.lands(chosen.id, next, capacity);
  }
  const program = { ...p, tasks: tasks.map((t) => (placedIn.has(t) ? { ...t, sprint: placedIn.get(t)! } : t)) };
  return { program, placed: order.length, note, toast: T.placed(order.length) + (note ? T.planNote(note) : T.fits) };
}

function pts(t: RoadmapTask): number {
  return typeof t.pts === "number" && Number.isFinite(t.pts) ? t.pts : 0;
}

export interface CadenceForm {
  start: string;
  weeks: string | number;
  count: string | number;
  capacity: string | number;
}

/** The sprint settings dialog's fields as the program holds them. */
export function cadenceFormOf(p: RoadmapDoc): CadenceForm {
  return { start: String(p.start ?? ""), weeks: String(p.weeks ?? 2), count: String(p.count ?? 4), capacity: String(p.capacity ?? 12) };
}

const entered = (v: string | number): number => (typeof v === "number" ? v : v.trim() === "" ? NaN : Number(v));

/** The cadence the sprint settings dialog would save, with its notes, before saving. */
export function cadencePreview(p: RoadmapDoc, form: CadenceForm, zone: string) {
  const picked = DateTime.fromISO(form.start, { zone, locale: LOCALE });
  const start = picked.isValid ? mondayOf(picked) : String(p.start ?? "");
  const mondayNote = picked.isValid && start !== form.start ? T.mondayNote(dayName(picked.startOf("week"), "long")) : null;
  const clampOr = (v: string | number, current: number, lo: number, hi: number) => {
    const n = Math.trunc(entered(v));
    return Number.isFinite(n) && n !== 0 ? Math.min(hi, Math.max(lo, n)) : current;
  };
  const count = clampOr(form.count, programCount(p), 1, 24);
  const weeks = clampOr(form.weeks, programWeeks(p), 1, 6);
  const capEntered = Math.trunc(entered(form.capacity));
  const capacity = Number.isFinite(capEntered) ? Math.max(1, capEntered) : Math.max(1, programCapacity(p));
  const past = tasksOf(p).filter((t) => (sprintNumber(t.sprint) ?? 0) > count).length;
  return { start, weeks, count, capacity, mondayNote, warning: past > 0 ? T.sentBackWarning(past, count) : null, past };
}

export function applyCadence(p: RoadmapDoc, form: CadenceForm, zone: string): Edit {
  const c = cadencePreview(p, form, zone);
  const tasks = tasksOf(p).map((t) => ((sprintNumber(t.sprint) ?? 0) > c.count ? { ...t, sprint: null } : t));
  const dimensions = dimsOf(p).map((d) =>
    (sprintNumber(d.milestone?.sprint) ?? 0) > c.count ? { ...d, milestone: { ...d.milestone, sprint: `S${c.count}` } } : d,
  );
  const program = { ...p, start: c.start, weeks: c.weeks, count: c.count, capacity: c.capacity, tasks, dimensions };
  const from = DateTime.fromISO(c.start, { zone, locale: LOCALE });
  return { program, toast: T.cadenceSaved(c.count, c.weeks, from.isValid ? dayName(from) : c.start, c.capacity, c.past) };
}

export const addSprint = (p: RoadmapDoc): Edit => ({ program: { ...p, count: programCount(p) + 1 }, toast: T.sprintAdded });
export const capDown = (p: RoadmapDoc): Edit => ({ program: { ...p, capacity: Math.max(4, programCapacity(p) - 2) }, toast: "" });
export const capUp = (p: RoadmapDoc): Edit => ({ program: { ...p, capacity: programCapacity(p) + 2 }, toast: "" });
export const setOutcome = (p: RoadmapDoc, text: string): Edit => ({ program: { ...p, outcome: text }, toast: "" });
