// The layer of lines beneath the nodes, painted from the next frame on however many changes
// came before it, over as many frames as it takes. The lines as a search shows them are kept
// as a picture too, made ahead like the faded nodes, so the first keystroke copies them rather
// than drawing every line again.
import { useEffect, useRef, type RefObject } from "react";
import { plainEdgeStyle, type ViewTransform } from "../../model/memory/memory-graph";
import { paintFrom } from "./frames";
import { FADED_AHEAD_MS, isFresh, keepPicture, type Kept } from "./kept-picture";
import { inLayerFrame } from "./layer-frame";
import { linesPainter, paintCopy, type Lines } from "./paint";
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

export function useLinesLayer({
  canvas,
  joined,
  width,
  height,
  ratio,
  view,
  placement,
  edges,
  hasFocus,
  searching,
  theme,
}: LinesLayerInput) {
  const searchLines = useRef<Kept | null>(null);
  useEffect(
    () =>
      inLayerFrame(canvas, { width, height, ratio, view }, (el, ctx, frame, at) => {
        const lines: Lines = { placement, edges };
        const key = [edges, placement, width, ratio, view, theme];
        const held = searchLines.current;
        const fresh = isFresh(held, key);
        const started: (() => void)[] = [];
        if (searching && !hasFocus && fresh) paintCopy(ctx, frame, held.canvas);
        else started.push(paintFrom(at, linesPainter(ctx, frame, lines, plainEdgeStyle(hasFocus, searching))));
        if (!fresh && edges.length > 0) {
          started.push(
            keepPicture(
              searchLines,
              key,
              el,
              (c) => linesPainter(c, frame, lines, plainEdgeStyle(false, true)),
              searching ? 0 : FADED_AHEAD_MS,
            ),
          );
        }
        return started;
      }),
    [canvas, joined, width, height, ratio, view, placement, edges, hasFocus, searching, theme],
  );
}
