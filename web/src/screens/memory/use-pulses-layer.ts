// The pulsing discs of new items, on a canvas of their own: a frame of them is a few discs,
// not the picture. Painted with the other layers in the frame after a change, then at the
// pulse's own pace for a few beats; after that the picture stands still and nothing more is
// scheduled.
import { useEffect, useRef, type RefObject } from "react";
import type { ViewTransform } from "../../model/memory/memory-graph";
import { frameAfter, nextFrame } from "./frames";
import { PULSE_FRAME_MS, PULSE_RUN_MS, paintPulses, paletteOf, type NodeLook, type Palette } from "./paint";

export interface PulsesLayerInput {
  canvas: RefObject<HTMLCanvasElement | null>;
  joined: boolean;
  width: number;
  height: number;
  ratio: number;
  view: ViewTransform;
  pulsing: readonly NodeLook[];
  theme: number;
}

export function usePulsesLayer({ canvas, joined, width, height, ratio, view, pulsing, theme }: PulsesLayerInput) {
  const pulsed = useRef(false);
  const made = useRef(false);
  useEffect(() => {
    if (pulsing.length === 0 && !pulsed.current) {
      // Its buffer made in the frame after it joins, not in the frame the first pulse falls in.
      if (!joined || made.current) return;
      return nextFrame(() => {
        const el = canvas.current;
        el?.getContext("2d")?.clearRect(0, 0, el.width, el.height);
        made.current = el !== null;
      });
    }
    let stop = () => {};
    let palette: Palette | null = null;
    let began: number | null = null;
    const beat = () => {
      const el = canvas.current;
      const ctx = el?.getContext("2d");
      if (!el || !ctx) return;
      palette ??= paletteOf(el);
      const now = performance.now();
      began ??= now;
      const beating = Math.min(now - began, PULSE_RUN_MS);
      paintPulses(ctx, { width, height, ratio, view, palette }, pulsing, beating);
      pulsed.current = pulsing.length > 0;
      if (pulsed.current && beating < PULSE_RUN_MS) stop = frameAfter(PULSE_FRAME_MS, beat);
    };
    stop = nextFrame(beat);
    return () => stop();
  }, [canvas, joined, pulsing, width, height, ratio, view, theme]);
}
