// The particles of God's eye: one per piece of work, built when the census changes, given a
// target by the scene each frame and eased towards it. Nothing here allocates per frame.
import { mulberry32, UNSORTED, type SceneModel, type SceneName } from "../../model/godseye/godseye";
import {
  layoutLayers,
  layoutOrbit,
  layoutShapes,
  riverPoint,
  type CanvasSize,
  type LayerGroup,
  type OrbitAgent,
  type PlacedShape,
  type Point,
  type ShapeOutline,
} from "../../model/godseye/godseye-geometry";

export interface Particle {
  x: number;
  y: number;
  a: number;
  r: number;
  tx: number;
  ty: number;
  ta: number;
  tr: number;
  co: string;
  color: string;
  shape: number;
  slot: number;
  loose: number;
  agent: number;
  streaming: boolean;
  speed: number;
  offset: number;
  phase: number;
  layerGroup: number;
  layerSlot: number;
  orbitSlot: number;
}

export interface Streak {
  t: number;
  speed: number;
  alpha: number;
  offset: number;
}

export interface ParticleField {
  particles: Particle[];
  streaks: Streak[];
  placed: PlacedShape[];
  groups: LayerGroup[];
  orbit: { you: Point; agents: OrbitAgent[] };
  shown: number[];
  river: number;
  time: number;
}

export function buildParticles(model: SceneModel, size: CanvasSize): Particle[] {
  const rng = mulberry32(7);
  const colour = new Map(model.companies.map((c) => [c.id, c.color]));
  const agentIndex = new Map(model.agents.map((a, i) => [a.id, i]));
  const agentOfCo = (co: string) =>
    Math.max(
      0,
      model.agents.findIndex((a) => a.co === co),
    );
  const out: Particle[] = [];
  const make = (co: string, fields: Partial<Particle>): Particle => ({
    x: size.width / 2 + (rng() - 0.5) * 120,
    y: (size.top + size.bottom) / 2 + (rng() - 0.5) * 80,
    a: 0,
    r: 1.9,
    tx: 0,
    ty: 0,
    ta: 0,
    tr: 1.9,
    co,
    color: colour.get(co) ?? "#8C9A90",
    shape: -1,
    slot: 0,
    loose: -1,
    agent: 0,
    streaming: false,
    speed: 0,
    offset: 0,
    phase: rng(),
    layerGroup: -1,
    layerSlot: 0,
    orbitSlot: 0,
    ...fields,
  });
  model.shapes.forEach((shape, i) => {
    for (let k = 0; k < shape.n; k += 1) {
      out.push(make(shape.co, { shape: i, slot: k, agent: agentOfCo(shape.co), streaming: shape.status === "done" }));
    }
  });
  model.loose.forEach((piece, j) => {
    out.push(
      make(piece.co, { loose: j, agent: agentIndex.get(piece.agent) ?? 0, speed: 0.012 + rng() * 0.014, offset: (rng() - 0.5) * 34 }),
    );
  });
  return out;
}

export function buildStreaks(): Streak[] {
  const rng = mulberry32(99);
  return Array.from({ length: 150 }, () => ({
    t: rng(),
    speed: 0.02 + rng() * 0.03,
    alpha: 0.12 + rng() * 0.3,
    offset: (rng() - 0.5) * 26,
  }));
}

/** Lays the field out again for a model and size; the particles stay where they are. */
export function layoutField(field: ParticleField, model: SceneModel, size: CanvasSize, outlines: Map<string, ShapeOutline>): void {
  field.placed = layoutShapes(model, size, outlines);
  const counts = new Map<string, number>();
  for (const p of field.particles) {
    const dim = p.shape >= 0 ? model.shapes[p.shape]!.dim : (model.loose[p.loose]?.dim ?? UNSORTED);
    counts.set(dim, (counts.get(dim) ?? 0) + 1);
  }
  field.groups = layoutLayers(model, size, counts);
  const groupIndex = new Map(field.groups.map((g, i) => [g.dim, i]));
  const used = field.groups.map(() => 0);
  const resting = new Map<string, number>();
  for (const p of field.particles) {
    const dim = p.shape >= 0 ? model.shapes[p.shape]!.dim : (model.loose[p.loose]?.dim ?? UNSORTED);
    p.layerGroup = groupIndex.get(dim) ?? -1;
    p.layerSlot = p.layerGroup >= 0 ? used[p.layerGroup]!++ : 0;
    if (!p.streaming) {
      const id = model.agents[p.agent]?.id ?? "";
      p.orbitSlot = resting.get(id) ?? 0;
      resting.set(id, p.orbitSlot + 1);
    }
  }
  field.orbit = layoutOrbit(model, size, resting);
  if (field.shown.length !== model.shapes.length) field.shown = model.shapes.map((s) => (s.status === "done" ? 1 : 0));
}

function curvePoint(a: OrbitAgent, you: Point, t: number, into: { x: number; y: number }) {
  const u = 1 - t;
  into.x = u * u * a.x + 2 * u * t * a.cx + t * t * you.x;
  into.y = u * u * a.y + 2 * u * t * a.cy + t * t * you.y;
}

const scratch = { x: 0, y: 0 };

/** One frame: the targets of the scene, then every particle eased towards its own. */
export function stepField(
  field: ParticleField,
  model: SceneModel,
  scene: SceneName,
  focus: string | null,
  size: CanvasSize,
  step: number,
): void {
  const dt = Math.min(0.05, Math.max(0, step));
  field.time += dt;
  model.shapes.forEach((s, i) => {
    const target = s.status === "done" ? 1 : s.progress;
    const cur = field.shown[i] ?? 0;
    field.shown[i] = cur < target ? Math.min(target, cur + 0.25 * dt) : Math.max(target, cur - 0.25 * dt);
  });
  const riverScene = scene === "today" || scene === "company";
  field.river += ((riverScene ? 1 : 0) - field.river) * Math.min(1, 2.6 * dt);
  for (const st of field.streaks) st.t = (st.t + st.speed * dt) % 1;

  for (const p of field.particles) {
    if (riverScene) {
      if (p.shape >= 0) {
        const placed = field.placed[p.shape];
        const slot = placed?.slots[p.slot];
        const shape = model.shapes[p.shape]!;
        if (placed && slot) {
          const filled =
            shape.status === "done" ||
            ((shape.status === "forming" || shape.status === "risk") && p.slot < (field.shown[p.shape] ?? 0) * placed.slots.length);
          if (filled) {
            p.tx = slot.x;
            p.ty = slot.y;
            p.ta = 0.95;
            p.tr = 2.2;
          } else if (shape.status === "ahead") {
            const sway = Math.sin(field.time * 0.8 + p.slot) * 6;
            p.tx = slot.x + sway;
            p.ty = slot.y;
            p.ta = 0.34;
            p.tr = 1.9;
          } else {
            const angle = field.time * 0.5 + p.phase * Math.PI * 2;
            const radius = placed.outline.radius + 16 + Math.sin(p.phase * 40 + field.time) * 9;
            p.tx = placed.cx + Math.cos(angle) * radius;
            p.ty = placed.cy + Math.sin(angle) * radius;
            p.ta = 0.6;
            p.tr = 1.9;
          }
        }
      } else {
        p.phase = (p.phase + p.speed * dt) % 1;
        const r = riverPoint(p.phase, size);
        p.tx = r.x + r.nx * p.offset;
        p.ty = r.y + r.ny * p.offset;
        p.ta = 0.72;
        p.tr = 1.9;
        // Starting again at the left: jump, do not sweep back across the canvas.
        if (p.phase < p.speed * dt) {
          p.x = p.tx;
          p.y = p.ty;
        }
      }
      if (scene === "company" && focus && p.co !== focus) {
        p.ta *= 0.14;
        p.tr = 1.5;
      }
    } else if (scene === "layers") {
      const slot = field.groups[p.layerGroup]?.slots[p.layerSlot];
      if (slot) {
        p.tx = slot.x;
        p.ty = slot.y;
      }
      p.ta = 0.92;
      p.tr = 2.1;
    } else {
      const agent = field.orbit.agents[p.agent];
      if (agent && p.streaming) {
        const t = (field.time * 0.18 + p.phase) % 1;
        curvePoint(agent, field.orbit.you, t, scratch);
        p.tx = scratch.x;
        p.ty = scratch.y;
        p.ta = t > 0.85 ? 0.85 * (1 - (t - 0.85) / 0.15) : 0.85;
        p.tr = 1.9;
      } else if (agent) {
        const slot = agent.slots[p.orbitSlot];
        p.tx = slot ? slot.x : agent.x;
        p.ty = slot ? slot.y : agent.y;
        p.ta = 0.9;
        p.tr = 2;
      }
    }
    const move = Math.min(1, 4.2 * dt);
    const fade = Math.min(1, 3.2 * dt);
    p.x += (p.tx - p.x) * move;
    p.y += (p.ty - p.y) * move;
    p.a += (p.ta - p.a) * fade;
    p.r += (p.tr - p.r) * fade;
  }
}

export function emptyField(): ParticleField {
  return {
    particles: [],
    streaks: buildStreaks(),
    placed: [],
    groups: [],
    orbit: { you: { x: 0, y: 0 }, agents: [] },
    shown: [],
    river: 1,
    time: 0,
  };
}
