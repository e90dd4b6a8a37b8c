// When the drawing's work runs: in the next frame, in a task after it, or in a frame some time on.
// Each says how to call it off.

/** Runs `run` in the next frame (a short timer where the page has no frames). */
export function nextFrame(run: () => void): () => void {
  if (typeof requestAnimationFrame === "function") {
    const id = requestAnimationFrame(run);
    return () => cancelAnimationFrame(id);
  }
  const id = setTimeout(run, 16);
  return () => clearTimeout(id);
}

/** Runs `run` in a task of its own after the next frame. */
export function afterFrame(run: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const stop = nextFrame(() => (timer = setTimeout(run, 0)));
  return () => {
    stop();
    clearTimeout(timer);
  };
}

/** Runs `run` in the first frame at least `ms` from now. */
export function frameAfter(ms: number, run: () => void): () => void {
  let stop = () => {};
  const id = setTimeout(() => (stop = nextFrame(run)), ms);
  return () => {
    clearTimeout(id);
    stop();
  };
}
