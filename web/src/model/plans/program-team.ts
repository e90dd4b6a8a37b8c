// A program's context documents, plan language, draft, team and risk register: the readings
// and the records the Context, Team and Risks tabs write.
import type { LanguageCode } from "./language";
import type { PersonDoc, ProgramContextDoc, RiskDoc, RoadmapDoc, RoadmapDraft, RoadmapTask } from "../core/records";
import { programCount } from "./plan-sprints";
import { tasksOf } from "./roadmap-edit";

export const CONTEXT_KINDS: readonly { id: string; label: string; hint: string }[] = [
  { id: "goals", label: "Goals", hint: "What this program has to achieve" },
  { id: "context", label: "Context", hint: "Background the plan should respect" },
  { id: "constraints", label: "Constraints", hint: "Budget, dates, headcount, dependencies" },
  { id: "org", label: "Team & org", hint: "Who executes, who decides, who to keep informed" },
  { id: "other", label: "Other", hint: "Anything else the agent should read" },
];

export const CONTEXT_FILE_TYPES = [
  ".txt",
  ".md",
  ".markdown",
  ".text",
  ".csv",
  ".tsv",
  ".json",
  ".xlsx",
  ".xlsm",
  ".xlsb",
  ".xls",
  ".ods",
  ".docx",
];

export const kindLabel = (kind: unknown) => (CONTEXT_KINDS.find((k) => k.id === kind) ?? CONTEXT_KINDS[4]!).label;

export const RISK_LEVELS = ["high", "medium", "low"] as const;
export const RISK_STATUSES: readonly { id: string; label: string }[] = [
  { id: "open", label: "Open" },
  { id: "watching", label: "Watching" },
  { id: "closed", label: "Closed" },
];

export const DEFAULT_CAPACITY = 8;

export function contextDocsOf(docs: readonly ProgramContextDoc[], programId: string): ProgramContextDoc[] {
  return docs.filter((d) => !!d && d.roadmapId === programId);
}

export function risksOf(risks: readonly RiskDoc[], programId: string): RiskDoc[] {
  return risks.filter((r) => !!r && r.roadmapId === programId);
}

/** Everyone without a company or of the program's company. */
export function programTeam(people: readonly PersonDoc[], program: RoadmapDoc): PersonDoc[] {
  return people.filter((p) => !!p && typeof p.id === "string" && (!p.co || p.co === program.co));
}

const isOpenTask = (t: RoadmapTask) => t.status !== "proposed" && t.status !== "done";
const points = (t: RoadmapTask) => (typeof t.pts === "number" && Number.isFinite(t.pts) ? t.pts : 0);

export interface PersonLoad {
  tasks: RoadmapTask[];
  points: number;
  capacity: number;
  room: number;
  pct: number;
  over: boolean;
}

export function personLoad(person: PersonDoc, program: RoadmapDoc): PersonLoad {
  const tasks = tasksOf(program).filter((t) => isOpenTask(t) && t.owner === person.id);
  const sum = tasks.reduce((n, t) => n + points(t), 0);
  const capacity = typeof person.capacity === "number" && person.capacity > 0 ? person.capacity : DEFAULT_CAPACITY;
  const room = capacity * Math.max(1, programCount(program));
  return { tasks, points: sum, capacity, room, pct: Math.min(100, Math.round((sum / room) * 100)), over: sum > room };
}

export function unownedTasks(program: RoadmapDoc): RoadmapTask[] {
  return tasksOf(program).filter((t) => isOpenTask(t) && !t.owner);
}

/** The typed title, else the file name without its extension ("_" and "-" runs as spaces), else the kind's label. */
export function fileTitle(fileName: string): string {
  return fileName
    .replace(/\.[^.]*$/, "")
    .replace(/[_-]+/g, " ")
    .trim();
}

export function lineCount(text: string): number {
  return text.split(/\r\n|\r|\n/).length;
}

export function buildContextDoc(
  program: RoadmapDoc,
  form: { title: string; kind: string; text: string },
  id: string,
  nowIso: string,
  nowMs: number,
): ProgramContextDoc {
  const text = form.text.trim();
  return {
    id,
    roadmapId: program.id,
    co: program.co ?? "",
    title: form.title.trim() || kindLabel(form.kind),
    kind: form.kind,
    text,
    lines: lineCount(text),
    source: "uploaded",
    addedAt: nowIso,
    sort: nowMs,
  };
}

export function capacityEntered(value: string | number): number {
  const n = typeof value === "number" ? value : value.trim() === "" ? NaN : Number(value);
  return Number.isFinite(n) ? n : DEFAULT_CAPACITY;
}

export function draftFigures(draft: RoadmapDraft) {
  const dims = Array.isArray(draft.dimensions) ? draft.dimensions : [];
  const tasks = Array.isArray(draft.tasks) ? draft.tasks.filter((t) => !!t) : [];
  const pts = tasks.reduce((n, t) => n + points(t), 0);
  return `${dims.length} dimensions · ${tasks.length} tasks · ${pts} points`;
}

/** The languages the dialog offers, the detected one first. */
export function languageChoices(detected: LanguageCode | null): { code: LanguageCode; like: boolean }[] {
  const order: LanguageCode[] = detected === "es" ? ["es", "en"] : ["en", "es"];
  return order.map((code) => ({ code, like: code === detected }));
}

/** Open and watching risks first, then the closed ones; stored order within each. */
export function riskList(risks: readonly RiskDoc[]): RiskDoc[] {
  return [...risks.filter((r) => r.status !== "closed"), ...risks.filter((r) => r.status === "closed")];
}

export const isOpenRisk = (r: RiskDoc) => r.status !== "closed";
