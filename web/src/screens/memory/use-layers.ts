// The drawing's canvases, from the bottom up the lines, the pulses and the nodes with their
// labels, and how each node looks on them. They join the page a frame after the screen, one a
// frame: the first canvas in a page costs the engine a long frame, which then falls after the
// switch has painted the screen, and a canvas's first clear makes its buffer, which costs as
// much as a paint.
import { useEffect, useMemo, useRef, useState, type RefObject } from "react";
import { KIND_INFO, focusSet, nodeLabel, nodeOpacity, type MemoryEdge, type MemoryNode, type ViewTransform } from "../../model/memory-graph";
import { nextFrame } from "./frames";
import type { Positions } from "./layout-runner";
import type { NodeLook } from "./paint";
import { useLinesLayer } from "./use-lines-layer";
import { useNodesLayer } from "./use-nodes-layer";
import { usePulsesLayer } from "./use-pulses-layer";
import { useThemeTick } from "./use-theme-tick";

const LAYERS = 3;

const deviceRatio = () => (typeof window !== "undefined" && window.devicePixelRatio > 0 ? window.devicePixelRatio : 1);

export interface LayersInput {
  width: number;
  height: number;
  view: ViewTransform;
  positions: Positions;
  /** The visible graph's edges, for the focus's neighbours. */
  edges: readonly MemoryEdge[];
  matches: Set<string> | null;
  inView: { nodes: readonly MemoryNode[]; edges: readonly MemoryEdge[] };
  focus: string | null;
  selected: string | null;
  companyColours: Map<string, string>;
  ringed: Set<string>;
  pulsing: Set<string>;
}

export interface Layers {
  /** The canvas size in device pixels. */
  size: { width: number; height: number };
  lines: { joined: boolean; ref: RefObject<HTMLCanvasElement | null> };
  nodes: { joined: boolean; ref: RefObject<HTMLCanvasElement | null> };
  pulses: { joined: boolean; ref: RefObject<HTMLCanvasElement | null> };
  looks: readonly NodeLook[];
}

export function useLayers({ width, height, view, positions, edges, matches, inView, focus, selected, companyColours, ringed, pulsing }: LayersInput): Layers {
  const focused = useMemo(() => focusSet(edges, focus), [edges, focus]);
  const searching = matches !== null;
  // The lines to the focus are drawn again, lit, over the plain ones.
  const lit = useMemo(() => (focus === null ? [] : inView.edges.filter((e) => e.from === focus || e.to === focus)), [inView.edges, focus]);

  const looksBase = useMemo(() => [inView.nodes, positions, companyColours, ringed, selected], [inView.nodes, positions, companyColours, ringed, selected]);
  const looks = useMemo(
    () =>
      inView.nodes.map((n): NodeLook => {
        const at = positions.get(n.id)!;
        const own = n.co ? companyColours.get(n.co) ?? "" : "";
        return {
          id: n.id,
          at,
          r: at.r,
          fill: n.kind === "company" && own ? own : KIND_INFO.get(n.kind)?.colour ?? "#6b7a86",
          outline: n.kind === "company" ? "" : own,
          opacity: nodeOpacity(n.id, focused, matches),
          label: nodeLabel(n, focus, focused, matches, view.k),
          ringed: ringed.has(n.id),
          diamond: n.kind === "decision",
          selected: n.id === selected,
        };
      }),
    [inView.nodes, positions, companyColours, ringed, focused, matches, focus, view.k, selected],
  );
  const pulsingLooks = useMemo(() => looks.filter((n) => pulsing.has(n.id)), [looks, pulsing]);

  const [layered, setLayered] = useState(0);
  useEffect(() => (layered < LAYERS ? nextFrame(() => setLayered((n) => n + 1)) : undefined), [layered]);
  const [linesJoined, nodesJoined, pulsesJoined] = [layered >= 1, layered >= 2, layered >= 3];
  const linesRef = useRef<HTMLCanvasElement>(null);
  const nodesRef = useRef<HTMLCanvasElement>(null);
  const pulsesRef = useRef<HTMLCanvasElement>(null);
  const theme = useThemeTick();
  const ratio = deviceRatio();
  const frame = { width, height, ratio, view, theme };

  useLinesLayer({ ...frame, canvas: linesRef, joined: linesJoined, edges: inView.edges, positions, hasFocus: focus !== null, searching });
  useNodesLayer({ ...frame, canvas: nodesRef, joined: nodesJoined, positions, looks, looksBase, lit, focus, searching });
  usePulsesLayer({ ...frame, canvas: pulsesRef, joined: pulsesJoined, pulsing: pulsingLooks });

  return {
    size: { width: Math.round(width * ratio), height: Math.round(height * ratio) },
    lines: { joined: linesJoined, ref: linesRef },
    nodes: { joined: nodesJoined, ref: nodesRef },
    pulses: { joined: pulsesJoined, ref: pulsesRef },
    looks,
  };
}
