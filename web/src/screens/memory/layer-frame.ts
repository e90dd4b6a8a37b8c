// What every layer does to paint: in the next frame, its canvas and context and the frame it
// paints in, handed to its own painting, which says how to call off what it started.
import type { RefObject } from "react";
import type { ViewTransform } from "../../model/memory/memory-graph";
import { nextFrame } from "./frames";
import { paletteOf, type Frame } from "./paint";

type Paint = (el: HTMLCanvasElement, ctx: CanvasRenderingContext2D, frame: Frame, at: number) => (() => void)[];

/** Paints the layer from the next frame on; says how to call it all off. */
export function inLayerFrame(
  canvas: RefObject<HTMLCanvasElement | null>,
  size: { width: number; height: number; ratio: number; view: ViewTransform },
  paint: Paint,
): () => void {
  let started: (() => void)[] = [];
  const stop = nextFrame((at) => {
    const el = canvas.current;
    const ctx = el?.getContext("2d");
    if (!el || !ctx) return;
    started = paint(el, ctx, { ...size, palette: paletteOf(el) }, at);
  });
  return () => {
    stop();
    for (const off of started) off();
  };
}
