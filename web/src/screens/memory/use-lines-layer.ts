// The layer of lines beneath the nodes, painted once in the next frame however many changes
// came before it. The lines as a search shows them are kept as a picture too, made ahead like
// the faded nodes, so the first keystroke copies them rather than drawing every line again.
import { useEffect, useRef, type RefObject } from "react";
import { plainEdgeStyle, type MemoryEdge, type ViewTransform } from "../../model/memory-graph";
import { nextFrame } from "./frames";
import { FADED_AHEAD_MS, isFresh, keepPicture, type Kept } from "./kept-picture";
import type { Positions } from "./layout-runner";
import { paintCopy, paintLines, paletteOf } from "./paint";

export interface LinesLayerInput {
  canvas: RefObject<HTMLCanvasElement | null>;
  joined: boolean;
  width: number;
  height: number;
  ratio: number;
  view: ViewTransform;
  edges: readonly MemoryEdge[];
  positions: Positions;
  hasFocus: boolean;
  searching: boolean;
  theme: number;
}

export function useLinesLayer({ canvas, joined, width, height, ratio, view, edges, positions, hasFocus, searching, theme }: LinesLayerInput) {
  const searchLines = useRef<Kept | null>(null);
  useEffect(() => {
    let keep = () => {};
    const stop = nextFrame(() => {
      const el = canvas.current;
      const ctx = el?.getContext("2d");
      if (!el || !ctx) return;
      const frame = { width, height, ratio, view, palette: paletteOf(el) };
      const key = [edges, positions, width, ratio, view, theme];
      const held = searchLines.current;
      const fresh = isFresh(held, key);
      if (searching && !hasFocus && fresh) paintCopy(ctx, frame, held.canvas);
      else paintLines(ctx, frame, edges, positions, plainEdgeStyle(hasFocus, searching));
      if (!fresh && edges.length > 0) {
        keep = keepPicture(searchLines, key, el, (c) => paintLines(c, frame, edges, positions, plainEdgeStyle(false, true)), searching ? 0 : FADED_AHEAD_MS);
      }
    });
    return () => {
      stop();
      keep();
    };
  }, [canvas, joined, width, height, ratio, view, edges, hasFocus, searching, positions, theme]);
}
