// God's eye geometry: seeded shape outlines filled with points, the river of time, and where
// shapes, layers and agents stand on a canvas of a given size.
import { seededRandom, UNSORTED, type SceneModel, type SceneShape, type ShapeType } from "./godseye";

export interface Point {
  x: number;
  y: number;
}

export interface ShapeOutline {
  polygon: Point[];
  points: Point[];
  width: number;
  height: number;
  radius: number;
}

const ASPECT: Record<ShapeType, number> = { doc: 0.66, deck: 1.7, plan: 1.25, timeline: 3.6, release: 1, decision: 1 };

/** Even-odd rule. */
export function insidePolygon(p: Point, polygon: readonly Point[]): boolean {
  let inside = false;
  for (let i = 0, j = polygon.length - 1; i < polygon.length; j = i, i += 1) {
    const a = polygon[i]!;
    const b = polygon[j]!;
    if (a.y > p.y !== b.y > p.y && p.x < ((b.x - a.x) * (p.y - a.y)) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

function bounds(polygon: readonly Point[]) {
  let left = Infinity;
  let right = -Infinity;
  let top = Infinity;
  let bottom = -Infinity;
  for (const p of polygon) {
    left = Math.min(left, p.x);
    right = Math.max(right, p.x);
    top = Math.min(top, p.y);
    bottom = Math.max(bottom, p.y);
  }
  return { left, right, top, bottom };
}

/** Up to n points of a hexagonal grid inside the polygon: the outline kept, the inside thinned at random. */
export function fillPolygon(polygon: readonly Point[], n: number, spacing: number, gaps: boolean, rng: () => number): Point[] {
  const box = bounds(polygon);
  let s = spacing;
  for (;;) {
    const found: Point[] = [];
    let row = 0;
    for (let y = box.top + 0.45 * s; y <= box.bottom - 0.25 * s; y += 0.87 * s, row += 1) {
      let col = 0;
      for (let x = box.left + 0.45 * s + (row % 2 === 1 ? s / 2 : 0); x <= box.right - 0.25 * s; x += s, col += 1) {
        if (gaps && (col + 1) % 4 === 0) continue;
        const p = { x, y };
        if (insidePolygon(p, polygon)) found.push(p);
      }
    }
    if (found.length < n && s > 2.5) {
      s *= 0.93;
      continue;
    }
    if (found.length <= n) return found;
    const cx = (box.left + box.right) / 2;
    const cy = (box.top + box.bottom) / 2;
    const far = found
      .map((p) => ({ p, d: (p.x - cx) ** 2 + (p.y - cy) ** 2 }))
      .sort((a, b) => b.d - a.d)
      .map((e) => e.p);
    const outline = Math.floor(far.length * 0.45);
    const rest = far.slice(outline);
    for (let i = rest.length - 1; i > 0; i -= 1) {
      const j = Math.floor(rng() * (i + 1));
      [rest[i], rest[j]] = [rest[j]!, rest[i]!];
    }
    rest.splice(0, far.length - n);
    return [...far.slice(0, outline), ...rest].slice(0, n);
  }
}

function rotate(points: Point[], angle: number): Point[] {
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  return points.map((p) => ({ x: p.x * c - p.y * s, y: p.x * s + p.y * c }));
}

/** The outline of a shape around (0, 0), seeded by its id, and its points. */
export function shapePolygon(shape: Pick<SceneShape, "id" | "n" | "type">, spacing: number): ShapeOutline {
  const rng = seededRandom(shape.id);
  const area = shape.n * spacing * spacing * 1.08;
  const aspect = (ASPECT[shape.type] ?? 1) * (0.86 + 0.28 * rng());
  let polygon: Point[];
  if (shape.type === "release") {
    const r = Math.sqrt(area / 2.598);
    const corners = Array.from({ length: 6 }, (_, j) => (j * Math.PI) / 3 + (rng() - 0.5) * 0.12);
    const squash = 0.92 + 0.16 * rng();
    polygon = corners.map((a) => ({ x: Math.cos(a) * r, y: Math.sin(a) * r * squash }));
  } else if (shape.type === "decision") {
    const k = Math.sqrt(area / 2);
    const S = 1 + (rng() - 0.5) * 0.3;
    polygon = [
      { x: 0, y: -k * S },
      { x: k / S, y: 0 },
      { x: 0, y: k * S },
      { x: -k / S, y: 0 },
    ];
  } else {
    const w = Math.sqrt(area * aspect);
    const h = area / w;
    const j = (rng() - 0.5) * 0.8 * (h / 2);
    polygon = [
      { x: -w / 2 + j, y: -h / 2 },
      { x: w / 2 + j, y: -h / 2 },
      { x: w / 2 - j, y: h / 2 },
      { x: -w / 2 - j, y: h / 2 },
    ];
  }
  polygon = rotate(polygon, (rng() - 0.5) * 0.14);
  const points = fillPolygon(polygon, shape.n, spacing, shape.type === "plan", rng);
  const box = bounds(polygon);
  const radius = Math.max(...polygon.map((p) => Math.hypot(p.x, p.y)));
  return { polygon, points, width: box.right - box.left, height: box.bottom - box.top, radius };
}

// ---------------------------------------------------------------- canvas layout

export interface CanvasSize {
  width: number;
  height: number;
  /** The band between header and footer where things are drawn. */
  top: number;
  bottom: number;
}

export interface RiverPoint extends Point {
  /** Unit normal pointing up (towards smaller y). */
  nx: number;
  ny: number;
}

export function riverPoint(t: number, size: CanvasSize): RiverPoint {
  const band = size.bottom - size.top;
  const centre = (size.top + size.bottom) / 2;
  const at = (u: number) => ({
    x: 70 + u * (size.width - 140),
    y: centre + Math.sin(1.35 * Math.PI * u - 0.5) * 0.16 * band + Math.sin(6.3 * u + 1) * 0.025 * band,
  });
  const p = at(t);
  const q = at(t + 0.002);
  const dx = q.x - p.x;
  const dy = q.y - p.y;
  const len = Math.hypot(dx, dy) || 1;
  // The left-hand normal of a path running right points up.
  return { x: p.x, y: p.y, nx: dy / len, ny: -dx / len };
}

export function axisT(model: Pick<SceneModel, "t0" | "t1">, position: number): number {
  return model.t1 > model.t0 ? (position - model.t0) / (model.t1 - model.t0) : 0.5;
}

export function spacingFor(size: CanvasSize): number {
  return Math.min(12, Math.max(7.5, Math.min(size.width / 125, (size.bottom - size.top) / 42)));
}

export interface PlacedShape {
  shape: SceneShape;
  outline: ShapeOutline;
  cx: number;
  cy: number;
  above: boolean;
  /** Absolute points, the side nearest the river first. */
  slots: Point[];
}

export function layoutShapes(model: SceneModel, size: CanvasSize, outlines: Map<string, ShapeOutline>): PlacedShape[] {
  const s = spacingFor(size);
  return model.shapes.map((shape, i) => {
    let outline = outlines.get(shape.id);
    if (!outline) {
      outline = shapePolygon(shape, s);
      outlines.set(shape.id, outline);
    }
    const r = riverPoint(axisT(model, shape.at), size);
    const above = i % 2 === 0;
    const side = above ? 1 : -1;
    const away = 30 + outline.height / 2;
    const cx = r.x + r.nx * side * away;
    const cy = r.y + r.ny * side * away;
    // Nearest the river: the smallest distance along the normal towards the shape.
    const slots = outline.points
      .map((p) => ({ x: cx + p.x, y: cy + p.y, d: p.x * r.nx * side + p.y * r.ny * side }))
      .sort((a, b) => a.d - b.d)
      .map(({ x, y }) => ({ x, y }));
    return { shape, outline, cx, cy, above, slots };
  });
}

export interface LayerGroup {
  dim: string;
  count: number;
  deliverables: number;
  x: number;
  y: number;
  width: number;
  height: number;
  polygon: Point[];
  slots: Point[];
}

/** The pieces grouped by dim: "Unsorted" last, the others largest first, stacked left of the middle. */
export function layoutLayers(model: SceneModel, size: CanvasSize, counts: Map<string, number>): LayerGroup[] {
  const s = spacingFor(size);
  const g = Math.max(6.5, 0.78 * s);
  const names = [...counts.keys()].filter((d) => d !== UNSORTED).sort((a, b) => counts.get(b)! - counts.get(a)!);
  if (counts.has(UNSORTED)) names.push(UNSORTED);
  const band = size.bottom - size.top;
  const row = Math.min(64, Math.max(22, band / Math.max(1, names.length)));
  const startY = (size.top + size.bottom) / 2 - (row * names.length) / 2;
  const middle = size.width / 2 - 90;
  return names.map((dim, i) => {
    const m = counts.get(dim)!;
    const area = m * g * g * 1.1;
    const height = Math.max(12, Math.min(Math.min(46, row - 10), Math.sqrt(area / 6)));
    const width = Math.min(area / height, size.width * 0.42);
    const slant = 0.9 * height;
    const y = startY + row * i + row / 2;
    const polygon = [
      { x: middle - width / 2 + slant / 2, y: y - height / 2 },
      { x: middle + width / 2 + slant / 2, y: y - height / 2 },
      { x: middle + width / 2 - slant / 2, y: y + height / 2 },
      { x: middle - width / 2 - slant / 2, y: y + height / 2 },
    ];
    const slots = fillPolygon(polygon, m, g, false, seededRandom(dim));
    const deliverables = model.shapes.filter((sh) => sh.dim === dim).length;
    return { dim, count: m, deliverables, x: middle, y, width: width + slant, height, polygon, slots };
  });
}

export interface OrbitAgent {
  id: string;
  x: number;
  y: number;
  ring: number;
  slots: Point[];
  /** The control point of the curve to "You". */
  cx: number;
  cy: number;
}

export function layoutOrbit(model: SceneModel, size: CanvasSize, resting: Map<string, number>): { you: Point; agents: OrbitAgent[] } {
  const band = size.bottom - size.top;
  const you = { x: size.width / 2, y: (size.top + size.bottom) / 2 };
  const ry = Math.max(90, band / 2 - 78);
  const rx = Math.min(ry * 1.9, size.width * 0.3);
  const count = model.agents.length;
  const agents = model.agents.map((a, i) => {
    const angle = -Math.PI / 2 + (i * 2 * Math.PI) / Math.max(1, count);
    const x = you.x + Math.cos(angle) * rx;
    const y = you.y + Math.sin(angle) * ry;
    const m = resting.get(a.id) ?? 0;
    const ring = 15 + 3.4 * Math.sqrt(m);
    const circle = Array.from({ length: 24 }, (_, k) => ({
      x: x + Math.cos((k * Math.PI) / 12) * ring,
      y: y + Math.sin((k * Math.PI) / 12) * ring,
    }));
    const slots = fillPolygon(circle, m, 7.5, false, seededRandom(a.id));
    const dx = you.x - x;
    const dy = you.y - y;
    const dist = Math.hypot(dx, dy) || 1;
    const mx = (x + you.x) / 2 - (dy / dist) * dist * 0.35;
    const my = (y + you.y) / 2 + (dx / dist) * dist * 0.35;
    return { id: a.id, x, y, ring, slots, cx: mx, cy: my };
  });
  return { you, agents };
}

// ---------------------------------------------------------------- shape labels

/** Width of a text as drawn: "title" in the label's bold face, "line" in its small one. */
export type MeasureText = (text: string, face: "title" | "line") => number;

export interface LabelRequest {
  id: string;
  title: string;
  line: string;
  /** The shape's centre and half its height; labels stand beyond the shape on its side of the river. */
  cx: number;
  cy: number;
  half: number;
  above: boolean;
}

export interface ShapeLabel {
  id: string;
  /** Centre of the label; y is the title's baseline, the line sits LINE_GAP below it. */
  x: number;
  y: number;
  width: number;
  title: string;
  line: string;
}

export const LINE_GAP = 15;
// How far a label reaches above its title's baseline and below its line's baseline.
const REACH_UP = 12;
const REACH_DOWN = LINE_GAP + 4;
const STEP = 36;
const SIDE_GAP = 14;
const EDGE = 8;
const MAX_LABEL = 380;

/** The text cut at the end with an ellipsis so that it is at most `max` wide. */
export function fitText(text: string, max: number, face: "title" | "line", measure: MeasureText): string {
  if (measure(text, face) <= max) return text;
  const chars = Array.from(text);
  let lo = 0;
  let hi = chars.length;
  while (lo < hi) {
    const mid = Math.ceil((lo + hi) / 2);
    if (measure(`${chars.slice(0, mid).join("").trimEnd()}…`, face) <= max) lo = mid;
    else hi = mid - 1;
  }
  return `${chars.slice(0, lo).join("").trimEnd()}…`;
}

function clash(a: ShapeLabel, b: ShapeLabel): boolean {
  return Math.abs(a.x - b.x) < (a.width + b.width) / 2 + SIDE_GAP && Math.abs(a.y - b.y) < REACH_UP + REACH_DOWN + 4;
}

/**
 * The labels of the shapes, from left to right: each beyond its shape, cut to fit the canvas,
 * kept inside the drawing band, and moved further out (or, with no room left there, back
 * towards the river) until it overlaps no earlier label.
 */
export function layoutLabels(requests: readonly LabelRequest[], size: CanvasSize, measure: MeasureText): ShapeLabel[] {
  const max = Math.max(40, Math.min(MAX_LABEL, size.width - 2 * EDGE));
  const lowest = size.top + REACH_UP + 2;
  const highest = Math.max(lowest, size.bottom - REACH_DOWN);
  const placed: ShapeLabel[] = [];
  for (const r of [...requests].sort((a, b) => a.cx - b.cx)) {
    const title = fitText(r.title, max, "title", measure);
    const line = fitText(r.line, max, "line", measure);
    const width = Math.max(measure(title, "title"), measure(line, "line"));
    const x = Math.max(EDGE + width / 2, Math.min(size.width - EDGE - width / 2, r.cx));
    const out = r.above ? -1 : 1;
    const first = Math.max(lowest, Math.min(highest, r.cy + out * (r.half + 22)));
    const candidates: number[] = [];
    for (let k = 0; ; k += 1) {
      const y = first + out * STEP * k;
      if (y < lowest || y > highest) break;
      candidates.push(y);
    }
    for (let k = 1; ; k += 1) {
      const y = first - out * STEP * k;
      if (y < lowest || y > highest) break;
      candidates.push(y);
    }
    const label = { id: r.id, x, y: first, width, title, line };
    const free = candidates.find((y) => !placed.some((p) => clash({ ...label, y }, p)));
    placed.push({ ...label, y: free ?? first });
  }
  return placed;
}

/**
 * Where an agent's name and status start in the orbit, outwards from its ring, and how wide
 * they may run: up to the canvas edge, or to the ring of the next agent on that side that
 * stands level with them, whichever comes first.
 */
export function orbitLabelAnchor(
  agents: readonly Pick<OrbitAgent, "x" | "y" | "ring">[],
  i: number,
  you: Point,
  size: Pick<CanvasSize, "width">,
) {
  const agent = agents[i]!;
  const right = agent.x >= you.x;
  const x = agent.x + (right ? 1 : -1) * (agent.ring + 10);
  let room = right ? size.width - EDGE - x : x - EDGE;
  agents.forEach((other, j) => {
    if (j === i || Math.abs(other.y - agent.y) > other.ring + REACH_DOWN) return;
    const gap = right ? other.x - other.ring - SIDE_GAP - x : x - (other.x + other.ring + SIDE_GAP);
    if (gap >= 0) room = Math.min(room, gap);
  });
  return { x, align: right ? ("left" as const) : ("right" as const), max: Math.max(40, room) };
}
