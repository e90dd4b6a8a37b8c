// The first layout of the window benchmark's 20,210-node memory graph in workers, as the page
// runs it: the layout worker with its helpers, against one worker thread alone and against a
// few ticks of d3-force itself. Every run must end at the same positions.
import { startForces } from "../../src/model/memory/memory-forces";
import { jobWire, layoutJob, wireTransfer } from "../../src/model/memory/memory-layout";
import { d3MemorySimulation, type D3Node } from "../../tests/fixtures/d3-memory-layout";
import { forcedNodes } from "../../tests/fixtures/memory-layout";
import { meetingsGraph } from "../meetings-graph";

const D3_TICKS = 5;
const graph = meetingsGraph();

function lay(worker: Worker): Promise<{ ms: number; x: Float64Array; y: Float64Array }> {
  const wire = jobWire(graph.nodes, graph.edges, new Map());
  return new Promise((resolve) => {
    const began = performance.now();
    worker.onmessage = (event: MessageEvent<{ x: Float64Array; y: Float64Array }>) => {
      worker.terminate();
      resolve({ ms: performance.now() - began, ...event.data });
    };
    worker.postMessage(wire, wireTransfer(wire));
  });
}

const layoutWorker = () => new Worker(new URL("../../src/screens/memory/layout-worker.ts", import.meta.url), { type: "module" });
const oneThread = () => new Worker(new URL("./one-thread-worker.ts", import.meta.url), { type: "module" });

function d3PerTick(): number {
  const job = layoutJob(graph.nodes, graph.edges, new Map());
  const start = startForces(job.input);
  const laid: D3Node[] = forcedNodes(job, graph.nodes).map((node, i) => ({ node, x: start.x[i]!, y: start.y[i]! }));
  const simulation = d3MemorySimulation(laid, Array.from(job.input.source, (s, i) => ({ source: laid[s]!, target: laid[job.input.target[i]!]! })), job.input.alpha);
  const began = performance.now();
  for (let t = 0; t < D3_TICKS; t += 1) simulation.tick();
  return (performance.now() - began) / D3_TICKS;
}

async function measure() {
  const ticks = layoutJob(graph.nodes, graph.edges, new Map()).ticks;
  const runs: { shared: number; alone: number }[] = [];
  let same = true;
  for (let k = 0; k < 3; k += 1) {
    const shared = await lay(layoutWorker());
    const alone = await lay(oneThread());
    same &&= shared.x.every((v, i) => v === alone.x[i]) && shared.y.every((v, i) => v === alone.y[i]);
    runs.push({ shared: shared.ms, alone: alone.ms });
  }
  return { nodes: graph.nodes.length, edges: graph.edges.length, ticks, cores: navigator.hardwareConcurrency, runs, same, d3Tick: d3PerTick() };
}

(window as unknown as { __layout: Promise<unknown> }).__layout = measure();
