// The memory graph's force layout: d3-force's simulation, stopped at once and ticked by hand a
// bounded number of times, so a settled picture costs nothing. The ticks run over flat arrays
// (memory-forces.ts), which a worker can take over whole.
import { nodeRadius, type MemoryEdge, type MemoryNode } from "./memory-graph";
import { startForces, type ForceInput } from "./memory-forces";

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

/** What decides whether the layout must run again: the visible ids and the number of edges. */
export function layoutKey(nodes: readonly MemoryNode[], edges: readonly MemoryEdge[]): string {
  return `${edges.length}|${nodes.map((n) => n.id).join("\u0000")}`;
}

/** A layout's whole input as flat arrays, with the edges it kept and its number of ticks. */
export interface LayoutJob {
  input: ForceInput;
  ticks: number;
  /** The index of each kept edge in the edges given. */
  edgeAt: Int32Array;
}

export function layoutJob(nodes: readonly MemoryNode[], edges: readonly MemoryEdge[], remembered: ReadonlyMap<string, Point>): LayoutJob {
  const n = nodes.length;
  const x = new Float64Array(n);
  const y = new Float64Array(n);
  const charge = new Float64Array(n);
  const radius = new Float64Array(n);
  const index = new Map<string, number>();
  let known = 0;
  nodes.forEach((node, i) => {
    index.set(node.id, i);
    const at = remembered.get(node.id);
    if (at) known += 1;
    x[i] = at ? at.x : NaN;
    y[i] = at ? at.y : NaN;
    const company = node.kind === "company";
    charge[i] = company ? -700 : -180;
    radius[i] = nodeRadius(node) + 12;
  });
  const source: number[] = [];
  const target: number[] = [];
  const distance: number[] = [];
  const kept: number[] = [];
  edges.forEach((edge, k) => {
    const s = index.get(edge.from);
    const t = index.get(edge.to);
    if (s === undefined || t === undefined) return;
    source.push(s);
    target.push(t);
    distance.push(nodes[s]!.kind === "company" || nodes[t]!.kind === "company" ? 120 : 64);
    kept.push(k);
  });
  const { ticks, alpha } = layoutTicks(n, known);
  return {
    input: {
      x,
      y,
      charge,
      radius,
      source: Int32Array.from(source),
      target: Int32Array.from(target),
      distance: Float64Array.from(distance),
      strength: 0.5,
      alpha,
      towardX: 0.04,
      towardY: 0.06,
    },
    ticks,
    edgeAt: Int32Array.from(kept),
  };
}

/** The positioned nodes and links of a job from its nodes, edges and finished positions. */
export function laidOut(nodes: readonly MemoryNode[], edges: readonly MemoryEdge[], job: LayoutJob, x: Float64Array, y: Float64Array): MemoryLayout {
  const laid: LaidNode[] = nodes.map((node, i) => ({ node, r: nodeRadius(node), x: x[i]!, y: y[i]! }));
  const links = Array.from(job.edgeAt, (k, i) => ({ source: laid[job.input.source[i]!]!, target: laid[job.input.target[i]!]!, edge: edges[k]! }));
  return { nodes: laid, links, ticks: job.ticks };
}

/** A layout under way: `step` runs ticks until the budget is spent and says whether all are done. */
export interface LayoutRun {
  step(budgetMs: number, clock: () => number): boolean;
  result(): MemoryLayout;
}

/**
 * Sets up the simulation, stopped, from the remembered positions. The ticks can be run in
 * slices; the result is the same however they are sliced.
 */
export function startMemoryLayout(nodes: readonly MemoryNode[], edges: readonly MemoryEdge[], remembered: ReadonlyMap<string, Point>): LayoutRun {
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
  };
}

/** The whole layout at once. */
export function memoryLayout(nodes: readonly MemoryNode[], edges: readonly MemoryEdge[], remembered: ReadonlyMap<string, Point>): MemoryLayout {
  const run = startMemoryLayout(nodes, edges, remembered);
  run.step(Infinity, () => 0);
  return run.result();
}
