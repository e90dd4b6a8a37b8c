// Runs a memory layout in a worker, or where the page has none, in slices between frames.
// A run outlives the screen: a return to it while the layout is still under way waits for
// the same run instead of starting again.
import { nodeRadius, type MemoryEdge, type MemoryNode } from "../../model/memory-graph";
import { jobWire, startMemoryLayout, wireTransfer, type Point } from "../../model/memory-layout";
import type { LaidPositions, MemoryLayoutMemo } from "../../model/memory-screen";

export type Positions = Map<string, Point & { r: number }>;
export type Laid = LaidPositions;

const SLICE_MS = 8;

type Done = (x: Float64Array, y: Float64Array, by: "worker" | "page") => void;

function sliced(nodes: readonly MemoryNode[], edges: readonly MemoryEdge[], remembered: ReadonlyMap<string, Point>, done: Done) {
  const run = startMemoryLayout(nodes, edges, remembered);
  let timer: ReturnType<typeof setTimeout> | undefined;
  const slice = () => {
    if (!run.step(SLICE_MS, () => performance.now())) {
      timer = setTimeout(slice, 0);
      return;
    }
    const laid = run.result().nodes;
    done(Float64Array.from(laid, (n) => n.x), Float64Array.from(laid, (n) => n.y), "page");
  };
  timer = setTimeout(slice, 0);
  return () => clearTimeout(timer);
}

function inWorker(nodes: readonly MemoryNode[], edges: readonly MemoryEdge[], remembered: ReadonlyMap<string, Point>, done: Done) {
  let worker: Worker;
  try {
    worker = new Worker(new URL("./layout-worker.ts", import.meta.url), { type: "module" });
  } catch {
    return null;
  }
  let stop = () => worker.terminate();
  const wire = jobWire(nodes, edges, remembered);
  worker.onmessage = (event: MessageEvent<{ x: Float64Array; y: Float64Array }>) => {
    worker.terminate();
    done(event.data.x, event.data.y, "worker");
  };
  // A worker that cannot load leaves the layout to the page.
  worker.onerror = (event) => {
    event.preventDefault();
    worker.terminate();
    stop = sliced(nodes, edges, remembered, done);
  };
  worker.postMessage(wire, wireTransfer(wire));
  return () => stop();
}

/** Every position the finished layout gave goes into what later layouts start from. */
function remember(store: MemoryLayoutMemo) {
  const laid = store.laid;
  if (!laid || store.remembers === laid) return;
  for (const [id, p] of laid.positions) store.remembered.set(id, { x: p.x, y: p.y });
  store.remembers = laid;
}

/** The finished layout of `key` once it is there; a run for another key is dropped. */
export function layoutFor(store: MemoryLayoutMemo, key: string, nodes: readonly MemoryNode[], edges: readonly MemoryEdge[]): Promise<Laid> {
  // Nothing to lay out, as on a first visit while the graph is still being built: no run, and
  // no worker started only to be stopped once the graph is there.
  if (nodes.length === 0) return Promise.resolve({ key, positions: new Map() });
  if (store.pending?.key === key) return store.pending.result;
  store.pending?.cancel();
  let cancel = () => {};
  const result = new Promise<Laid>((resolve) => {
    // The positions of a large graph are read out over a few tasks.
    const done: Done = (x, y, by) => {
      const positions: Positions = new Map();
      let i = 0;
      const fill = () => {
        const until = performance.now() + SLICE_MS;
        while (i < nodes.length) {
          const n = nodes[i]!;
          positions.set(n.id, { x: x[i]!, y: y[i]!, r: nodeRadius(n) });
          i += 1;
          if (i % 512 === 0 && performance.now() >= until) break;
        }
        if (i < nodes.length) {
          const timer = setTimeout(fill, 0);
          cancel = () => clearTimeout(timer);
          return;
        }
        const laid = { key, positions, by };
        store.laid = laid;
        if (store.pending?.key === key) store.pending = undefined;
        resolve(laid);
      };
      fill();
    };
    // The positions carried over and the job are made in tasks of their own, apart from the
    // drawing that asked for the layout.
    let timer = setTimeout(() => {
      remember(store);
      timer = setTimeout(() => {
        const run = typeof Worker === "undefined" ? null : inWorker(nodes, edges, store.remembered, done);
        cancel = run ?? sliced(nodes, edges, store.remembered, done);
      }, 0);
    }, 0);
    cancel = () => clearTimeout(timer);
  });
  store.pending = { key, result, cancel: () => cancel() };
  return result;
}
