// The layer of nodes with their marks and labels, over the lines, painted from the next frame
// on over as many frames as it takes. The emphasis is worked out in that frame too, not while
// the page takes the keystroke. While a search fades nodes, a picture of them all faded is kept
// and only those that stand out are painted over it: it depends on neither the search nor the
// focus, so it is made ahead, and the first keystroke of a search paints only what matches.
import { useEffect, useRef, type RefObject } from "react";
import { DIMMED, type MemoryNode, type ViewTransform } from "../../model/memory/memory-graph";
import { paintFrom } from "./frames";
import { FADED_AHEAD_MS, isFresh, keepPicture, type Kept } from "./kept-picture";
import { emphasised, type Emphasis } from "./looks";
import { inLayerFrame } from "./layer-frame";
import { fadedScene, scenePainter, scenePainterOver, type NodeLook, type Scene } from "./paint";
import type { Placement } from "./placement";

export interface NodesLayerInput {
  canvas: RefObject<HTMLCanvasElement | null>;
  joined: boolean;
  width: number;
  height: number;
  ratio: number;
  view: ViewTransform;
  nodes: readonly MemoryNode[];
  placement: Placement;
  inView: Int32Array;
  /** The nodes in view with nothing emphasised: while they stand, the faded picture holds. */
  plain: readonly NodeLook[];
  emphasis: Emphasis;
  /** The places of the lines to the focus, drawn again, lit, over the plain ones. */
  lit: Int32Array;
  litStyle: { width: number; opacity: number };
  theme: number;
}

export function useNodesLayer({
  canvas,
  joined,
  width,
  height,
  ratio,
  view,
  nodes,
  placement,
  inView,
  plain,
  emphasis,
  lit,
  litStyle,
  theme,
}: NodesLayerInput) {
  const under = useRef<Kept | null>(null);
  useEffect(
    () =>
      inLayerFrame(canvas, { width, height, ratio, view }, (el, ctx, frame, at) => {
        const underKey = [plain, width, ratio, view, theme];
        const held = under.current;
        const fresh = isFresh(held, underKey);
        let shown = emphasised(plain, nodes, inView, emphasis, lit.length > 0);
        const { overFaded } = shown;
        // Over the faded picture when it is there; else every disc, faded ones too.
        if (overFaded && !fresh) shown = emphasised(plain, nodes, inView, emphasis, true);
        const scene: Scene = { ...frame, lit: { placement, edges: lit }, litStyle, nodes: shown.discs, labels: shown.labels };
        const started = [paintFrom(at, overFaded && fresh ? scenePainterOver(ctx, scene, held.canvas) : scenePainter(ctx, scene))];
        if (!fresh && plain.length > 0) {
          const faded = fadedScene({ ...scene, nodes: plain }, DIMMED);
          started.push(keepPicture(under, underKey, el, (c) => scenePainter(c, faded), overFaded ? 0 : FADED_AHEAD_MS));
        }
        return started;
      }),
    [canvas, joined, width, height, ratio, view, nodes, placement, inView, plain, emphasis, lit, litStyle, theme],
  );
}
