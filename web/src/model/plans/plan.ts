// The Plan screen's section of the screen model: the shown program, its sprint calendar,
// board, backlog, milestones, artifacts, figures, attention items and the tab marks, with
// the handlers that edit it. Built only while the Plan screen shows.
import type { DateTime } from "luxon";
import { findBase, type AgentBase } from "../../agents/bases";
import { companyShort } from "../calendar/calendar";
import { pageColour } from "../../documents/escape";
import { artifactKinds, lightDarkPair } from "../core/colours";
import { countLabel } from "../core/frame";
import { isOpenRisk, programTeam, risksOf, contextDocsOf } from "./program-team";
import {
  dayLabel,
  programCapacity,
  programCount,
  programWeeks,
  sprintCalendar,
  sprintNumber,
  weekdayLabel,
  yearLabel,
  type Sprint,
} from "./plan-sprints";
import { PLACEHOLDER_ID, placeholderProgram } from "./plan-planner";
import { firstById } from "../core/memo-slot";
import { PLAN_TEXT as T } from "./plan-text";
import type { AgentDoc, CompanyDoc, RoadmapDimension, RoadmapDoc, RoadmapTask, WorkspaceState } from "../core/records";
import { dimsOf, POINTS, sprintIds, tasksOf, type DropTarget } from "./roadmap-edit";

export const PLAN_TABS: readonly { id: string; label: string }[] = [
  { id: "overview", label: "Overview" },
  { id: "create", label: "Create" },
  { id: "context", label: "Context" },
  { id: "team", label: "Team" },
  { id: "risks", label: "Risks" },
  { id: "updates", label: "Updates" },
  { id: "roadmap", label: "Roadmap" },
  { id: "tasks", label: "Tasks" },
  { id: "planning", label: "Planning" },
  { id: "sprint", label: "Sprint" },
  { id: "artifacts", label: "Artifacts" },
];

export const TASK_FILTERS: readonly { id: string; label: string }[] = [
  { id: "all", label: "All" },
  { id: "nosprint", label: "No sprint" },
  { id: "risk", label: "At risk" },
  { id: "closed", label: "Closed" },
  { id: "proposed", label: "Proposed" },
];

export type StatusKey = "done" | "active" | "risk" | "planned" | "proposed";

export const statusKey = (s: unknown): StatusKey => (s === "done" || s === "active" || s === "risk" || s === "proposed" ? s : "planned");

export interface DecoratedTask {
  id: string;
  task: RoadmapTask;
  title: string;
  deliverable: string;
  dim: string;
  dimName: string;
  dimColor: string;
  status: StatusKey;
  statusLabel: string;
  arts: { key: string; code: string; name: string }[];
  artCount: number;
  sprint: string | null;
  sprintLabel: string;
  pts: number;
  ptsLabel: string;
  owner: string | null;
  canPrev: boolean;
  canNext: boolean;
  nextLabel: string;
  canDrag: boolean;
  proposed: boolean;
  splitOf: string | null;
}

export interface SprintCol {
  sprint: Sprint;
  id: string;
  name: string;
  statusLabel: string;
  isCurrent: boolean;
  dates: string;
  tasks: DecoratedTask[];
  pts: number;
  over: boolean;
  pct: number;
  capLabel: string;
  overLabel: string;
  goal: string;
  empty: boolean;
  target: DropTarget;
}

export interface DimCell {
  sprintId: string;
  tasks: DecoratedTask[];
  target: DropTarget;
  bar: { label: string; pts: number; done: boolean; risk: boolean } | null;
  line: boolean;
}

export interface DimRow {
  dim: RoadmapDimension;
  id: string;
  name: string;
  goal: string;
  color: string;
  cells: DimCell[];
  artCount: number;
  hasArt: boolean;
  taskCount: number;
  doneCount: number;
  taskLabel: string;
  doneLabel: string;
  msTitle: string;
  msDate: string;
  msSprint: string;
  msSprintOrDate: string;
  msEnd: number | null;
  msLabel: string;
  msWarn: boolean;
}

export interface Artifact {
  id: string;
  kind: string;
  code: string;
  name: string;
  fg: string;
  bg: string;
  taskId: string;
  title: string;
  ref: string;
  sprint: string;
  dim: string;
  status: string;
}

export interface SyncRow {
  tool: "jira" | "linear";
  name: string;
  what: string;
  text: string;
  button: string;
  on: boolean;
  reachable: boolean;
}

export interface PlanCore {
  program: RoadmapDoc;
  planReal: boolean;
  sprints: Sprint[];
  decorated: DecoratedTask[];
  byId: Map<string, DecoratedTask>;
  sprintCols: SprintCol[];
  backlogCol: { tasks: DecoratedTask[]; count: number; empty: boolean; target: DropTarget };
  dims: DimRow[];
  artifacts: Artifact[];
  artGroups: { kind: string; code: string; name: string; fg: string; bg: string; countLabel: string; items: Artifact[] }[];
  recentArtifacts: Artifact[];
  planStats: {
    tasks: number;
    closed: number;
    pts: number;
    sprintsDone: number;
    artifacts: number;
    artReady: number;
    dims: number;
    dimsRisk: number;
    proposed: number;
    unassigned: number;
    capacity: number;
  };
  attentionItems: { title: string; text: string }[];
  currentSprint: null | {
    col: SprintCol;
    title: string;
    badge: string;
    days: number;
    daysCaption: string;
    artCount: number;
    review: string;
    retro: string;
    demo: string;
    ptsLabel: string;
    taskCount: number;
    goal: string;
  };
  cadence: { id: string; name: string; dates: string; isCurrent: boolean }[];
  cadenceNote: string;
  horizon: string;
  nextMs: { title: string; date: string; dimName: string; color: string; label: string };
  sprintOptions: { value: string; label: string }[];
  pointOptions: { value: number; label: string }[];
  roadmapTemplate: string;
  roadmapTemplateNarrow: string;
  boardTemplate: string;
}

const str = (v: unknown): string => (typeof v === "string" ? v : "");
const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export function milestoneLabel(dimTasks: readonly RoadmapTask[], status: unknown): string {
  const real = dimTasks.filter((t) => t.status !== "proposed");
  if (real.length > 0 && real.every((t) => t.status === "done")) return T.milestone.reached;
  if (status === "reached" || status === "done") return T.milestone.reached;
  if (status === "at-risk" || status === "off-track") return T.milestone.atRisk;
  return T.milestone.onTrack;
}

/** The stored programs in order, and each by id (the first where ids repeat). */
export interface ProgramIndex {
  list: RoadmapDoc[];
  byId: Map<string, RoadmapDoc>;
}

export function programIndex(roadmaps: WorkspaceState["roadmaps"]): ProgramIndex {
  const list = (roadmaps ?? []).filter((r): r is RoadmapDoc => !!r && typeof r.id === "string");
  return { list, byId: firstById(list) };
}

/** The shown program: `planId`'s, else the first, else the placeholder. */
export function shownProgram(
  workspace: WorkspaceState,
  planId: unknown,
  now: DateTime,
  programs = programIndex(workspace.roadmaps),
): RoadmapDoc {
  return (typeof planId === "string" ? programs.byId.get(planId) : undefined) ?? programs.list[0] ?? placeholderProgram(now);
}

export function decorateTask(task: RoadmapTask, dims: readonly RoadmapDimension[], count: number): DecoratedTask {
  const dim = dims.find((d) => d.id === task.dim) ?? dims[0];
  const status = statusKey(task.status);
  const n = sprintNumber(task.sprint);
  const art = Array.isArray(task.art) ? task.art : [];
  const arts = artifactKinds.filter((k) => art.includes(k.key)).map((k) => ({ key: k.key, code: k.code, name: k.name }));
  const pts = num(task.pts);
  return {
    id: str(task.id),
    task,
    title: str(task.title),
    deliverable: str(task.deliverable),
    dim: str(task.dim),
    dimName: str(dim?.name),
    dimColor: pageColour(dim?.color, ""),
    status,
    statusLabel: T.taskStatus[status]!,
    arts,
    artCount: art.length,
    sprint: n === null ? null : `S${n}`,
    sprintLabel: n === null ? T.noSprint : T.sprintName(n),
    pts,
    ptsLabel: T.ptsLabel(pts),
    owner: typeof task.owner === "string" ? task.owner : null,
    canPrev: n !== null,
    canNext: (n ?? 0) < count,
    nextLabel: n === null ? "→ S1" : n < count ? `→ S${n + 1}` : "→",
    canDrag: status !== "proposed",
    proposed: status === "proposed",
    splitOf: typeof task.replaces === "string" && task.replaces ? task.replaces : null,
  };
}

export function buildPlanCore(program: RoadmapDoc, planReal: boolean, now: DateTime, dark: boolean): PlanCore {
  const sprints = sprintCalendar(program, now);
  const count = programCount(program);
  const weeks = programWeeks(program);
  const capacity = programCapacity(program);
  const dimsRaw = dimsOf(program);
  const tasks = tasksOf(program);
  const decorated = tasks.map((t) => decorateTask(t, dimsRaw, count));
  const byId = new Map(decorated.map((d) => [d.id, d]));

  const bySprint = new Map<string, DecoratedTask[]>();
  const backlog: DecoratedTask[] = [];
  for (const d of decorated) {
    if (d.sprint === null) backlog.push(d);
    else {
      const list = bySprint.get(d.sprint);
      if (list) list.push(d);
      else bySprint.set(d.sprint, [d]);
    }
  }
  const pointsOf = (list: readonly DecoratedTask[]) => list.reduce((n, d) => (d.proposed ? n : n + d.pts), 0);
  const goals = program.goals && typeof program.goals === "object" ? program.goals : {};

  const sprintCols: SprintCol[] = sprints.map((s) => {
    const list = bySprint.get(s.id) ?? [];
    const pts = pointsOf(list);
    const over = pts > capacity;
    return {
      sprint: s,
      id: s.id,
      name: T.sprintName(s.n),
      statusLabel: T.sprintStatus[s.status]!,
      isCurrent: s.status === "current",
      dates: s.dates,
      tasks: list,
      pts,
      over,
      pct: capacity > 0 ? Math.min(100, Math.round((pts / capacity) * 100)) : 0,
      capLabel: T.capLabel(pts, capacity),
      overLabel: over ? T.overCapacity : "",
      goal: str(goals[s.id]) || T.noGoal,
      empty: list.length === 0,
      target: { sprint: s.id },
    };
  });

  const artColour = (c: string) => (dark ? lightDarkPair(c) : c);
  const artifacts: Artifact[] = [];
  for (const d of decorated) {
    if (d.proposed) continue;
    for (const a of d.arts) {
      const kind = artifactKinds.find((k) => k.key === a.key)!;
      artifacts.push({
        id: `${d.id}-${a.key}`,
        kind: a.key,
        code: kind.code,
        name: kind.name,
        fg: artColour(kind.fg),
        bg: artColour(kind.bg),
        taskId: d.id,
        title: d.title,
        ref: `${d.id} · ${d.sprint ?? "—"} · ${d.dim}`,
        sprint: d.sprint ?? "—",
        dim: d.dim,
        status:
          d.status === "done"
            ? T.artStatus.ready
            : d.status === "active" || d.status === "risk"
              ? T.artStatus.progress
              : T.artStatus.planned,
      });
    }
  }
  const artGroups = artifactKinds
    .map((k) => {
      const items = artifacts.filter((a) => a.kind === k.key);
      return {
        kind: k.key,
        code: k.code,
        name: k.name,
        fg: artColour(k.fg),
        bg: artColour(k.bg),
        countLabel: countLabel(items.length, "item"),
        items: items.slice(0, 6),
        all: items.length,
      };
    })
    .filter((g) => g.all > 0)
    .map(({ all: _all, ...g }) => g);
  const recentArtifacts = artifacts
    .filter((a) => a.status !== T.artStatus.planned)
    .slice(-4)
    .reverse();

  const lastSprint = sprints[sprints.length - 1];
  const dims: DimRow[] = dimsRaw.map((dim) => {
    const own = decorated.filter((d) => d.task.dim === dim.id);
    const real = own.filter((d) => !d.proposed);
    const cellsBase = sprints.map((s) => own.filter((d) => d.sprint === s.id));
    const holding = cellsBase.map((list) => list.length > 0);
    const first = holding.indexOf(true);
    const last = holding.lastIndexOf(true);
    const cells: DimCell[] = sprints.map((s, i) => {
      const list = cellsBase[i]!;
      const bar =
        list.length === 0
          ? null
          : {
              label: list.length === 1 ? list[0]!.id : countLabel(list.length, "task"),
              pts: list.reduce((n, d) => n + d.pts, 0),
              done: list.every((d) => d.status === "done"),
              risk: list.some((d) => d.status === "risk"),
            };
      return {
        sprintId: s.id,
        tasks: list,
        target: { sprint: s.id, dim: str(dim.id) },
        bar,
        line: list.length === 0 && first >= 0 && i > first && i < last,
      };
    });
    const named = sprints.find((s) => s.id === dim.milestone?.sprint);
    const msSprint = named ?? lastSprint;
    const label = milestoneLabel(
      own.map((d) => d.task),
      dim.milestone?.status,
    );
    const doneCount = real.filter((d) => d.status === "done").length;
    const msDate = msSprint && msSprint.valid ? dayLabel(msSprint.endDay) : "—";
    return {
      dim,
      id: str(dim.id),
      name: str(dim.name),
      goal: str(dim.goal),
      color: pageColour(dim.color, ""),
      cells,
      artCount: real.reduce((n, d) => n + d.arts.length, 0),
      hasArt: real.some((d) => d.arts.length > 0),
      taskCount: real.length,
      doneCount,
      taskLabel: T.taskLabel(real.length),
      doneLabel: `${doneCount} of ${T.taskLabel(real.length)} done`,
      msTitle: str(dim.milestone?.title),
      msDate,
      msSprint: msSprint ? T.sprintName(msSprint.n) : "—",
      msSprintOrDate: named ? T.sprintName(named.n) : msDate,
      msEnd: msSprint && msSprint.valid ? msSprint.endDay : null,
      msLabel: label,
      msWarn: label === T.milestone.atRisk,
    };
  });

  const real = decorated.filter((d) => !d.proposed);
  const unassigned = backlog.filter((d) => !d.proposed).length;
  const proposed = decorated.length - real.length;
  const planStats = {
    tasks: real.length,
    closed: real.filter((d) => d.status === "done").length,
    pts: real.filter((d) => d.status === "done").reduce((n, d) => n + d.pts, 0),
    sprintsDone: sprints.filter((s) => s.status === "closed").length,
    artifacts: artifacts.length,
    artReady: artifacts.filter((a) => a.status === T.artStatus.ready).length,
    dims: dims.length,
    dimsRisk: dims.filter((d) => d.msLabel === T.milestone.atRisk).length,
    proposed,
    unassigned,
    capacity,
  };

  const attention: { title: string; text: string }[] = [];
  for (const d of real)
    if (d.status === "risk") attention.push({ title: T.attentionRisk(d.id, d.title), text: T.attentionRiskText(d.deliverable) });
  sprintCols.forEach((c, i) => {
    if (c.over) attention.push({ title: T.attentionOver(c.id), text: T.attentionOverText(c.pts, capacity, sprintCols[i + 1]?.id ?? null) });
  });
  if (unassigned > 0) attention.push({ title: T.attentionUnassigned(unassigned), text: T.attentionUnassignedText });
  if (proposed > 0) attention.push({ title: T.attentionProposed(proposed), text: T.attentionProposedText });

  const shownCol =
    sprintCols.find((c) => c.sprint.status === "current") ?? sprintCols.find((c) => c.sprint.status === "next") ?? sprintCols[0];
  const currentSprint = shownCol
    ? {
        col: shownCol,
        title: shownCol.name,
        badge: shownCol.isCurrent ? T.current : T.starts(weekdayLabel(shownCol.sprint.startDay)),
        days: shownCol.isCurrent ? shownCol.sprint.daysLeft : shownCol.sprint.startsIn,
        daysCaption: shownCol.isCurrent ? T.daysLeft : T.daysToStart,
        artCount: shownCol.tasks.filter((d) => !d.proposed).reduce((n, d) => n + d.arts.length, 0),
        review: T.review(dayLabel(shownCol.sprint.endDay)),
        retro: T.retro(dayLabel(shownCol.sprint.endDay)),
        demo: shownCol.tasks[0]?.title || "—",
        ptsLabel: `${shownCol.pts}/${capacity}`,
        taskCount: shownCol.tasks.filter((d) => !d.proposed).length,
        goal: shownCol.goal,
      }
    : null;

  const nextUp = sprints.find((s) => s.status === "next");
  const cadenceNote = T.cadenceNote(
    weeks,
    nextUp && nextUp.valid ? T.cadenceNext(nextUp.n, dayLabel(nextUp.startDay), nextUp.startsIn) : null,
  );
  const firstSprint = sprints[0];
  const horizon =
    firstSprint && lastSprint && firstSprint.valid
      ? T.horizon(dayLabel(firstSprint.startDay), yearLabel(lastSprint.endDay), count, weeks)
      : "";

  const open = dims.filter((d) => d.msLabel !== T.milestone.reached && d.msEnd !== null);
  const soonest = open.reduce<DimRow | null>((best, d) => (best === null || d.msEnd! < best.msEnd! ? d : best), null) ?? dims[0] ?? null;
  const nextMs = soonest
    ? {
        title: soonest.msTitle,
        date: soonest.msDate,
        dimName: `${soonest.id} · ${soonest.name}`,
        color: soonest.color,
        label: soonest.msLabel,
      }
    : { title: T.noMilestones, date: "—", dimName: "", color: "", label: "" };

  return {
    program,
    planReal,
    sprints,
    decorated,
    byId,
    sprintCols,
    backlogCol: { tasks: backlog, count: backlog.length, empty: backlog.length === 0, target: { sprint: null } },
    dims,
    artifacts,
    artGroups,
    recentArtifacts,
    planStats,
    attentionItems: attention.slice(0, 4),
    currentSprint,
    cadence: sprintCols.map((c) => ({ id: c.id, name: c.name, dates: c.dates, isCurrent: c.isCurrent })),
    cadenceNote,
    horizon,
    nextMs,
    sprintOptions: [{ value: "", label: T.noSprint }, ...sprints.map((s) => ({ value: s.id, label: `${T.sprintName(s.n)} · ${s.dates}` }))],
    pointOptions: POINTS.map((n) => ({ value: n, label: `${n}p` })),
    roadmapTemplate: `200px repeat(${count}, minmax(150px, 1fr)) 200px`,
    roadmapTemplateNarrow: `164px repeat(${count}, minmax(112px, 1fr)) 150px`,
    boardTemplate: `repeat(${count + 1}, minmax(215px, 1fr))`,
  };
}

export function filterTasks(core: PlanCore, filter: string): DecoratedTask[] {
  const all = core.decorated;
  switch (filter) {
    case "nosprint":
      return all.filter((d) => d.sprint === null);
    case "risk":
      return all.filter((d) => d.status === "risk");
    case "closed":
      return all.filter((d) => d.status === "done");
    case "proposed":
      return all.filter((d) => d.proposed);
    default:
      return all;
  }
}

/** The Roadmap agent: the agent whose service is "Roadmap". */
export function roadmapAgent(workspace: WorkspaceState): AgentDoc | null {
  return (workspace.agents ?? []).find((a) => !!a && a.service === "Roadmap" && typeof a.id === "string") ?? null;
}

/** An agent's MCP servers: its own list when it has one, else its base's. */
export function effectiveServers(agent: AgentDoc, bases: readonly AgentBase[]): string[] {
  const own = agent.config?.mcps;
  if (Array.isArray(own)) return own.filter((s): s is string => typeof s === "string");
  const base = typeof agent.base === "string" ? findBase(agent.base, bases) : undefined;
  return Array.isArray(base?.mcps) ? base.mcps : [];
}

export function syncRow(program: RoadmapDoc, tool: "jira" | "linear", agent: AgentDoc | null, bases: readonly AgentBase[]): SyncRow {
  const link = program.sync && typeof program.sync === "object" ? program.sync[tool] : undefined;
  const on = link?.on === true;
  const reachable = !!agent && effectiveServers(agent, bases).some((s) => s.toLowerCase().includes(tool));
  const pending = num(link?.pending);
  const key = str(link?.key);
  const last = str(link?.last);
  const text = on ? (pending > 0 ? T.syncPending(key, pending, last) : T.syncInSync(key, last)) : reachable ? T.readyToSync : T.connectMcp;
  const button = on ? (pending > 0 ? T.syncNow : T.synced) : T.connect;
  return { tool, name: T.toolName[tool]!, what: T.syncWhat[tool]!, text, button, on, reachable };
}

export interface PlanCounters {
  contextCount: number;
  hasContextDocs: boolean;
  hasDraft: boolean;
  teamCount: number;
  hasTeam: boolean;
  riskCount: number;
  hasRisks: boolean;
  hasDraftUpdate: boolean;
  riskColor: string;
}

export function planCounters(workspace: WorkspaceState, program: RoadmapDoc): PlanCounters {
  const id = program.id;
  const contextCount = contextDocsOf(workspace.program_docs ?? [], id).length;
  const team = programTeam(workspace.people ?? [], program).length;
  const open = risksOf(workspace.risks ?? [], id).filter(isOpenRisk);
  return {
    contextCount,
    hasContextDocs: contextCount > 0,
    hasDraft: !!program.draft && typeof program.draft === "object",
    teamCount: team,
    hasTeam: team > 0,
    riskCount: open.length,
    hasRisks: open.length > 0,
    hasDraftUpdate: (workspace.program_updates ?? []).some((u) => !!u && u.roadmapId === id && u.status === "draft"),
    riskColor: open.some((r) => r.impact === "high") ? "var(--warn)" : "",
  };
}

export interface PlanPick {
  id: string;
  name: string;
  company: string;
  color: string;
  active: boolean;
}

export function planPicks(workspace: WorkspaceState, shownId: string, companyOf: (id: unknown) => CompanyDoc | undefined): PlanPick[] {
  return (workspace.roadmaps ?? [])
    .filter((r): r is RoadmapDoc => !!r && typeof r.id === "string")
    .map((r) => {
      const co = companyOf(r.co);
      return { id: r.id, name: str(r.name), company: co ? companyShort(co) : "", color: str(co?.color), active: r.id === shownId };
    });
}

export const isPlaceholder = (p: RoadmapDoc) => p.id === PLACEHOLDER_ID;
export { sprintIds };
