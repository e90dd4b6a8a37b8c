// Runs a memory layout in a worker, or where the page has none, in slices between frames.
// What the page does for it runs a slice after each frame, never in tasks back to back, which
// would hold the page's frames back. A run outlives the screen: a return to it while the
// layout is still under way waits for the same run instead of starting again.
import type { MemoryEdge, MemoryNode } from "../../model/memory/memory-graph";
import { edgeEnds, jobWireBuild, startMemoryLayout, wireTransfer, type JobWire, type Point } from "../../model/memory/memory-layout";
import type { LaidPositions, MemoryLayoutMemo } from "../../model/memory/memory-screen";
import { afterFrame, afterFrames } from "./frames";
import type { LayoutAnswer } from "./layout-worker";

export type Laid = LaidPositions;

/** The most a slice of the page's share of a layout takes. */
const SLICE_MS = 6;

type Done = (answer: LayoutAnswer, by: "worker" | "page") => void;

/** Runs `step` a slice after each frame until it says it is done; says how to call it off. */
const inSlices = (step: (budgetMs: number) => boolean, then: () => void) => afterFrames((ms) => step(Math.min(ms, SLICE_MS)), then);

const clock = () => performance.now();

function sliced(nodes: readonly MemoryNode[], edges: readonly MemoryEdge[], remembered: ReadonlyMap<string, Point>, done: Done) {
  const run = startMemoryLayout(nodes, edges, remembered);
  return inSlices(
    (ms) => run.step(ms, clock),
    () => {
      const laid = run.result().nodes;
      done(
        {
          x: Float64Array.from(laid, (n) => n.x),
          y: Float64Array.from(laid, (n) => n.y),
          r: Float64Array.from(laid, (n) => n.r),
          ...edgeEnds(run.job),
        },
        "page",
      );
    },
  );
}

function inWorker(wire: JobWire, fallBack: () => () => void, done: Done): (() => void) | null {
  let worker: Worker;
  try {
    worker = new Worker(new URL("./layout-worker.ts", import.meta.url), { type: "module" });
  } catch {
    return null;
  }
  let stop = () => worker.terminate();
  // Taking the answer in costs the page a long task of its own on a large graph, and so does
  // drawing it: the drawing starts after the next frame, so the two never fall in one frame.
  worker.onmessage = (event: MessageEvent<LayoutAnswer>) => {
    worker.terminate();
    const answer = event.data;
    stop = afterFrame(() => done(answer, "worker"));
  };
  // A worker that cannot load leaves the layout to the page.
  worker.onerror = (event) => {
    event.preventDefault();
    worker.terminate();
    stop = fallBack();
  };
  worker.postMessage(wire, wireTransfer(wire));
  return () => stop();
}

/** Every position the finished layout gave goes into what later layouts start from, a slice at a time. */
function remember(store: MemoryLayoutMemo): (budgetMs: number) => boolean {
  const laid = store.laid;
  let i = 0;
  return (budgetMs) => {
    if (!laid || store.remembers === laid) return true;
    const until = clock() + budgetMs;
    while (i < laid.nodes.length) {
      const end = Math.min(laid.nodes.length, i + 512);
      for (; i < end; i++) store.remembered.set(laid.nodes[i]!.id, { x: laid.x[i]!, y: laid.y[i]! });
      if (clock() >= until) return false;
    }
    store.remembers = laid;
    return true;
  };
}

/** The finished layout of `key` once it is there; a run for another key is dropped. */
export function layoutFor(store: MemoryLayoutMemo, key: string, nodes: readonly MemoryNode[], edges: readonly MemoryEdge[]): Promise<Laid> {
  // Nothing to lay out, as on a first visit while the graph is still being built: no run, and
  // no worker started only to be stopped once the graph is there.
  if (nodes.length === 0) {
    const none = new Float64Array(0);
    return Promise.resolve(
      laidOf(key, nodes, edges, {
        x: none,
        y: none,
        r: none,
        from: new Int32Array(edges.length).fill(-1),
        to: new Int32Array(edges.length).fill(-1),
      }),
    );
  }
  if (store.pending?.key === key) return store.pending.result;
  store.pending?.cancel();
  let cancel = () => {};
  const result = new Promise<Laid>((resolve) => {
    const done: Done = (answer, by) => {
      const laid = laidOf(key, nodes, edges, answer, by);
      store.laid = laid;
      if (store.pending?.key === key) store.pending = undefined;
      resolve(laid);
    };
    // The positions carried over and the job are made in slices of their own, apart from the
    // drawing that asked for the layout.
    const carried = remember(store);
    cancel = inSlices(carried, () => {
      if (typeof Worker === "undefined") {
        cancel = sliced(nodes, edges, store.remembered, done);
        return;
      }
      const build = jobWireBuild(nodes, edges, store.remembered);
      // The worker starts in a slice of its own after the last of the wire form's.
      let wired = false;
      const wire = (ms: number) => {
        if (wired) return true;
        wired = build.step(ms, clock);
        return false;
      };
      cancel = inSlices(wire, () => {
        const fallBack = () => sliced(nodes, edges, store.remembered, done);
        cancel = inWorker(build.wire(), fallBack, done) ?? fallBack();
      });
    });
  });
  store.pending = { key, result, cancel: () => cancel() };
  return result;
}

/** A finished layout of these nodes and edges from what the run gave. */
export function laidOf(
  key: string,
  nodes: readonly MemoryNode[],
  edges: readonly MemoryEdge[],
  answer: LayoutAnswer,
  by?: Laid["by"],
): Laid {
  return { key, nodes, edges, ...answer, ...(by ? { by } : {}) };
}
