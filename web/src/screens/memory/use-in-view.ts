// What the view shows of the visible graph: the places of the nodes and the lines that reach
// into it. Typing and hovering leave these alone; they are found again only when the view
// moves or the layout lands, in one pass along the placement's arrays.
import { useMemo } from "react";
import { lineInView, pointInView, viewBounds, type ViewBounds, type ViewTransform } from "../../model/memory/memory-graph";
import type { Placement } from "./placement";

export interface InView {
  /** The places of the nodes in view, in their order among the visible nodes. */
  nodes: Int32Array;
  /** The places of the edges in view, in their order among the visible edges. */
  edges: Int32Array;
}

const NOTHING: InView = { nodes: new Int32Array(0), edges: new Int32Array(0) };

export function inViewOf(p: Placement, v: ViewBounds): InView {
  // Before the layout lands nothing has a place.
  if (p.placed === 0) return NOTHING;
  const { x, y, from, to } = p;
  // Written into arrays of the most there can be: a large graph in view whole makes no list
  // of tens of thousands of numbers only to copy it.
  const nodes = new Int32Array(x.length);
  let n = 0;
  // A node with no position has NaN for one, which is in no view.
  for (let i = 0; i < x.length; i++) if (pointInView(x[i]!, y[i]!, v)) nodes[n++] = i;
  const edges = new Int32Array(from.length);
  let m = 0;
  for (let k = 0; k < from.length; k++) {
    const a = from[k]!;
    const b = to[k]!;
    if (a >= 0 && b >= 0 && lineInView(x[a]!, y[a]!, x[b]!, y[b]!, v)) edges[m++] = k;
  }
  return { nodes: nodes.subarray(0, n), edges: edges.subarray(0, m) };
}

export function useInView(placement: Placement, view: ViewTransform, width: number, height: number): InView {
  const bounds = useMemo(() => viewBounds(view, width, height), [view, width, height]);
  return useMemo(() => inViewOf(placement, bounds), [placement, bounds]);
}
