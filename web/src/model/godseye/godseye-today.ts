// The day axis of God's eye: today's meetings and due commitments along the river of time.
import { DateTime } from "luxon";
import { defaultRules } from "../core/defaults";
import { dayName } from "../core/date-label";
import { countLabel, LOCALE, resolveZone } from "../core/frame";
import {
  hhmm,
  loosePieces,
  agentPicker,
  readHours,
  sceneAgents,
  sceneCompanies,
  sceneDims,
  shapeSize,
  UNSORTED,
  type LoosePiece,
  type SceneModel,
  type SceneShape,
  type ShapeType,
} from "./godseye";
import type { EventDoc, RulesSetting, WorkspaceState } from "../core/records";
import { dayNumberToIsoDate, parseInstant, zoneClock } from "../core/zone-clock";

const HOUR_MS = 3600000;
const DAY_MS = 24 * HOUR_MS;
const MAX_SHAPES = 8;

const TYPE_BY_KIND: Record<string, ShapeType> = {
  meeting: "timeline",
  focus: "doc",
  brief: "plan",
  routine: "decision",
  hub: "release",
};

function storedRules(ws: WorkspaceState): RulesSetting {
  const stored = ws.settings?.rules;
  return stored && typeof stored === "object" && !Array.isArray(stored) ? (stored as RulesSetting) : defaultRules();
}

export function godsEyeToday(ws: WorkspaceState, nowMs: number, systemZone: string): SceneModel {
  const zone = resolveZone(ws.settings?.profile?.timeZone, systemZone);
  // Offsets for the days around now come from a table: asking the zone per event is slow.
  const clock = zoneClock(zone, { from: nowMs - 2 * DAY_MS, to: nowMs + 2 * DAY_MS });
  const rules = storedRules(ws);
  const today = clock.dayNumber(nowMs);
  const nowH = clock.hoursOfDay(nowMs);
  const companies = sceneCompanies(ws);
  const byId = new Map(companies.map((c) => [c.id, c]));
  const agents = sceneAgents(ws, companies);
  const skip = new Set((Array.isArray(rules.skip) ? rules.skip : []).map((w) => String(w).trim().toLowerCase()));

  const notesByProject = new Map<string, number>();
  for (const n of ws.notes ?? []) {
    if (typeof n.projectId === "string") notesByProject.set(n.projectId, (notesByProject.get(n.projectId) ?? 0) + 1);
  }
  const blocks = new Map<string, number>();
  for (const c of ws.commitments ?? []) {
    if (typeof c.block === "string") blocks.set(c.block, (blocks.get(c.block) ?? 0) + 1);
  }

  // A start written with a date more than a day from today's cannot be today in any zone.
  const [before, on, after] = [-1, 0, 1].map((d) => dayNumberToIsoDate(today + d));
  const nearToday = (start: unknown): boolean => {
    if (typeof start !== "string" || start.length < 11 || start.charCodeAt(10) !== 84 || start.charCodeAt(4) !== 45) return true;
    const date = start.slice(0, 10);
    return date === on || date === before || date === after;
  };
  const shapes: SceneShape[] = [];
  for (const e of ws.events ?? []) {
    const shape = eventShape(e);
    if (shape) shapes.push(shape);
  }
  function eventShape(e: EventDoc): SceneShape | null {
    if (!nearToday(e.start)) return null;
    if (e.allDay === true || e.kind === "busy") return null;
    const company = typeof e.co === "string" ? byId.get(e.co) : undefined;
    if (!company) return null;
    const title = typeof e.title === "string" ? e.title : "";
    if (skip.has(title.trim().toLowerCase())) return null;
    const start = parseInstant(e.start, zone);
    // Far from now it cannot be today; the zone's table only covers the days around now.
    if (start === null || Math.abs(start - nowMs) > 1.5 * DAY_MS || clock.dayNumber(start) !== today) return null;
    let end = parseInstant(e.end, zone);
    if (end === null) end = start + HOUR_MS;
    const length = (end - start) / HOUR_MS;
    const at = clock.hoursOfDay(start);
    const endH = at + length;
    const people = typeof e.people === "number" && Number.isFinite(e.people) ? e.people : null;
    const notes = typeof e.project === "string" ? (notesByProject.get(e.project) ?? 0) : 0;
    const held = blocks.get(e.id) ?? 0;
    const status = nowMs >= end ? "done" : nowMs >= start ? "forming" : "ahead";
    const progress = status === "done" ? 1 : status === "forming" ? Math.min(0.97, (nowMs - start) / HOUR_MS / Math.max(0.25, length)) : 0;
    const meta =
      status === "done"
        ? `done ${hhmm(endH)}${held > 0 ? ` · ${countLabel(held, "commitment")}` : ""}`
        : `${hhmm(at)}–${hhmm(endH)}${people !== null ? ` · ${countLabel(people, "person", "people")}` : ""}`;
    return {
      id: `ev-${e.id}`,
      co: company.id,
      title,
      type: TYPE_BY_KIND[String(e.kind)] ?? "doc",
      at,
      n: shapeSize((people ?? 1) * 4 + notes * 3 + held * 4 + length * 6),
      dim: company.short,
      status,
      progress,
      meta,
    };
  }

  const todayKey = DateTime.fromMillis(nowMs, { zone }).toISODate() ?? "";
  const endOfWork = readHours(rules.workEnd, 18);
  for (const c of ws.commitments ?? []) {
    if (c.status === "completed" || c.status === "dismissed" || c.status === "candidate") continue;
    if (c.dueDate !== todayKey) continue;
    const company = typeof c.co === "string" ? byId.get(c.co) : undefined;
    if (!company) continue;
    const found = typeof c.due === "string" ? /\d{1,2}:\d{2}/.exec(c.due) : null;
    const at = found ? readHours(found[0], endOfWork) : endOfWork;
    const waiting = c.status === "waiting";
    const passed = at <= nowH;
    const owner = typeof c.owner === "string" && c.owner ? ` on ${c.owner}` : "";
    shapes.push({
      id: `cm-${c.id}`,
      co: company.id,
      title: typeof c.text === "string" ? c.text : "",
      type: "decision",
      at,
      n: shapeSize(12 + (c.evidence ? 6 : 0)),
      dim: company.short,
      status: waiting ? "risk" : passed ? "forming" : "ahead",
      progress: waiting ? 0.5 : passed ? 0.6 : 0,
      meta: waiting ? `${hhmm(at)} · waiting${owner}` : `due ${hhmm(at)}`,
    });
  }

  shapes.sort((a, b) => a.at - b.at);
  let drawn = shapes;
  let demoted: SceneShape[] = [];
  if (shapes.length > MAX_SHAPES) {
    const keep = new Set([...shapes].sort((a, b) => b.n - a.n).slice(0, MAX_SHAPES));
    drawn = shapes.filter((s) => keep.has(s));
    demoted = shapes.filter((s) => !keep.has(s));
  }

  const loose: LoosePiece[] = loosePieces(ws, companies, agents, (co, attached) => (attached ? co.short : UNSORTED));
  const pick = agentPicker(agents);
  for (const s of demoted) loose.push({ co: s.co, dim: s.dim, agent: pick(s.co, loose.length) });

  const startOfWork = readHours(rules.workStart, 8);
  let t0 = Math.min(startOfWork - 1.5, nowH - 0.5);
  let t1 = Math.max(endOfWork + 3.2, nowH + 0.5);
  for (const s of drawn) {
    t0 = Math.min(t0, s.at);
    t1 = Math.max(t1, s.at);
  }
  const ticks = [];
  for (let h = Math.ceil(t0); h <= Math.floor(t1); h += 1) ticks.push({ at: h, label: String(h).padStart(2, "0") });
  const now = DateTime.fromMillis(nowMs, { zone }).setLocale(LOCALE);

  return {
    axis: "today",
    companies,
    shapes: drawn,
    agents,
    loose,
    dims: sceneDims(drawn, loose),
    t0,
    t1,
    now: nowH,
    ticks,
    nowLabel: `now · ${hhmm(nowH)}`,
    dayLabel: `${dayName(now, "long")} · ${hhmm(nowH)}`,
    empty: drawn.length === 0 && loose.length === 0,
  };
}
