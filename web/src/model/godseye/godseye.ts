// God's eye scene models: the shared record types, the loose pieces, the agents and the
// captions. The two axes build on this in godseye-today.ts and godseye-program.ts.
import { firstHexColour } from "../core/colours";
import { countLabel, hourLabel } from "../core/frame";
import type { AgentDoc, CompanyDoc, WorkspaceState } from "../core/records";

export type SceneAxis = "today" | "program";
export type SceneName = "today" | "company" | "layers" | "orbit";
export type ShapeType = "doc" | "deck" | "plan" | "timeline" | "release" | "decision";
export type ShapeStatus = "done" | "forming" | "risk" | "ahead";

export interface SceneCompany {
  id: string;
  short: string;
  role: string;
  color: string;
}

export interface SceneShape {
  id: string;
  co: string;
  title: string;
  type: ShapeType;
  at: number;
  n: number;
  dim: string;
  status: ShapeStatus;
  progress: number;
  meta: string;
}

export interface LoosePiece {
  co: string;
  dim: string;
  agent: string;
}

export interface SceneAgent {
  id: string;
  name: string;
  co: string | null;
  color: string;
  status: string;
  running: boolean;
  stale: boolean;
}

export interface SceneTick {
  at: number;
  label: string;
}

export interface SceneModel {
  axis: SceneAxis;
  companies: SceneCompany[];
  shapes: SceneShape[];
  agents: SceneAgent[];
  loose: LoosePiece[];
  dims: string[];
  t0: number;
  t1: number;
  now: number;
  ticks: SceneTick[];
  nowLabel: string;
  dayLabel: string;
  empty: boolean;
}

export const GOD_COLOURS = {
  text: "#E2EAE3",
  muted: "#9AA89E",
  accent: "#7FBF99",
  background: "#0E1411",
  risk: "#D9A066",
  neutral: "#8C9A90",
} as const;

export const UNSORTED = "Unsorted";
export const SCENES: readonly SceneName[] = ["today", "company", "layers", "orbit"];
const CHIEF_ID = "quenby";

/** The size of a shape from its terms: rounded and held between 8 and 60. */
export function shapeSize(sum: number): number {
  return Math.min(60, Math.max(8, Math.round(sum)));
}

/** Hours of an "H:MM" or "HH:MM" text between 0 and 24, else the fallback. */
export function readHours(text: unknown, fallback: number): number {
  if (typeof text !== "string") return fallback;
  const m = /^(\d{1,2}):(\d{2})$/.exec(text.trim());
  if (!m) return fallback;
  const hours = Number(m[1]) + Number(m[2]) / 60;
  return hours >= 0 && hours <= 24 ? hours : fallback;
}

export const hhmm = hourLabel;

/** FNV-1a, 32 bits, over UTF-16 code units. */
export function fnv1a32(text: string): number {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash >>> 0;
}

/** mulberry32: numbers in [0, 1) from a 32-bit seed. */
export function mulberry32(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export const seededRandom = (text: string) => mulberry32(fnv1a32(text));

export function sceneColour(company: CompanyDoc | undefined): string {
  return firstHexColour(company?.color) ?? GOD_COLOURS.neutral;
}

export function companyShortName(c: CompanyDoc): string {
  return typeof c.short === "string" && c.short ? c.short : typeof c.name === "string" && c.name ? c.name : c.id;
}

export function sceneCompanies(ws: WorkspaceState): SceneCompany[] {
  return (ws.companies ?? []).map((c) => ({
    id: c.id,
    short: companyShortName(c),
    role: typeof c.role === "string" ? c.role : "",
    color: sceneColour(c),
  }));
}

const text = (v: unknown): string | null => (typeof v === "string" && v.trim() ? v : null);

export function agentStatusText(a: AgentDoc): string {
  const last = text(a.last);
  if (a.status === "error") return text(a.lastError) ? `error · ${a.lastError}` : "error · needs a look";
  if (a.status === "stale") return last ? `stale since ${last} · needs sign-in` : "stale · needs sign-in";
  if (a.status === "paused") return "paused";
  const base = last ? `checked ${last}` : "not run yet";
  return text(a.next) ? `${base} · next ${a.next}` : base;
}

export function sceneAgents(ws: WorkspaceState, companies: readonly SceneCompany[]): SceneAgent[] {
  const byId = new Map(companies.map((c) => [c.id, c]));
  return (ws.agents ?? []).map((a) => {
    const co = typeof a.co === "string" && a.co ? a.co : null;
    const name = typeof a.name === "string" && a.name ? a.name : a.id;
    const company = co ? byId.get(co) : undefined;
    return {
      id: a.id,
      name: co ? `${name} · ${company ? company.short : co}` : name,
      co,
      color: a.id === CHIEF_ID ? GOD_COLOURS.accent : company ? company.color : GOD_COLOURS.neutral,
      status: agentStatusText(a),
      running: a.status === "running" || a.busy === true,
      stale: a.status === "stale" || a.status === "error",
    };
  });
}

/** The agent a piece of work is handed to: a rotation over the fitting pool. */
export function pickAgentFor(agents: readonly SceneAgent[], co: string, i: number): string {
  return agentPicker(agents)(co, i);
}

/** `pickAgentFor` with the pools worked out once, for long lists of pieces. */
export function agentPicker(agents: readonly SceneAgent[]): (co: string, i: number) => string {
  const free = agents.filter((a) => !a.co);
  const byCo = new Map<string, SceneAgent[]>();
  for (const a of agents) if (a.co) byCo.set(a.co, [...(byCo.get(a.co) ?? []), a]);
  return (co, i) => {
    const own = byCo.get(co) ?? [];
    const pool = i % 3 === 0 && free.length > 0 ? free : own.length > 0 ? own : agents;
    if (pool.length === 0) return agents[0]?.id ?? CHIEF_ID;
    return pool[i % pool.length]!.id;
  };
}

/** Work not yet attached to anything, in the fixed order of its kinds. */
export function loosePieces(
  ws: WorkspaceState,
  companies: readonly SceneCompany[],
  agents: readonly SceneAgent[],
  dimOf: (co: SceneCompany, attached: boolean) => string,
): LoosePiece[] {
  if (companies.length === 0) return [];
  const byId = new Map(companies.map((c) => [c.id, c]));
  const pick = agentPicker(agents);
  const out: LoosePiece[] = [];
  const add = (co: unknown, attached: boolean) => {
    const company = (typeof co === "string" && byId.get(co)) || companies[0]!;
    out.push({ co: company.id, dim: dimOf(company, attached), agent: pick(company.id, out.length) });
  };
  for (const a of ws.attention ?? []) if (a.status === "new") add(a.co, false);
  for (const n of ws.notes ?? []) if (n.analyzed !== true) add(n.co, !!n.projectId);
  for (const c of ws.commitments ?? []) {
    if (c.status === "candidate") add(c.co, false);
    else if ((c.status === "confirmed" || c.status === "waiting") && !c.dueDate) add(c.co, !!c.project);
  }
  for (const p of ws.proposals ?? []) if (p.status === "open" || p.status === undefined || p.status === null) add(p.co, false);
  return out;
}

/** The distinct dims of the shapes, then of the loose pieces; "Unsorted" last when present. */
export function sceneDims(shapes: readonly SceneShape[], loose: readonly LoosePiece[]): string[] {
  const seen = new Set<string>();
  let unsorted = false;
  const note = (dim: string) => {
    if (dim === UNSORTED) unsorted = true;
    else seen.add(dim);
  };
  for (const s of shapes) note(s.dim);
  for (const l of loose) note(l.dim);
  const dims = [...seen];
  if (unsorted) dims.push(UNSORTED);
  return dims;
}

export interface SceneCaption {
  title: string;
  line: string;
}

/** The title and line above the canvas. */
export function sceneCaption(model: SceneModel, scene: string, focus: string | null | undefined): SceneCaption {
  const unit = model.axis === "program" ? "epic" : "deliverable";
  if (scene === "company") {
    const company = focus ? model.companies.find((c) => c.id === focus) : undefined;
    if (company) {
      const shapes = model.shapes.filter((s) => s.co === company.id).length;
      const loose = model.loose.filter((l) => l.co === company.id).length;
      return { title: company.short, line: `${company.role} · ${countLabel(shapes, unit)} · ${countLabel(loose, "loose piece")}` };
    }
    return { title: model.dayLabel, line: `${countLabel(model.shapes.length, unit)} · ${countLabel(model.loose.length, "loose piece")}` };
  }
  if (scene === "layers") {
    const dims = model.dims.filter((d) => d !== UNSORTED).length;
    const pieces = model.shapes.reduce((sum, s) => sum + s.n, 0) + model.loose.length;
    const unattached = model.loose.filter((l) => l.dim === UNSORTED).length;
    const first = model.axis === "program" ? countLabel(dims, "dimension") : countLabel(dims, "company", "companies");
    return {
      title: "Where the work is going",
      line: `${first} · ${countLabel(pieces, "piece")} · ${unattached} not attached to any deliverable`,
    };
  }
  if (scene === "orbit") {
    const running = model.agents.filter((a) => a.running).length;
    const stale = model.agents.filter((a) => a.stale).length;
    const tail = stale > 0 ? ` · ${countLabel(stale, "stale agent")}` : "";
    return { title: "Who is working", line: `${countLabel(model.agents.length, "agent")} · ${running} running now${tail}` };
  }
  const count = (status: ShapeStatus) => model.shapes.filter((s) => s.status === status).length;
  const risk = count("risk");
  const riskPart = risk > 0 ? ` · ${risk} at risk` : "";
  return {
    title: model.dayLabel,
    line: `${count("done")} done · ${count("forming")} forming${riskPart} · ${count("ahead")} ahead · ${countLabel(model.loose.length, "loose piece")} in the current`,
  };
}

/**
 * The line under a shape's title on the canvas: its company, how far a forming or at-risk
 * shape has come, and its detail. An epic's detail names its share done already, so the
 * program axis does not say it twice.
 */
export function shapeLabelLine(shape: SceneShape, companyShort: string, axis: SceneAxis): string {
  const moving = shape.status === "forming" || shape.status === "risk";
  const pct = moving && axis !== "program" ? `${Math.round(shape.progress * 100)}% · ` : "";
  return `${companyShort} · ${pct}${shape.meta}`;
}

/** What the particles are built from: a change here rebuilds them, anything else only lays out again. */
export function censusKey(model: SceneModel): string {
  const shapes = model.shapes.map((s) => `${s.id}:${s.n}:${s.status}`).join(",");
  return `${model.axis}|${shapes}|${model.loose.length}|${model.agents.map((a) => a.id).join(",")}|${model.dims.join(",")}`;
}
