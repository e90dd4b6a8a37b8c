// The program as a seven-sheet workbook, in the shape `export_workbook` writes.
import { artifactKinds } from "../model/core/colours";
import { languageName } from "../model/plans/language";
import { isoDayNumber, programCapacity, programCount, programWeeks, sprintNumber } from "../model/plans/plan-sprints";
import { PLAN_TEXT } from "../model/plans/plan-text";
import { programTeam, risksOf } from "../model/plans/program-team";
import type { RoadmapDoc, RoadmapTask, WorkspaceState } from "../model/core/records";
import { dimsOf, tasksOf } from "../model/plans/roadmap-edit";
import { dayNumberToIsoDate } from "../model/core/zone-clock";
import { dimensionState, isLive, points, text } from "./context";
import { utcDate } from "./names";
import { sprintDays } from "./sprints";

export type WorkbookCell = string | number | null | { date: string };

export interface WorkbookSheet {
  name: string;
  columns: { title: string; width: number }[];
  rows: WorkbookCell[][];
}

const sheet = (name: string, columns: [string, number][], rows: WorkbookCell[][]): WorkbookSheet => ({
  name,
  columns: columns.map(([title, width]) => ({ title, width })),
  rows,
});

const dateCell = (day: number): WorkbookCell => (Number.isFinite(day) ? { date: dayNumberToIsoDate(day) } : null);

/** The UTC date of an instant text, or null when it does not read. */
function utcDateCell(value: unknown): WorkbookCell {
  if (typeof value !== "string" || value.trim() === "") return null;
  const ms = Date.parse(value);
  return Number.isFinite(ms) ? { date: utcDate(new Date(ms)) } : null;
}

const STATUS: Record<string, string> = { ...PLAN_TEXT.taskStatus };
const statusLabel = (status: unknown) => (typeof status === "string" ? (STATUS[status] ?? status) : STATUS.planned!);
const STATE_LABEL = { reached: PLAN_TEXT.milestone.reached, onTrack: PLAN_TEXT.milestone.onTrack, risk: PLAN_TEXT.milestone.atRisk };

const sprintLabel = (n: number | null) => (n === null ? "" : `Sprint ${n}`);
const knownKinds = (t: RoadmapTask) => {
  const art = Array.isArray(t.art) ? t.art : [];
  return artifactKinds.filter((k) => art.includes(k.key));
};

export function programWorkbook(ws: WorkspaceState, roadmapId: string, now: Date): WorkbookSheet[] {
  const p: RoadmapDoc | undefined = (ws.roadmaps ?? []).find((r) => !!r && r.id === roadmapId);
  if (!p) return [];
  const company = (ws.companies ?? []).find((c) => !!c && c.id === p.co);
  // Owners are named from the program's team, as the documents name them.
  const team = programTeam(ws.people ?? [], p);
  const ownerName = (id: unknown) => (typeof id === "string" && id ? text(team.find((x) => x.id === id)?.name) : "");
  const dims = dimsOf(p);
  const tasks = tasksOf(p);
  const live = tasks.filter(isLive);
  const count = programCount(p);
  const capacity = programCapacity(p);
  const sprintOf = (t: RoadmapTask) => sprintNumber(t.sprint);

  const program = sheet(
    "Program",
    [
      ["Field", 22],
      ["Value", 48],
    ],
    [
      ["Program", text(p.name)],
      ["Company", text(company?.name)],
      ["Outcome", text(p.outcome)],
      ["Plan language", p.lang === "es" || p.lang === "en" ? languageName(p.lang, "en") : "not chosen"],
      ["Starts", dateCell(isoDayNumber(p.start))],
      ["Sprints", count],
      ["Weeks per sprint", programWeeks(p)],
      ["Points per sprint", capacity],
      ["Tasks", live.length],
      ["Points", live.reduce((n, t) => n + points(t), 0)],
      ["Plan version", typeof p.version === "number" && Number.isFinite(p.version) ? p.version : 0],
      ["Exported", { date: utcDate(now) }],
    ],
  );

  const taskRows = tasks.map((t): WorkbookCell[] => {
    const n = sprintOf(t);
    const days = n === null ? null : sprintDays(p, n);
    return [
      text(t.id),
      text(t.dim),
      text(dims.find((d) => d.id === t.dim)?.name),
      text(t.title),
      text(t.deliverable),
      points(t),
      sprintLabel(n),
      days ? dateCell(days.startDay) : null,
      days ? dateCell(days.endDay) : null,
      statusLabel(t.status),
      ownerName(t.owner),
      knownKinds(t)
        .map((k) => k.name)
        .join(", "),
      text(t.replaces),
    ];
  });

  const dimRows = dims.map((d): WorkbookCell[] => {
    const own = live.filter((t) => t.dim === d.id);
    const n = sprintNumber(d.milestone?.sprint);
    const inCalendar = n !== null && n >= 1 && n <= count;
    return [
      text(d.id),
      text(d.name),
      text(d.goal),
      text(d.milestone?.title),
      inCalendar ? sprintLabel(n) : "",
      inCalendar ? dateCell(sprintDays(p, n).endDay) : null,
      STATE_LABEL[dimensionState(p, d)],
      own.length,
      own.filter((t) => t.status === "done").length,
      own.reduce((sum, t) => sum + points(t), 0),
    ];
  });

  const sprintRows = Array.from({ length: count }, (_, i): WorkbookCell[] => {
    const n = i + 1;
    const days = sprintDays(p, n);
    const own = live.filter((t) => sprintOf(t) === n);
    const pts = own.reduce((sum, t) => sum + points(t), 0);
    return [sprintLabel(n), dateCell(days.startDay), dateCell(days.endDay), own.length, pts, capacity, Math.max(0, pts - capacity)];
  });

  const riskRows = risksOf(ws.risks ?? [], p.id).map((r): WorkbookCell[] => [
    text(r.title),
    text(r.impact),
    text(r.likelihood),
    text(r.status),
    text(r.mitigation),
    ownerName(r.owner),
    utcDateCell(r.createdAt),
  ]);

  const teamRows = team.map((person): WorkbookCell[] => [
    text(person.name),
    text(person.role),
    typeof person.capacity === "number" && Number.isFinite(person.capacity) ? person.capacity : null,
    live.filter((t) => t.owner === person.id).length,
  ]);

  const artifactRows = tasks.flatMap((t) =>
    knownKinds(t).map((k): WorkbookCell[] => [
      text(t.id),
      text(t.title),
      k.name,
      k.code,
      text(t.dim),
      sprintLabel(sprintOf(t)),
      statusLabel(t.status),
    ]),
  );

  return [
    program,
    sheet(
      "Tasks",
      [
        ["ID", 10],
        ["Dimension", 10],
        ["Dimension name", 22],
        ["Title", 48],
        ["Deliverable", 48],
        ["Points", 10],
        ["Sprint", 10],
        ["Sprint starts", 22],
        ["Sprint ends", 22],
        ["Status", 10],
        ["Owner", 22],
        ["Artifacts", 22],
        ["Replaces", 10],
      ],
      taskRows,
    ),
    sheet(
      "Dimensions",
      [
        ["ID", 10],
        ["Name", 22],
        ["Goal", 48],
        ["Milestone", 48],
        ["Milestone sprint", 22],
        ["Milestone due", 22],
        ["State", 10],
        ["Tasks", 10],
        ["Done", 10],
        ["Points", 10],
      ],
      dimRows,
    ),
    sheet(
      "Sprints",
      [
        ["Sprint", 10],
        ["Starts", 22],
        ["Ends", 22],
        ["Tasks", 10],
        ["Points", 10],
        ["Capacity", 10],
        ["Over by", 10],
      ],
      sprintRows,
    ),
    sheet(
      "Risks",
      [
        ["Title", 48],
        ["Impact", 10],
        ["Likelihood", 10],
        ["Status", 10],
        ["Mitigation", 48],
        ["Owner", 22],
        ["Raised", 22],
      ],
      riskRows,
    ),
    sheet(
      "Team",
      [
        ["Name", 22],
        ["Role", 22],
        ["Points per sprint", 22],
        ["Tasks", 10],
      ],
      teamRows,
    ),
    sheet(
      "Artifacts",
      [
        ["Task", 10],
        ["Task title", 48],
        ["Artifact", 22],
        ["Code", 10],
        ["Dimension", 10],
        ["Sprint", 10],
        ["Status", 10],
      ],
      artifactRows,
    ),
  ];
}
