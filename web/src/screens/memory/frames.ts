// When the drawing's work runs: in the next frame, in a task after it, or in a frame some time
// on; and how a painting too large for one frame is shared out over several. Each says how to
// call it off.

/** The share of a frame the drawing's painting takes, from the frame's start, all layers together. */
export const FRAME_BUDGET_MS = 8;

/** A layer that starts late in a frame still paints this long in it. */
const LEAST_MS = 3;

/** What is left, after the frame that began `at`, of its share: at least `least`. */
export const shareLeft = (at: number, least: number) => Math.max(least, at + FRAME_BUDGET_MS - clock());

/** The share of a task of its own a painting made ahead takes. */
export const TASK_BUDGET_MS = 6;

const clock = () => performance.now();

/** Runs `run` in the next frame (a short timer where the page has no frames) with the frame's start. */
export function nextFrame(run: (at: number) => void): () => void {
  if (typeof requestAnimationFrame === "function") {
    const id = requestAnimationFrame(run);
    return () => cancelAnimationFrame(id);
  }
  const id = setTimeout(() => run(clock()), 16);
  return () => clearTimeout(id);
}

/** Runs `run` in a task of its own after the next frame, with the frame's start. */
export function afterFrame(run: (at: number) => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const stop = nextFrame((at) => (timer = setTimeout(() => run(at), 0)));
  return () => {
    stop();
    clearTimeout(timer);
  };
}

/** A task after a frame whose painting took its whole share still does this much. */
export const LEAST_TASK_MS = 2;

/**
 * Goes on with `step` in a task after each frame, with what is left of that frame's share (at
 * least `least` ms), until it says it is done, then runs `then`. Tasks queued back to back hold
 * the engine's own frame back until the queue is empty, so every slice waits for a frame.
 */
export function afterFrames(step: (budgetMs: number) => boolean, then: () => void, least = LEAST_TASK_MS): () => void {
  let stop = () => {};
  const slice = (at: number) => {
    if (step(shareLeft(at, least))) then();
    else stop = afterFrame(slice);
  };
  stop = afterFrame(slice);
  return () => stop();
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

/** A painting that goes on until the clock passes `until`, at least a step, and says whether it is done. */
export type Paint = (until: number, clock: () => number) => boolean;

/** Goes on with `paint` in the frame that began `at`, and in the frames after it until it is done. */
export function paintFrom(at: number, paint: Paint): () => void {
  let stop = () => {};
  const frame = (start: number) => {
    if (!paint(Math.max(start + FRAME_BUDGET_MS, clock() + LEAST_MS), clock)) stop = nextFrame(frame);
  };
  frame(at);
  return () => stop();
}

/** Goes on with `paint` in this task and then in tasks of their own until it is done, then runs `then`. */
export function paintInTasks(paint: Paint, then: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const task = () => {
    if (paint(clock() + TASK_BUDGET_MS, clock)) then();
    else timer = setTimeout(task, 0);
  };
  task();
  return () => clearTimeout(timer);
}
