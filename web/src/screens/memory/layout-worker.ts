// Lays the memory graph out away from the page, so drawing and typing never wait on it. The
// page sends the graph with its ids as text; resolving them to indices happens here too. A
// large graph's many-body force, most of a tick, is shared out with helper workers.
import { runForces, runForcesShared, shareTransfer, type ManyBodyHelper, type ShareDone } from "../../model/memory/memory-forces";
import { edgeEnds, jobFromWire, jobPositions, type JobWire } from "../../model/memory/memory-layout";

/** Below this many nodes a tick is too short to be worth sharing out. */
const SHARED_FROM = 3000;
// Collide stays in this worker, so past a few helpers a tick gets no shorter (seven were
// measured no faster than three), and every helper builds its own tree each tick.
const MOST_HELPERS = 3;

interface Helper {
  ask: ManyBodyHelper;
  close(): void;
}

/** A helper worker; one that fails to load or breaks leaves its shares to this worker. */
function helper(charge: Float64Array): Helper | null {
  let worker: Worker;
  try {
    worker = new Worker(new URL("./many-body-worker.ts", import.meta.url), { type: "module" });
  } catch {
    return null;
  }
  let lost = false;
  let waiting: ((done: ShareDone | null) => void) | undefined;
  const answer = (data: ShareDone | null) => {
    const resolve = waiting;
    waiting = undefined;
    resolve?.(data);
  };
  worker.onmessage = (event) => answer(event.data);
  worker.onerror = (event) => {
    event.preventDefault();
    lost = true;
    worker.terminate();
    answer(null);
  };
  worker.postMessage({ charge });
  return {
    ask: (job) =>
      lost
        ? Promise.resolve(null)
        : new Promise((resolve) => {
            waiting = resolve;
            worker.postMessage(job, { transfer: shareTransfer(job) });
          }),
    close: () => worker.terminate(),
  };
}

function helpers(input: { charge: Float64Array }): Helper[] {
  const n = input.charge.length;
  if (n < SHARED_FROM || typeof Worker === "undefined") return [];
  const cores = (typeof navigator === "undefined" ? 1 : navigator.hardwareConcurrency) || 1;
  const made: Helper[] = [];
  // This worker and its helpers leave a core to the page, which draws while they work.
  for (let k = 0; k < Math.min(cores - 2, MOST_HELPERS); k += 1) {
    const one = helper(input.charge);
    if (one) made.push(one);
  }
  return made;
}

/**
 * The answer: the positions, the radii the page sent, and each edge's ends by place, which
 * the page would otherwise have to look up.
 */
export interface LayoutAnswer {
  x: Float64Array;
  y: Float64Array;
  r: Float64Array;
  from: Int32Array;
  to: Int32Array;
}

self.onmessage = (event: MessageEvent<JobWire>) => {
  const wire = event.data;
  const job = jobFromWire(wire);
  const { input, ticks } = job;
  const reply = (forcesX: Float64Array, forcesY: Float64Array) => {
    const { x, y } = jobPositions(job, forcesX, forcesY);
    const { from, to } = edgeEnds(job);
    const answer: LayoutAnswer = { x, y, r: wire.r, from, to };
    self.postMessage(answer, { transfer: [x.buffer, y.buffer, wire.r.buffer, from.buffer, to.buffer] });
  };
  const shared = helpers(input);
  if (shared.length === 0) {
    const { x, y } = runForces(input, ticks);
    reply(x, y);
    return;
  }
  void runForcesShared(
    input,
    ticks,
    shared.map((h) => h.ask),
  ).then(({ x, y }) => {
    for (const h of shared) h.close();
    reply(x, y);
  });
};
