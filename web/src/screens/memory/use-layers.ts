// The drawing's canvases, from the bottom up the lines, the pulses and the nodes with their
// labels, and how each node looks on them. They join the page a frame after the screen, one a
// frame: the first canvas in a page costs the engine a long frame, which then falls after the
// switch has painted the screen, and a canvas's first clear makes its buffer, which costs as
// much as a paint.
import { useEffect, useMemo, useRef, useState, type RefObject } from "react";
import {
  edgeStyle,
  focusSet,
  nodeOpacity,
  plainEdgeStyle,
  type MemoryEdge,
  type MemoryNode,
  type ViewTransform,
} from "../../model/memory/memory-graph";
import type { MemoryMatches } from "../../model/memory/memory-search";
import { nextFrame } from "./frames";
import type { InView } from "./use-in-view";
import { plainLooks, type Emphasis } from "./looks";
import type { NodeLook } from "./paint";
import type { Placement } from "./placement";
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
  nodes: readonly MemoryNode[];
  edges: readonly MemoryEdge[];
  placement: Placement;
  matches: MemoryMatches | null;
  inView: InView;
  focus: string | null;
  selected: string | null;
  companyColours: Map<string, string>;
  ringed: Set<string>;
  pulsing: Set<string>;
}

export interface Layer {
  joined: boolean;
  ref: RefObject<HTMLCanvasElement | null>;
}

export interface Layers {
  /** The canvas size in device pixels. */
  size: { width: number; height: number };
  lines: Layer;
  nodes: Layer;
  pulses: Layer;
  /** How many nodes are drawn, and how many of them stand out at full strength. */
  drawn: number;
  lit: number;
}

/** How many of the nodes in view stand out: all of them when nothing is emphasised. */
function standingOut(plain: readonly NodeLook[], inView: Int32Array, { focused, matches }: Emphasis): number {
  if (focused) return plain.reduce((n, l) => n + (focused.has(l.id) ? 1 : 0), 0);
  if (matches) return inView.reduce((n, i) => n + (matches.at(i) ? 1 : 0), 0);
  return plain.length;
}

export function useLayers({
  width,
  height,
  view,
  nodes,
  edges,
  placement,
  matches,
  inView,
  focus,
  selected,
  companyColours,
  ringed,
  pulsing,
}: LayersInput): Layers {
  const focused = useMemo(() => focusSet(edges, focus), [edges, focus]);
  const searching = matches !== null;
  const zoom = view.k;
  const emphasis = useMemo<Emphasis>(() => ({ focus, focused, matches, zoom }), [focus, focused, matches, zoom]);
  // The lines to the focus are drawn again, lit, over the plain ones.
  const lit = useMemo(
    () => (focus === null ? new Int32Array(0) : inView.edges.filter((k) => edges[k]!.from === focus || edges[k]!.to === focus)),
    [inView.edges, edges, focus],
  );
  const litStyle = useMemo(
    () => (lit.length > 0 ? edgeStyle(edges[lit[0]!]!, focus, searching) : plainEdgeStyle(false, false)),
    [lit, edges, focus, searching],
  );

  const plain = useMemo(
    () => plainLooks({ nodes, placement, inView: inView.nodes, companyColours, ringed, selected, zoom }),
    [nodes, placement, inView.nodes, companyColours, ringed, selected, zoom],
  );
  // The pulsing discs at their node's strength.
  const pulsingLooks = useMemo(
    () =>
      plain.flatMap((l, v) => {
        if (!pulsing.has(l.id)) return [];
        const opacity = nodeOpacity(focused ? focused.has(l.id) : null, matches ? matches.at(inView.nodes[v]!) : null);
        return [opacity === l.opacity ? l : { ...l, opacity }];
      }),
    [plain, pulsing, focused, matches, inView.nodes],
  );

  const [layered, setLayered] = useState(0);
  useEffect(() => (layered < LAYERS ? nextFrame(() => setLayered((n) => n + 1)) : undefined), [layered]);
  const [linesJoined, nodesJoined, pulsesJoined] = [layered >= 1, layered >= 2, layered >= 3];
  const linesRef = useRef<HTMLCanvasElement>(null);
  const nodesRef = useRef<HTMLCanvasElement>(null);
  const pulsesRef = useRef<HTMLCanvasElement>(null);
  const theme = useThemeTick();
  const ratio = deviceRatio();
  const frame = { width, height, ratio, view, theme };

  useLinesLayer({ ...frame, canvas: linesRef, joined: linesJoined, placement, edges: inView.edges, hasFocus: focus !== null, searching });
  useNodesLayer({
    ...frame,
    canvas: nodesRef,
    joined: nodesJoined,
    nodes,
    placement,
    inView: inView.nodes,
    plain,
    emphasis,
    lit,
    litStyle,
  });
  usePulsesLayer({ ...frame, canvas: pulsesRef, joined: pulsesJoined, pulsing: pulsingLooks });

  return {
    size: { width: Math.round(width * ratio), height: Math.round(height * ratio) },
    lines: { joined: linesJoined, ref: linesRef },
    nodes: { joined: nodesJoined, ref: nodesRef },
    pulses: { joined: pulsesJoined, ref: pulsesRef },
    drawn: plain.length,
    lit: standingOut(plain, inView.nodes, emphasis),
  };
}
