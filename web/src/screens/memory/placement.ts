// Where each node of the visible graph lies, by its place among the visible nodes: flat
// arrays the drawing runs along, so a pass over the view looks nothing up by id. A layout of
// the same nodes gives them as they are; one of other nodes (still showing while the new
// one runs) is read through its ids.
import type { MemoryEdge, MemoryNode } from "../../model/memory/memory-graph";
import type { Laid } from "./layout-runner";

export interface Placement {
  /** Per visible node: its position and radius, NaN where the layout has none. */
  x: Float64Array;
  y: Float64Array;
  r: Float64Array;
  /** Per visible edge: its ends by their place among the visible nodes, -1 where one has no position. */
  from: Int32Array;
  to: Int32Array;
  /** How many of the visible nodes have a position. */
  placed: number;
}

const places = (nodes: readonly MemoryNode[]) => new Map(nodes.map((n, i) => [n.id, i]));

function endsBy(edges: readonly MemoryEdge[], at: ReadonlyMap<string, number>, placed: (i: number) => boolean) {
  const from = new Int32Array(edges.length);
  const to = new Int32Array(edges.length);
  edges.forEach((e, k) => {
    const a = at.get(e.from);
    const b = at.get(e.to);
    const both = a !== undefined && b !== undefined && placed(a) && placed(b);
    from[k] = both ? a : -1;
    to[k] = both ? b : -1;
  });
  return { from, to };
}

/** Whether two edge lists join the same ids in the same order. */
const sameEdges = (a: readonly MemoryEdge[], b: readonly MemoryEdge[]) =>
  a === b || (a.length === b.length && a.every((e, k) => e.from === b[k]!.from && e.to === b[k]!.to));

/**
 * The placement of `nodes` and `edges` by `laid`. Under the same key the layout holds the same
 * ids in the same order, so its arrays serve as they are.
 */
export function placementOf(laid: Laid | null, key: string, nodes: readonly MemoryNode[], edges: readonly MemoryEdge[]): Placement {
  if (laid && (laid.nodes === nodes || laid.key === key)) {
    const ends = sameEdges(laid.edges, edges) ? laid : endsBy(edges, places(nodes), () => true);
    return { x: laid.x, y: laid.y, r: laid.r, from: ends.from, to: ends.to, placed: nodes.length };
  }
  const n = nodes.length;
  const x = new Float64Array(n).fill(NaN);
  const y = new Float64Array(n).fill(NaN);
  const r = new Float64Array(n).fill(NaN);
  let placed = 0;
  if (laid && laid.nodes.length > 0) {
    const at = places(laid.nodes);
    nodes.forEach((node, i) => {
      const j = at.get(node.id);
      if (j === undefined) return;
      x[i] = laid.x[j]!;
      y[i] = laid.y[j]!;
      r[i] = laid.r[j]!;
      placed += 1;
    });
  }
  const { from, to } =
    placed === 0
      ? { from: new Int32Array(edges.length).fill(-1), to: new Int32Array(edges.length).fill(-1) }
      : endsBy(edges, places(nodes), (i) => !Number.isNaN(x[i]!));
  return { x, y, r, from, to, placed };
}

/** The two corners of the box round every placed disc, which is what fitting the view needs. */
export function corners(p: Placement): { x: number; y: number }[] {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (let i = 0; i < p.x.length; i++) {
    const x = p.x[i]!;
    if (Number.isNaN(x)) continue;
    const y = p.y[i]!;
    const r = p.r[i]!;
    x0 = Math.min(x0, x - r);
    x1 = Math.max(x1, x + r);
    y0 = Math.min(y0, y - r);
    y1 = Math.max(y1, y + r);
  }
  return x0 === Infinity
    ? []
    : [
        { x: x0, y: y0 },
        { x: x1, y: y1 },
      ];
}

/** The place of the node of that id among `nodes`, or -1. */
export const placeOf = (nodes: readonly MemoryNode[], id: string) => nodes.findIndex((n) => n.id === id);
