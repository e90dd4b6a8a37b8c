// The layer of nodes with their marks and labels, over the lines, painted once in the next
// frame. While a search fades nodes, a picture of them all faded is kept and only those that
// stand out are painted over it: it depends on neither the search nor the focus, so it is
// made ahead, and the first keystroke of a search paints only what matches over it.
import { useEffect, useRef, type RefObject } from "react";
import { DIMMED, edgeStyle, plainEdgeStyle, type MemoryEdge, type ViewTransform } from "../../model/memory-graph";
import { nextFrame } from "./frames";
import { FADED_AHEAD_MS, isFresh, keepPicture, type Kept } from "./kept-picture";
import type { Positions } from "./layout-runner";
import { fadedScene, labelPainter, paintScene, paintSceneOver, paletteOf, type NodeLook, type Scene } from "./paint";

// Time for labels in the frame that paints the graph, and in each frame after it.
const LABEL_BUDGET_MS = 10;

export interface NodesLayerInput {
  canvas: RefObject<HTMLCanvasElement | null>;
  joined: boolean;
  width: number;
  height: number;
  ratio: number;
  view: ViewTransform;
  positions: Positions;
  looks: readonly NodeLook[];
  /** What the looks are made of besides the emphasis: while it stands, the faded picture holds. */
  looksBase: readonly unknown[];
  /** The lines to the focus, drawn again, lit, over the plain ones. */
  lit: readonly MemoryEdge[];
  focus: string | null;
  searching: boolean;
  theme: number;
}

export function useNodesLayer({ canvas, joined, width, height, ratio, view, positions, looks, looksBase, lit, focus, searching, theme }: NodesLayerInput) {
  const under = useRef<Kept | null>(null);
  useEffect(() => {
    let keep = () => {};
    let stop = nextFrame(() => {
      const el = canvas.current;
      const ctx = el?.getContext("2d");
      if (!el || !ctx) return;
      const scene: Scene = {
        width,
        height,
        ratio,
        view,
        lit,
        litStyle: lit.length > 0 ? edgeStyle(lit[0]!, focus, searching) : plainEdgeStyle(false, false),
        positions,
        nodes: looks,
        palette: paletteOf(el),
      };
      const emphasis = lit.length === 0 && looks.some((l) => l.opacity !== 1);
      const underKey = [looksBase, width, ratio, view, theme];
      const held = under.current;
      const fresh = isFresh(held, underKey);
      if (emphasis && fresh) paintSceneOver(ctx, scene, held.canvas);
      else paintScene(ctx, scene);
      if (!fresh && looks.length > 0) keep = keepPicture(under, underKey, el, (c) => paintScene(c, fadedScene(scene, DIMMED)), emphasis ? 0 : FADED_AHEAD_MS);
      const labels = labelPainter(ctx, scene);
      const more = () => {
        if (!labels(performance.now() + LABEL_BUDGET_MS, () => performance.now())) stop = nextFrame(more);
      };
      more();
    });
    return () => {
      stop();
      keep();
    };
  }, [canvas, joined, width, height, ratio, view, lit, focus, searching, positions, looks, looksBase, theme]);
}
