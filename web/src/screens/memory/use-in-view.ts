// What the view shows of the visible graph: the nodes and the lines that reach into it. Typing
// and hovering leave these alone; they are found again only when the view moves or the
// layout lands.
import { useMemo } from "react";
import { lineInView, pointInView, viewBounds, type MemoryEdge, type MemoryNode, type ViewTransform } from "../../model/memory-graph";
import type { Positions } from "./layout-runner";

export function useInView(nodes: readonly MemoryNode[], edges: readonly MemoryEdge[], positions: Positions, view: ViewTransform, width: number, height: number): { nodes: MemoryNode[]; edges: MemoryEdge[] } {
  const bounds = useMemo(() => viewBounds(view, width, height), [view, width, height]);
  const inView = useMemo(
    () =>
      nodes.filter((n) => {
        const at = positions.get(n.id);
        return at !== undefined && pointInView(at, bounds);
      }),
    [nodes, positions, bounds],
  );
  const edgesInView = useMemo(
    () =>
      edges.filter((e) => {
        const a = positions.get(e.from);
        const b = positions.get(e.to);
        return a !== undefined && b !== undefined && lineInView(a, b, bounds);
      }),
    [edges, positions, bounds],
  );
  return useMemo(() => ({ nodes: inView, edges: edgesInView }), [inView, edgesInView]);
}
