// The program axis of God's eye: every program's dimensions as epics placed on its sprints.
import { DateTime } from "luxon";
import { countLabel, resolveZone } from "../core/frame";
import { loosePieces, sceneAgents, sceneCompanies, sceneDims, shapeSize, UNSORTED, type SceneModel, type SceneShape } from "./godseye";
import { programCount, programWeeks, sprintNumber } from "../plans/plan-sprints";
import type { RoadmapDoc, RoadmapTask, WorkspaceState } from "../core/records";

const WEEK_MS = 7 * 24 * 3600000;

const points = (t: RoadmapTask) => (typeof t.pts === "number" && Number.isFinite(t.pts) ? t.pts : 1);

function sprintIndex(id: unknown, program: RoadmapDoc): number {
  const n = sprintNumber(id);
  return n !== null ? Math.max(0, n - 1) : Math.max(0, programCount(program) - 1);
}

function epicShapes(p: RoadmapDoc, co: string): SceneShape[] {
  const tasks = Array.isArray(p.tasks) ? p.tasks : [];
  const out: SceneShape[] = [];
  for (const dim of Array.isArray(p.dimensions) ? p.dimensions : []) {
    const own = tasks.filter((t) => t && t.dim === dim.id);
    if (own.length === 0) continue;
    let total = 0;
    let done = 0;
    for (const t of own) {
      total += points(t);
      if (t.status === "done") done += points(t);
    }
    const ratio = total > 0 ? done / total : 0;
    const milestone = dim.milestone ?? {};
    const risk = milestone.status === "at-risk" || milestone.status === "off-track" || own.some((t) => t.status === "risk");
    const active = own.some((t) => t.status === "active");
    const open = own.find((t) => t.status !== "done");
    const name = typeof dim.name === "string" ? dim.name : String(dim.id ?? "");
    const mark = milestone.title ? ` · ${milestone.title} (${milestone.sprint ?? "—"})` : "";
    out.push({
      id: `ep-${p.id}-${dim.id}`,
      co,
      title: name,
      type: "deck",
      at: sprintIndex(open ? open.sprint : milestone.sprint, p),
      n: shapeSize(total * 2.2),
      dim: name,
      status: ratio === 1 ? "done" : risk ? "risk" : active || done > 0 ? "forming" : "ahead",
      progress: ratio,
      meta: `${p.name ?? p.id} · ${Math.round(ratio * 100)}% · ${done} of ${countLabel(total, "point")}${mark}`,
    });
  }
  return out;
}

export function godsEyeProgram(ws: WorkspaceState, nowMs: number, systemZone: string): SceneModel {
  // A program starts at midnight of its first day in the profile's zone.
  const zone = resolveZone(ws.settings?.profile?.timeZone, systemZone);
  const companies = sceneCompanies(ws);
  const known = new Set(companies.map((c) => c.id));
  const agents = sceneAgents(ws, companies);
  const programs = (ws.roadmaps ?? []).filter((p) => typeof p.co === "string" && known.has(p.co));
  const count = Math.max(1, ...programs.map(programCount));
  const shapes = programs.flatMap((p) => epicShapes(p, p.co as string));
  const loose = loosePieces(ws, companies, agents, () => UNSORTED);

  let now = 0;
  const first = programs[0];
  if (first) {
    const start = typeof first.start === "string" ? DateTime.fromISO(first.start, { zone }) : null;
    const weeks = start && start.isValid ? (nowMs - start.toMillis()) / WEEK_MS : 0;
    now = Math.min(count - 1, Math.max(0, weeks / Math.max(1, programWeeks(first))));
  }
  const epics = countLabel(shapes.length, "epic");
  return {
    axis: "program",
    companies,
    shapes,
    agents,
    loose,
    dims: sceneDims(shapes, loose),
    t0: -0.5,
    t1: count - 0.5,
    now,
    ticks: Array.from({ length: count }, (_, i) => ({ at: i, label: `S${i + 1}` })),
    nowLabel: `now · S${Math.round(now) + 1}`,
    dayLabel: programs.length === 1 ? `${first!.name ?? first!.id} · ${epics}` : `${countLabel(programs.length, "program")} · ${epics}`,
    empty: shapes.length === 0,
  };
}
