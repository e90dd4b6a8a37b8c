// Edits of a program's tasks and dimensions as pure transforms: each takes the program and
// gives the changed copy (or null when nothing changes) with the toast to show.
import { changedFields } from "../core/form-edits";
import { programCount, sprintNumber } from "./plan-sprints";
import { PLAN_TEXT as T } from "./plan-text";
import type { RoadmapDimension, RoadmapDoc, RoadmapTask } from "../core/records";
import { TEXT_LIMITS, tooLong } from "../core/text-limits";

export interface Edit {
  program: RoadmapDoc | null;
  toast: string;
}

export const POINTS = [1, 2, 3, 5, 8] as const;

/** The seven dimension colours, in the order new dimensions take them. */
export const DIMENSION_COLOURS: readonly { name: string; color: string }[] = [
  { name: "Teal", color: "#3d8f7c" },
  { name: "Forest", color: "#306950" },
  { name: "Amber", color: "#c0903a" },
  { name: "Violet", color: "#7a6bb5" },
  { name: "Steel", color: "#5b7fa6" },
  { name: "Rose", color: "#b56a7a" },
  { name: "Slate", color: "#6b7a86" },
];

// The number after the prefix, read as the start-up repair reads task ids: an unsigned 32-bit
// decimal with at most one leading "+".
function idNumber(prefix: string, id: unknown): number | null {
  if (typeof id !== "string" || !id.startsWith(prefix)) return null;
  const m = /^\+?(\d+)$/.exec(id.slice(prefix.length));
  if (!m) return null;
  const n = Number(m[1]);
  return n <= 4294967295 ? n : null;
}

export function nextSequentialId(prefix: string, existing: readonly unknown[], minDigits: number): string {
  let highest = 0;
  for (const id of existing) {
    const n = idNumber(prefix, id);
    if (n !== null && n > highest) highest = n;
  }
  return `${prefix}${String(highest + 1).padStart(minDigits, "0")}`;
}

export const tasksOf = (p: RoadmapDoc): RoadmapTask[] =>
  Array.isArray(p.tasks) ? p.tasks.filter((t) => !!t && typeof t === "object") : [];
export const dimsOf = (p: RoadmapDoc): RoadmapDimension[] =>
  Array.isArray(p.dimensions) ? p.dimensions.filter((d) => !!d && typeof d === "object") : [];
export const nextTaskId = (p: RoadmapDoc) =>
  nextSequentialId(
    "T-",
    tasksOf(p).map((t) => t.id),
    2,
  );
export const nextDimensionId = (p: RoadmapDoc) =>
  nextSequentialId(
    "D",
    dimsOf(p).map((d) => d.id),
    0,
  );

const withTasks = (p: RoadmapDoc, tasks: RoadmapTask[]): RoadmapDoc => ({ ...p, tasks });
const mapTask = (p: RoadmapDoc, id: string, change: (t: RoadmapTask) => RoadmapTask): RoadmapDoc =>
  withTasks(
    p,
    tasksOf(p).map((t) => (t.id === id ? change(t) : t)),
  );
const findTask = (p: RoadmapDoc, id: string) => tasksOf(p).find((t) => t.id === id);
const piecesOf = (p: RoadmapDoc, id: string) => tasksOf(p).filter((t) => t.replaces === id);

/** Sprint ids for pickers: S1 to S{count}, at least S1. */
export function sprintIds(p: RoadmapDoc): string[] {
  return Array.from({ length: Math.max(1, programCount(p)) }, (_, i) => `S${i + 1}`);
}

const place = (t: RoadmapTask, sprint: string | null): RoadmapTask => ({
  ...t,
  sprint,
  status: t.status === "proposed" ? "planned" : t.status,
});

/** One step along backlog, S1, …, S{count}; clamped at both ends. */
export function stepMove(p: RoadmapDoc, taskId: string, dir: -1 | 1): Edit {
  const task = findTask(p, taskId);
  if (!task) return { program: null, toast: "" };
  const count = programCount(p);
  const at = sprintNumber(task.sprint) ?? 0;
  const to = Math.min(count, Math.max(0, Math.min(at, count) + dir));
  if (to === at) return { program: null, toast: "" };
  return { program: mapTask(p, taskId, (t) => place(t, to === 0 ? null : `S${to}`)), toast: "" };
}

export function moveToSprint(p: RoadmapDoc, taskId: string, sprint: string | null): Edit {
  if (!findTask(p, taskId)) return { program: null, toast: "" };
  return { program: mapTask(p, taskId, (t) => place(t, sprint || null)), toast: "" };
}

export interface DropTarget {
  sprint: string | null;
  dim?: string;
}

export function dropTask(p: RoadmapDoc, taskId: string, target: DropTarget): Edit {
  const task = findTask(p, taskId);
  if (!task || task.status === "proposed") return { program: null, toast: "" };
  const sameSprint = (task.sprint ?? null) === target.sprint;
  const dimChanged = target.dim !== undefined && task.dim !== target.dim;
  if (sameSprint && !dimChanged) return { program: null, toast: "" };
  const moved = mapTask(p, taskId, (t) => ({ ...t, sprint: target.sprint, ...(dimChanged ? { dim: target.dim } : {}) }));
  const n = sprintNumber(target.sprint);
  return { program: moved, toast: T.moved(taskId, n, dimChanged ? target.dim! : null) };
}

export function setPoints(p: RoadmapDoc, taskId: string, value: unknown): Edit {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  if (!Number.isFinite(n) || !findTask(p, taskId)) return { program: null, toast: "" };
  return { program: mapTask(p, taskId, (t) => ({ ...t, pts: n })), toast: "" };
}

/** Removes the split task once none of its pieces is still proposed and one was kept. */
export function settleBreakdown(p: RoadmapDoc, splitId: string | null | undefined): RoadmapDoc {
  if (!splitId) return p;
  const pieces = piecesOf(p, splitId);
  if (pieces.length === 0 || pieces.some((t) => t.status === "proposed")) return p;
  return withTasks(
    p,
    tasksOf(p).filter((t) => t.id !== splitId),
  );
}

export function acceptTask(p: RoadmapDoc, taskId: string): Edit {
  const task = findTask(p, taskId);
  if (!task || task.status !== "proposed") return { program: null, toast: "" };
  return {
    program: settleBreakdown(
      mapTask(p, taskId, (t) => ({ ...t, status: "planned" })),
      task.replaces,
    ),
    toast: "",
  };
}

export function discardTask(p: RoadmapDoc, taskId: string): Edit {
  const task = findTask(p, taskId);
  if (!task || task.status !== "proposed") return { program: null, toast: "" };
  return {
    program: settleBreakdown(
      withTasks(
        p,
        tasksOf(p).filter((t) => t.id !== taskId),
      ),
      task.replaces,
    ),
    toast: "",
  };
}

export function acceptAllPieces(p: RoadmapDoc, splitId: string): Edit {
  const proposed = piecesOf(p, splitId).filter((t) => t.status === "proposed").length;
  if (proposed === 0) return { program: null, toast: "" };
  const tasks = tasksOf(p)
    .filter((t) => t.id !== splitId)
    .map((t) => (t.replaces === splitId ? { ...t, status: "planned" } : t));
  return { program: withTasks(p, tasks), toast: T.acceptedAll(splitId, proposed) };
}

export function keepSplitTask(p: RoadmapDoc, splitId: string): Edit {
  const tasks = tasksOf(p).filter((t) => !(t.replaces === splitId && t.status === "proposed"));
  return { program: withTasks(p, tasks), toast: T.piecesDiscarded(splitId) };
}

export function deleteTask(p: RoadmapDoc, taskId: string): Edit {
  if (!findTask(p, taskId)) return { program: null, toast: "" };
  return {
    program: withTasks(
      p,
      tasksOf(p).filter((t) => t.id !== taskId && t.replaces !== taskId),
    ),
    toast: T.taskRemoved(taskId),
  };
}

export function deleteTaskText(p: RoadmapDoc, taskId: string): { title: string; text: string } {
  const task = findTask(p, taskId);
  const pieces = piecesOf(p, taskId).length;
  return { title: T.deleteTaskTitle(taskId), text: T.deleteTaskText(String(task?.title ?? ""), pieces) };
}

export interface NewTask {
  dim: string;
  sprint: string | null;
  title: string;
  deliverable: string;
  pts: number;
  art: string[];
}

export function addTask(p: RoadmapDoc, form: NewTask): Edit {
  if (dimsOf(p).length === 0) return { program: null, toast: T.addDimensionFirst };
  const title = form.title.trim();
  if (!title) return { program: null, toast: T.giveTitle };
  const refusal = tooLong([
    ["Title", form.title, TEXT_LIMITS.name],
    ["Deliverable", form.deliverable, TEXT_LIMITS.line],
  ]);
  if (refusal) return { program: null, toast: refusal };
  const id = nextTaskId(p);
  const task: RoadmapTask = {
    id,
    dim: form.dim,
    title,
    deliverable: form.deliverable.trim() || T.defaultDeliverable,
    pts: form.pts,
    owner: null,
    sprint: form.sprint || null,
    status: "planned",
    art: [...form.art],
  };
  return { program: withTasks(p, [...tasksOf(p), task]), toast: T.taskAdded(id, form.dim, form.sprint || null) };
}

const dimensionRefusal = (form: Partial<DimensionForm>) =>
  tooLong([
    ["Name", form.name, TEXT_LIMITS.name],
    ["What it closes", form.goal, TEXT_LIMITS.line],
    ["Closing milestone", form.milestone, TEXT_LIMITS.name],
  ]);

/** A new dimension named as the user asked, with the next colour and a closing milestone. */
export function addDimension(p: RoadmapDoc, named: string): Edit {
  const name = named.trim();
  if (!name) return { program: null, toast: T.dimensionNeedsName };
  const refusal = dimensionRefusal({ name });
  if (refusal) return { program: null, toast: refusal };
  const dims = dimsOf(p);
  const dim: RoadmapDimension = {
    id: nextDimensionId(p),
    name,
    goal: T.newDimensionGoal,
    color: DIMENSION_COLOURS[dims.length % 7]!.color,
    milestone: { title: T.closingMilestone, sprint: `S${programCount(p)}`, status: "on-track" },
  };
  return { program: { ...p, dimensions: [...dims, dim] }, toast: T.dimensionAdded };
}

export interface DimensionForm {
  name: string;
  goal: string;
  milestone: string;
  sprint: string;
  color: string;
}

/**
 * Saves the fields the user changed from `start` (the dialog as it opened) on the dimension as
 * `p` holds it now; the others keep what they have there.
 */
export function editDimension(p: RoadmapDoc, dimId: string, start: DimensionForm, form: DimensionForm): Edit {
  const changed = changedFields(start, form);
  const current = dimsOf(p).find((d) => d.id === dimId);
  if (!current) return { program: null, toast: "" };
  const name = changed.name !== undefined ? form.name.trim() : String(current.name ?? "");
  if (!name) return { program: null, toast: T.dimensionNeedsName };
  const refusal = dimensionRefusal(changed);
  if (refusal) return { program: null, toast: refusal };
  const milestone = { ...current.milestone };
  if (changed.milestone !== undefined) milestone.title = form.milestone.trim() || current.milestone?.title || "";
  if (changed.sprint !== undefined) milestone.sprint = form.sprint;
  const dim: RoadmapDimension = {
    ...current,
    name,
    ...(changed.goal !== undefined ? { goal: form.goal.trim() } : {}),
    ...(changed.color !== undefined ? { color: form.color } : {}),
    ...(changed.milestone !== undefined || changed.sprint !== undefined ? { milestone } : {}),
  };
  const dims = dimsOf(p).map((d) => (d.id === dimId ? dim : d));
  return { program: { ...p, dimensions: dims }, toast: T.dimensionSaved(dimId, name) };
}

/** Removes a dimension; its tasks move to `target`, or go with it when `target` is null. */
export function removeDimension(p: RoadmapDoc, dimId: string, target: string | null): Edit {
  const others = dimsOf(p).filter((d) => d.id !== dimId);
  const under = tasksOf(p).filter((t) => t.dim === dimId).length;
  const moveTo = target && others.some((d) => d.id === target) ? target : null;
  const tasks = moveTo ? tasksOf(p).map((t) => (t.dim === dimId ? { ...t, dim: moveTo } : t)) : tasksOf(p).filter((t) => t.dim !== dimId);
  return { program: { ...p, dimensions: others, tasks }, toast: T.dimensionRemoved(dimId, under, moveTo) };
}

/** Sets or clears a task's owner. */
export function withOwner(p: RoadmapDoc, taskId: string, personId: string | null): RoadmapDoc {
  return mapTask(p, taskId, (t) => ({ ...t, owner: personId }));
}

/** Every task the person owned, unowned. */
export function withoutOwner(p: RoadmapDoc, personId: string): RoadmapDoc {
  return withTasks(
    p,
    tasksOf(p).map((t) => (t.owner === personId ? { ...t, owner: null } : t)),
  );
}
