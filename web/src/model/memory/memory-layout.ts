// The memory graph's force layout: d3-force's simulation, stopped at once and ticked by hand a
// bounded number of times, so a settled picture costs nothing. The ticks run over flat arrays
// (memory-forces.ts), which a worker can take over whole.
import { nodeRadius, type MemoryEdge, type MemoryNode } from "./memory-graph";
import { ALPHA_DECAY, startForces, type ForceInput } from "./memory-forces";
import { bloom, flowersOf, FLOWERS_FROM, type Flowers } from "./memory-leaves";
import { idsHash } from "../core/ids-hash";

export interface Point {
  x: number;
  y: number;
}

export interface LaidNode {
  node: MemoryNode;
  r: number;
  x: number;
  y: number;
}

export interface MemoryLayout {
  nodes: LaidNode[];
  links: { source: LaidNode; target: LaidNode; edge: MemoryEdge }[];
  ticks: number;
}

/** Ticks and starting alpha: a first layout runs 300 from alpha 1; a relayout with few new nodes runs 80. */
export function layoutTicks(total: number, known: number): { ticks: number; alpha: number } {
  if (known === 0) return { ticks: 300, alpha: 1 };
  const fresh = total - known;
  return { ticks: fresh < total / 3 ? 80 : 300, alpha: fresh > 0 ? 0.4 : 0.1 };
}

/**
 * What decides whether the layout must run again: the visible ids in order and the number of
 * edges. The ids go in as a hash of them (`idsHash`) rather than as their text: a large graph's
 * ids joined took the page longer than anything else in its model, and a key is only ever
 * compared. `ids` is that hash when it is known already.
 */
export function layoutKey(nodes: readonly MemoryNode[], edges: readonly MemoryEdge[], ids?: string): string {
  return `${nodes.length}|${edges.length}|${ids ?? hashOfIds(nodes)}`;
}

export function hashOfIds(nodes: readonly MemoryNode[]): string {
  const hash = idsHash();
  for (const n of nodes) hash.add(n.id);
  return hash.value();
}

/**
 * A layout's whole input as flat arrays, with the edges it kept and its number of ticks. The
 * forces run over every node, or on a large graph over its core, its leaves placed after.
 */
export interface LayoutJob {
  input: ForceInput;
  ticks: number;
  /** The index of each kept edge in the edges given, and its ends by place among all nodes. */
  edgeAt: Int32Array;
  source: Int32Array;
  target: Int32Array;
  /** The number of edges given. */
  edgeCount: number;
  /** The leaves placed round their nodes, on a large graph. */
  flowers?: Flowers;
}

/** Each given edge's ends by their place among the nodes, -1 for an edge the job did not keep. */
export function edgeEnds(job: LayoutJob): { from: Int32Array; to: Int32Array } {
  const from = new Int32Array(job.edgeCount).fill(-1);
  const to = new Int32Array(job.edgeCount).fill(-1);
  job.edgeAt.forEach((k, i) => {
    from[k] = job.source[i]!;
    to[k] = job.target[i]!;
  });
  return { from, to };
}

/** Every node's position from the positions the forces ended at. */
export function jobPositions(job: LayoutJob, x: Float64Array, y: Float64Array): { x: Float64Array; y: Float64Array } {
  return job.flowers ? bloom(job.flowers, x, y, job.flowers.coreAt.length) : { x, y };
}

/**
 * Texts as one string and where each ends. Tens of thousands of separate strings take the page
 * tens of milliseconds to hand to a worker; one string and one buffer cross at once. Lengths,
 * not a separator, since an id may hold any character.
 */
export interface PackedTexts {
  text: string;
  ends: Int32Array;
}

/** Texts packed as they come, a run of them joined at a time, so no one join is long. */
function textPacker(count: number) {
  const ends = new Int32Array(count);
  const runs: string[] = [];
  let run: string[] = [];
  let i = 0;
  let at = 0;
  const seal = () => {
    runs.push(run.join(""));
    run = [];
  };
  return {
    add(text: string) {
      ends[i++] = at += text.length;
      run.push(text);
      if (run.length === WIRE_CHUNK) seal();
    },
    packed(): PackedTexts {
      seal();
      return { text: runs.join(""), ends };
    },
  };
}

function unpackTexts(packed: PackedTexts): string[] {
  const texts = new Array<string>(packed.ends.length);
  let start = 0;
  for (let i = 0; i < texts.length; i++) {
    const end = packed.ends[i]!;
    texts[i] = packed.text.slice(start, end);
    start = end;
  }
  return texts;
}

/**
 * A job's input before the ids are resolved to indices: flat arrays and the ids as text, which
 * cross to a worker cheaply, so the page does no lookup per node or edge.
 */
export interface JobWire {
  ids: PackedTexts;
  x: Float64Array;
  y: Float64Array;
  known: number;
  company: Uint8Array;
  /** Each node's radius as drawn. */
  r: Float64Array;
  from: PackedTexts;
  to: PackedTexts;
}

export function jobWire(nodes: readonly MemoryNode[], edges: readonly MemoryEdge[], remembered: ReadonlyMap<string, Point>): JobWire {
  const build = jobWireBuild(nodes, edges, remembered);
  build.step(Infinity, () => 0);
  return build.wire();
}

/** A wire form under construction: `step` goes on until the budget is spent and says whether it is done. */
export interface JobWireBuild {
  step(budgetMs: number, clock: () => number): boolean;
  wire(): JobWire;
}

// Nodes or edges between two looks at the clock.
const WIRE_CHUNK = 512;

/**
 * The wire form made a slice at a time, the nodes and then the edges, their texts packed as
 * they come, so a large graph's never holds the page for long. The same however it is sliced.
 */
export function jobWireBuild(
  nodes: readonly MemoryNode[],
  edges: readonly MemoryEdge[],
  remembered: ReadonlyMap<string, Point>,
): JobWireBuild {
  const n = nodes.length;
  const ids = textPacker(n);
  const x = new Float64Array(n);
  const y = new Float64Array(n);
  const company = new Uint8Array(n);
  const r = new Float64Array(n);
  const from = textPacker(edges.length);
  const to = textPacker(edges.length);
  let known = 0;
  let i = 0;
  let k = 0;
  let packed: [PackedTexts, PackedTexts, PackedTexts] | undefined;
  const node = (end: number) => {
    for (; i < end; i++) {
      const one = nodes[i]!;
      ids.add(one.id);
      const at = remembered.size > 0 ? remembered.get(one.id) : undefined;
      if (at) known += 1;
      x[i] = at ? at.x : NaN;
      y[i] = at ? at.y : NaN;
      company[i] = one.kind === "company" ? 1 : 0;
      r[i] = nodeRadius(one);
    }
  };
  const edge = (end: number) => {
    for (; k < end; k++) {
      from.add(edges[k]!.from);
      to.add(edges[k]!.to);
    }
  };
  return {
    step(budgetMs, clock) {
      const until = clock() + budgetMs;
      while (!packed) {
        if (i < n) node(Math.min(n, i + WIRE_CHUNK));
        else if (k < edges.length) edge(Math.min(edges.length, k + WIRE_CHUNK));
        else packed = [ids.packed(), from.packed(), to.packed()];
        if (clock() >= until) break;
      }
      return packed !== undefined;
    },
    wire: () => ({ ids: packed![0], x, y, known, company, r, from: packed![1], to: packed![2] }),
  };
}

/** The buffers a wire form hands over to a worker rather than copying. */
export const wireTransfer = (w: JobWire): ArrayBuffer[] =>
  [w.x.buffer, w.y.buffer, w.company.buffer, w.r.buffer, w.ids.ends.buffer, w.from.ends.buffer, w.to.ends.buffer] as ArrayBuffer[];

export function jobFromWire(w: JobWire): LayoutJob {
  const ids = unpackTexts(w.ids);
  const from = unpackTexts(w.from);
  const to = unpackTexts(w.to);
  const n = ids.length;
  const charge = new Float64Array(n);
  const index = new Map<string, number>();
  for (let i = 0; i < n; i++) {
    index.set(ids[i]!, i);
    charge[i] = w.company[i] ? -700 : -180;
  }
  const source: number[] = [];
  const target: number[] = [];
  const distance: number[] = [];
  const kept: number[] = [];
  for (let k = 0; k < from.length; k++) {
    const s = index.get(from[k]!);
    const t = index.get(to[k]!);
    if (s === undefined || t === undefined) continue;
    source.push(s);
    target.push(t);
    distance.push(w.company[s] || w.company[t] ? 120 : 64);
    kept.push(k);
  }
  const all = {
    source: Int32Array.from(source),
    target: Int32Array.from(target),
    distance: Float64Array.from(distance),
    radius: w.r.map((r) => r + 12),
  };
  const base = { edgeAt: Int32Array.from(kept), source: all.source, target: all.target, edgeCount: from.length };
  const forces = { strength: 0.5, towardX: 0.04, towardY: 0.06 };
  if (n < FLOWERS_FROM) {
    const { ticks, alpha } = layoutTicks(n, w.known);
    return {
      ...base,
      ticks,
      input: {
        x: w.x,
        y: w.y,
        charge,
        radius: all.radius,
        source: all.source,
        target: all.target,
        distance: all.distance,
        alpha,
        ...forces,
      },
    };
  }
  const flowers = flowersOf(n, all.source, all.target, all.distance, all.radius);
  const { core, coreAt } = flowers;
  const inCore: number[] = [];
  for (let k = 0; k < all.source.length; k++) if (coreAt[all.source[k]!]! >= 0 && coreAt[all.target[k]!]! >= 0) inCore.push(k);
  let known = 0;
  for (const i of core) if (!Number.isNaN(w.x[i]!)) known += 1;
  const { ticks, alpha, alphaDecay } = fewerTicks(layoutTicks(core.length, known), core.length);
  return {
    ...base,
    ticks,
    flowers,
    input: {
      x: Float64Array.from(core, (i) => w.x[i]!),
      y: Float64Array.from(core, (i) => w.y[i]!),
      charge: Float64Array.from(core, (i) => charge[i]!),
      radius: flowers.reach,
      source: Int32Array.from(inCore, (k) => coreAt[all.source[k]!]!),
      target: Int32Array.from(inCore, (k) => coreAt[all.target[k]!]!),
      distance: Float64Array.from(inCore, (k) => all.distance[k]!),
      alpha,
      alphaDecay,
      ...forces,
    },
  };
}

/** A core larger than this takes proportionally fewer ticks, so its layout's work stays about the same. */
export const TICKED_CORE = 2000;

/**
 * The ticks of a core of `n` nodes: past `TICKED_CORE`, fewer in proportion, with alpha
 * falling faster so it ends where the full count would have left it.
 */
export function fewerTicks(plan: { ticks: number; alpha: number }, n: number): { ticks: number; alpha: number; alphaDecay: number } {
  if (n <= TICKED_CORE) return { ...plan, alphaDecay: ALPHA_DECAY };
  const ticks = Math.max(1, Math.round((plan.ticks * TICKED_CORE) / n));
  return { ticks, alpha: plan.alpha, alphaDecay: 1 - Math.pow(1 - ALPHA_DECAY, plan.ticks / ticks) };
}

export function layoutJob(nodes: readonly MemoryNode[], edges: readonly MemoryEdge[], remembered: ReadonlyMap<string, Point>): LayoutJob {
  return jobFromWire(jobWire(nodes, edges, remembered));
}

/** The positioned nodes and links of a job from its nodes, edges and finished positions. */
export function laidOut(
  nodes: readonly MemoryNode[],
  edges: readonly MemoryEdge[],
  job: LayoutJob,
  forcesX: Float64Array,
  forcesY: Float64Array,
): MemoryLayout {
  const { x, y } = jobPositions(job, forcesX, forcesY);
  const laid: LaidNode[] = nodes.map((node, i) => ({ node, r: nodeRadius(node), x: x[i]!, y: y[i]! }));
  const links = Array.from(job.edgeAt, (k, i) => ({ source: laid[job.source[i]!]!, target: laid[job.target[i]!]!, edge: edges[k]! }));
  return { nodes: laid, links, ticks: job.ticks };
}

/** A layout under way: `step` runs ticks until the budget is spent and says whether all are done. */
export interface LayoutRun {
  step(budgetMs: number, clock: () => number): boolean;
  result(): MemoryLayout;
  job: LayoutJob;
}

/**
 * Sets up the simulation, stopped, from the remembered positions. The ticks can be run in
 * slices; the result is the same however they are sliced.
 */
export function startMemoryLayout(
  nodes: readonly MemoryNode[],
  edges: readonly MemoryEdge[],
  remembered: ReadonlyMap<string, Point>,
): LayoutRun {
  const job = layoutJob(nodes, edges, remembered);
  const run = startForces(job.input);
  let done = 0;
  return {
    step(budgetMs, clock) {
      const until = clock() + budgetMs;
      while (done < job.ticks) {
        run.tick();
        done += 1;
        if (clock() >= until) break;
      }
      return done >= job.ticks;
    },
    result: () => laidOut(nodes, edges, job, run.x, run.y),
    job,
  };
}
