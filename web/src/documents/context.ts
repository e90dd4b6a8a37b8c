// What every document is built from, and the program's status as the documents report it.
import { stripLightDark } from "../model/core/colours";
import { resolveZone } from "../model/core/frame";
import { milestoneLabel } from "../model/plans/plan";
import { isoDayNumber, programCount, programWeeks } from "../model/plans/plan-sprints";
import { PLAN_TEXT } from "../model/plans/plan-text";
import { isOpenRisk, programTeam, risksOf } from "../model/plans/program-team";
import type {
  CompanyDoc,
  PersonDoc,
  ProgramUpdateDoc,
  RiskDoc,
  RoadmapDimension,
  RoadmapDoc,
  RoadmapTask,
  WorkspaceState,
} from "../model/core/records";
import { dimsOf, tasksOf } from "../model/plans/roadmap-edit";

export interface DocumentContext {
  roadmap: RoadmapDoc;
  company: CompanyDoc | null;
  /** The risks of the program, in stored order. */
  risks: RiskDoc[];
  /** The program's team: people without a company or of the program's company. */
  people: PersonDoc[];
  update: ProgramUpdateDoc | null;
  /** Today's ISO date in the profile's zone. */
  today: string;
}

/** Today's date in a zone, as YYYY-MM-DD. */
export function isoDateIn(now: Date, zone: string): string {
  const parts = new Intl.DateTimeFormat("en-CA", { timeZone: zone, year: "numeric", month: "2-digit", day: "2-digit" }).formatToParts(now);
  const get = (type: string) => parts.find((p) => p.type === type)?.value ?? "";
  return `${get("year")}-${get("month")}-${get("day")}`;
}

const systemZone = () => Intl.DateTimeFormat().resolvedOptions().timeZone ?? "UTC";

export function documentContext(ws: WorkspaceState, roadmapId: string, update: ProgramUpdateDoc | null, now: Date): DocumentContext | null {
  const found = (ws.roadmaps ?? []).find((r) => !!r && r.id === roadmapId);
  if (!found) return null;
  // The screen may hand the darkened copy; documents are always drawn in light colours.
  const roadmap = stripLightDark(found);
  const company = (ws.companies ?? []).find((c) => !!c && c.id === roadmap.co);
  return {
    roadmap,
    company: company ? stripLightDark(company) : null,
    risks: risksOf(ws.risks ?? [], roadmap.id),
    people: programTeam(ws.people ?? [], roadmap),
    update,
    today: isoDateIn(now, resolveZone(ws.settings?.profile?.timeZone, systemZone())),
  };
}

export const text = (v: unknown): string => (typeof v === "string" ? v : "");
export const points = (t: RoadmapTask): number => (typeof t.pts === "number" && Number.isFinite(t.pts) ? t.pts : 0);
export const isLive = (t: RoadmapTask) => t.status !== "proposed";
export const liveTasks = (p: RoadmapDoc) => tasksOf(p).filter(isLive);

const IMPACT_ORDER: Record<string, number> = { high: 0, medium: 1, low: 2 };

export interface ProgramStatus {
  live: RoadmapTask[];
  done: RoadmapTask[];
  pts: number;
  donePts: number;
  pct: number;
  sprint: number;
  sprints: number;
  risks: RiskDoc[];
  nextMilestone: RoadmapDimension | null;
}

/** The current sprint counted in calendar days from the ISO dates, so a clock change cannot move it. */
export function currentSprintNumber(program: RoadmapDoc, today: string): number {
  const start = isoDayNumber(program.start);
  const day = isoDayNumber(today);
  if (!Number.isFinite(start) || !Number.isFinite(day)) return 1;
  const count = programCount(program);
  return Math.min(count, Math.max(1, Math.floor((day - start) / (Math.max(1, programWeeks(program)) * 7)) + 1));
}

/** The milestone state the app shows for a dimension: Reached, On track or At risk. */
export function dimensionState(program: RoadmapDoc, dim: RoadmapDimension): "reached" | "onTrack" | "risk" {
  const label = milestoneLabel(
    tasksOf(program).filter((t) => t.dim === dim.id),
    dim.milestone?.status,
  );
  return label === PLAN_TEXT.milestone.reached ? "reached" : label === PLAN_TEXT.milestone.atRisk ? "risk" : "onTrack";
}

/** The digits of the milestone's sprint ("S3" is 3), 99 when it names none. */
export function milestoneSprintNumber(d: RoadmapDimension): number {
  const digits = String(d.milestone?.sprint ?? "").replace(/\D/g, "");
  return digits ? Number(digits) : 99;
}

export function programStatus(ctx: DocumentContext): ProgramStatus {
  const program = ctx.roadmap;
  const live = liveTasks(program);
  const done = live.filter((t) => t.status === "done");
  const pts = live.reduce((n, t) => n + points(t), 0);
  const donePts = done.reduce((n, t) => n + points(t), 0);
  const sprint = currentSprintNumber(program, ctx.today);
  const risks = ctx.risks
    .filter(isOpenRisk)
    .map((r, i) => ({ r, i, rank: IMPACT_ORDER[text(r.impact)] ?? 3 }))
    .sort((a, b) => a.rank - b.rank || a.i - b.i)
    .map((x) => x.r);
  const dims = dimsOf(program);
  let nextMilestone: RoadmapDimension | null = null;
  let best = Infinity;
  for (const d of dims) {
    const n = milestoneSprintNumber(d);
    if (dimensionState(program, d) === "reached" && n < sprint) continue;
    if (n < best) {
      best = n;
      nextMilestone = d;
    }
  }
  return {
    live,
    done,
    pts,
    donePts,
    pct: pts > 0 ? Math.round((donePts / pts) * 100) : 0,
    sprint,
    sprints: programCount(program),
    risks,
    nextMilestone: nextMilestone ?? dims[0] ?? null,
  };
}

const lines = (v: unknown): string[] | null => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : null);

export interface UpdateLists {
  shipped: string[];
  next: string[];
  /** The update's own risk lines, or null when it carries none. */
  updateRisks: string[] | null;
  asks: string[];
}

/** The update's lists, else what the plan says; an update's list wins even when empty. */
export function updateLists(ctx: DocumentContext, status: ProgramStatus): UpdateLists {
  const u = ctx.update;
  return {
    shipped: lines(u?.shipped) ?? status.done.slice(-5).map((t) => text(t.title)),
    next: lines(u?.next) ?? status.live.filter((t) => t.status === "active").map((t) => text(t.title)),
    updateRisks: lines(u?.risks),
    asks: lines(u?.asks) ?? [],
  };
}

/** People of the program by id, for owner names. */
export function ownerName(ctx: DocumentContext, id: unknown): string {
  if (typeof id !== "string" || !id) return "";
  return text(ctx.people.find((p) => p.id === id)?.name);
}
