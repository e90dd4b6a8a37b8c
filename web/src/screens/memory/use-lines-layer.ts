// The layer of lines beneath the nodes, painted from the next frame on however many changes
// came before it, over as many frames as it takes. The lines as a search shows them are kept
// as a picture too, made ahead like the faded nodes, so the first keystroke copies them rather
// than drawing every line again.
import { useEffect, useRef, type RefObject } from "react";
import { plainEdgeStyle, type ViewTransform } from "../../model/memory-graph";
import { nextFrame, paintFrom } from "./frames";
import { FADED_AHEAD_MS, isFresh, keepPicture, type Kept } from "./kept-picture";
import { linesPainter, paintCopy, paletteOf, type Lines } from "./paint";
import type { Placement } from "./placement";

export interface LinesLayerInput {
  canvas: RefObject<HTMLCanvasElement | null>;
  joined: boolean;
  width: number;
  height: number;
  ratio: number;
  view: ViewTransform;
  placement: Placement;
  /** The places of the edges in view. */
  edges: Int32Array;
  hasFocus: boolean;
  searching: boolean;
  theme: number;
}

export function useLinesLayer({ canvas, joined, width, height, ratio, view, placement, edges, hasFocus, searching, theme }: LinesLayerInput) {
  const searchLines = useRef<Kept | null>(null);
  useEffect(() => {
    let keep = () => {};
    let stop = () => {};
    const start = nextFrame((at) => {
      const el = canvas.current;
      const ctx = el?.getContext("2d");
      if (!el || !ctx) return;
      const frame = { width, height, ratio, view, palette: paletteOf(el) };
      const lines: Lines = { placement, edges };
      const key = [edges, placement, width, ratio, view, theme];
      const held = searchLines.current;
      const fresh = isFresh(held, key);
      if (searching && !hasFocus && fresh) paintCopy(ctx, frame, held.canvas);
      else stop = paintFrom(at, linesPainter(ctx, frame, lines, plainEdgeStyle(hasFocus, searching)));
      if (!fresh && edges.length > 0) {
        keep = keepPicture(searchLines, key, el, (c) => linesPainter(c, frame, lines, plainEdgeStyle(false, true)), searching ? 0 : FADED_AHEAD_MS);
      }
    });
    return () => {
      start();
      stop();
      keep();
    };
  }, [canvas, joined, width, height, ratio, view, placement, edges, hasFocus, searching, theme]);
}
