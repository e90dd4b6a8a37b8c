// Which node lies under the pointer, for a graph drawn on a canvas: a grid over the laid-out
// positions, so a pointer move looks at a few cells and not at every node.

export interface HitPoint {
  x: number;
  y: number;
  r: number;
}

export interface HitIndex {
  cell: number;
  /** The ids in each cell a node's disc reaches into, by cell key. */
  cells: Map<number, string[]>;
  points: ReadonlyMap<string, HitPoint>;
}

// Cells wide enough that a node's disc (radius up to 26 with its ring) spans at most four.
const CELL = 32;
const cellKey = (cx: number, cy: number) => (cx + 0x8000) * 0x10000 + (cy + 0x8000);
const cellOf = (v: number) => Math.floor(v / CELL);

export function hitIndex(points: ReadonlyMap<string, HitPoint>): HitIndex {
  const cells = new Map<number, string[]>();
  for (const [id, p] of points) {
    for (let cx = cellOf(p.x - p.r); cx <= cellOf(p.x + p.r); cx++) {
      for (let cy = cellOf(p.y - p.r); cy <= cellOf(p.y + p.r); cy++) {
        const key = cellKey(cx, cy);
        const list = cells.get(key);
        if (list) list.push(id);
        else cells.set(key, [id]);
      }
    }
  }
  return { cell: CELL, cells, points };
}

/**
 * The node whose disc, widened by `slop`, holds the graph point (x, y): of several, the one
 * whose centre is nearest; null over the background.
 */
export function hitTest(index: HitIndex, x: number, y: number, slop: number): string | null {
  let best: string | null = null;
  let bestD = Infinity;
  const reach = Math.max(0, slop);
  for (let cx = cellOf(x - reach); cx <= cellOf(x + reach); cx++) {
    for (let cy = cellOf(y - reach); cy <= cellOf(y + reach); cy++) {
      for (const id of index.cells.get(cellKey(cx, cy)) ?? []) {
        const p = index.points.get(id)!;
        const d = Math.hypot(p.x - x, p.y - y);
        if (d <= p.r + reach && d < bestD) {
          best = id;
          bestD = d;
        }
      }
    }
  }
  return best;
}

/** The graph point under a point of the drawing, for the transform screen = graph × k + (x, y). */
export function toGraph(view: { x: number; y: number; k: number }, sx: number, sy: number): { x: number; y: number } {
  return { x: (sx - view.x) / view.k, y: (sy - view.y) / view.k };
}
