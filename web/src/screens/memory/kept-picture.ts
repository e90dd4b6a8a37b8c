// A picture painted ahead on a canvas of its own, apart from any frame, so a later frame
// copies it rather than painting it again.
import { paintInTasks, type Paint } from "./frames";

/** How long the picture stands still before what a search paints from is made. */
export const FADED_AHEAD_MS = 200;

export const sameKey = (a: readonly unknown[], b: readonly unknown[]) => a.length === b.length && a.every((x, i) => x === b[i]);

/** A picture kept on a canvas of its own, and what it was painted from. */
export interface Kept {
  key: readonly unknown[];
  canvas: HTMLCanvasElement;
}

/** Whether `held` holds the picture of `key`. */
export const isFresh = (held: Kept | null, key: readonly unknown[]): held is Kept => held !== null && sameKey(held.key, key);

/**
 * Paints a picture kept under `key` on a canvas of its own the size of `like`, in tasks of
 * their own from `ms` on, apart from any frame; says how to call it off. Until it is whole it
 * is kept under no key, so no frame copies half of it.
 */
export function keepPicture(
  held: { current: Kept | null },
  key: readonly unknown[],
  like: HTMLCanvasElement,
  painter: (ctx: CanvasRenderingContext2D) => Paint,
  ms: number,
): () => void {
  let stop = () => {};
  const draw = () => {
    const canvas = held.current?.canvas;
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx) return;
    held.current = { key: [], canvas };
    stop = paintInTasks(painter(ctx), () => (held.current = { key, canvas }));
  };
  let made = setTimeout(() => {
    const canvas = held.current?.canvas ?? document.createElement("canvas");
    if (canvas.width === like.width && canvas.height === like.height && held.current) return draw();
    // A new canvas's first clear is costly for its size: a task of its own.
    Object.assign(canvas, { width: like.width, height: like.height });
    canvas.getContext("2d")?.clearRect(0, 0, canvas.width, canvas.height);
    held.current = { key: [], canvas };
    made = setTimeout(draw, 0);
  }, ms);
  return () => {
    clearTimeout(made);
    stop();
  };
}
