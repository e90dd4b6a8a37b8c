// The memory graph's force layout: the simulation is stopped at once and ticked by hand a
// bounded number of times, so a settled picture costs nothing.
import { forceCenter, forceCollide, forceLink, forceManyBody, forceSimulation, forceX, forceY, type SimulationNodeDatum } from "d3-force";
import { nodeRadius, type MemoryEdge, type MemoryNode } from "./memory-graph";

export interface Point {
  x: number;
  y: number;
}

export interface LaidNode extends SimulationNodeDatum {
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

interface SimLink {
  source: LaidNode;
  target: LaidNode;
  edge: MemoryEdge;
}

/** A layout under way: `step` runs ticks until the budget is spent and says whether all are done. */
export interface LayoutRun {
  step(budgetMs: number, clock: () => number): boolean;
  result(): MemoryLayout;
}

/**
 * Sets up the simulation, stopped, from the remembered positions. The ticks can be run in
 * slices so that a large graph never holds the page for the whole layout; the result is the
 * same however they are sliced.
 */
export function startMemoryLayout(nodes: readonly MemoryNode[], edges: readonly MemoryEdge[], remembered: ReadonlyMap<string, Point>): LayoutRun {
  let known = 0;
  const laid: LaidNode[] = nodes.map((node) => {
    const at = remembered.get(node.id);
    if (at) known += 1;
    const entry = { node, r: nodeRadius(node) } as LaidNode;
    if (at) {
      entry.x = at.x;
      entry.y = at.y;
    }
    return entry;
  });
  const index = new Map(laid.map((n) => [n.node.id, n]));
  const links: SimLink[] = [];
  for (const edge of edges) {
    const source = index.get(edge.from);
    const target = index.get(edge.to);
    if (source && target) links.push({ source, target, edge });
  }
  const { ticks, alpha } = layoutTicks(laid.length, known);
  const isCompany = (n: LaidNode) => n.node.kind === "company";
  const simulation = forceSimulation<LaidNode>(laid)
    .stop()
    .alpha(alpha)
    .force(
      "link",
      forceLink<LaidNode, SimLink>(links)
        .distance((l) => (isCompany(l.source) || isCompany(l.target) ? 120 : 64))
        .strength(0.5),
    )
    .force("charge", forceManyBody<LaidNode>().strength((n) => (isCompany(n) ? -700 : -180)))
    .force("collide", forceCollide<LaidNode>((n) => n.r + 12))
    .force("x", forceX<LaidNode>(0).strength(0.04))
    .force("y", forceY<LaidNode>(0).strength(0.06))
    .force("center", forceCenter(0, 0));
  let done = 0;
  return {
    step(budgetMs, clock) {
      const until = clock() + budgetMs;
      while (done < ticks) {
        simulation.tick();
        done += 1;
        if (clock() >= until) break;
      }
      return done >= ticks;
    },
    result: () => ({ nodes: laid, links, ticks }),
  };
}

/** The whole layout at once. */
export function memoryLayout(nodes: readonly MemoryNode[], edges: readonly MemoryEdge[], remembered: ReadonlyMap<string, Point>): MemoryLayout {
  const run = startMemoryLayout(nodes, edges, remembered);
  run.step(Infinity, () => 0);
  return run.result();
}
