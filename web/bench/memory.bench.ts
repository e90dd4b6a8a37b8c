// The memory graph of the large workspace, and its force layout over 2,000 nodes: a first
// layout (300 ticks) against a relayout with remembered positions (80 ticks); and one tick
// over the large workspace's graph (about 15,000 nodes), d3-force's objects against the
// flat arrays the layout runs on.
import { stubActions } from "./stub-actions";
import { bench, describe } from "vitest";
import { memoryGraph, type MemoryEdge, type MemoryNode } from "../src/model/memory/memory-graph";
import { startForces } from "../src/model/memory/memory-forces";
import { layoutJob } from "../src/model/memory/memory-layout";
import { buildViewModel, createModelMemo, type ModelActions } from "../src/model/shell/view-model";
import { d3MemorySimulation, type D3Node } from "../tests/fixtures/d3-memory-layout";
import { forcedNodes, layOutWhole } from "../tests/fixtures/memory-layout";
import { bigWorkspace } from "./big-workspace";

const workspace = JSON.parse(JSON.stringify(bigWorkspace({ zone: "Europe/Berlin" })));

// Ten companies, each with projects, notes, people and commitments hanging off them.
function crowd(total: number): { nodes: MemoryNode[]; edges: MemoryEdge[] } {
  const kinds = ["project", "series", "note", "person", "decision", "commitment"] as const;
  const nodes: MemoryNode[] = Array.from({ length: 10 }, (_, i) => ({ id: `co:${i}`, kind: "company", label: `Co ${i}`, co: `${i}`, weight: 3 }));
  const edges: MemoryEdge[] = [];
  for (let i = nodes.length; i < total; i += 1) {
    const kind = kinds[i % kinds.length]!;
    nodes.push({ id: `n${i}`, kind, label: `${kind} ${i}`, co: `${i % 10}`, weight: 1 });
    edges.push({ from: `n${i}`, to: i % 3 === 0 || i < 70 ? `co:${i % 10}` : `n${i - 60}`, verb: "for" });
  }
  return { nodes, edges };
}

const graph = crowd(2000);
const first = layOutWhole(graph.nodes, graph.edges, new Map());
const remembered = new Map(first.nodes.map((n) => [n.node.id, { x: n.x, y: n.y }]));
const built = memoryGraph(workspace);
console.log(`memory graph of the large workspace: ${built.nodes.length} nodes, ${built.edges.length} links`);

describe("memory graph", () => {
  bench("memoryGraph over 20,000 documents", () => {
    memoryGraph(workspace);
  });
});

// Both from the same positions, some way into a first layout, over the nodes the forces move.
const bigJob = layoutJob(built.nodes, built.edges, new Map());
const forced = forcedNodes(bigJob, built.nodes);
const flat = startForces(bigJob.input);
for (let t = 0; t < 5; t += 1) flat.tick();
const d3Nodes: D3Node[] = forced.map((node, i) => ({ node, x: flat.x[i]!, y: flat.y[i]! }));
const d3Links = Array.from(bigJob.input.source, (s, i) => ({ source: d3Nodes[s]!, target: d3Nodes[bigJob.input.target[i]!]! }));
const d3Simulation = d3MemorySimulation(d3Nodes, d3Links, 0.9);

describe(`one layout tick over the ${forced.length} of the large workspace's ${built.nodes.length} nodes that the forces move`, () => {
  bench("d3-force's simulation (baseline)", () => {
    d3Simulation.tick();
  }, { iterations: 5 });
  bench("the flat arrays", () => {
    flat.tick();
  }, { iterations: 5 });
});

describe("memory layout, 2,000 nodes", () => {
  bench("first layout (baseline)", () => {
    layOutWhole(graph.nodes, graph.edges, new Map());
  }, { iterations: 3 });
  bench("relayout with remembered positions", () => {
    layOutWhole(graph.nodes, graph.edges, remembered);
  }, { iterations: 3 });
});

// The screen models as the page builds them: from nothing, and redrawn over the same workspace.
const nowMs = Date.parse("2026-09-16T09:00:00Z");
const actions: ModelActions = stubActions();
for (const view of ["memory", "notes", "companies", "project"]) {
  describe(`buildViewModel for ${view}`, () => {
    bench("nothing remembered (baseline)", () => {
      buildViewModel(workspace, { view, weekOffset: 0, vw: 1440 }, actions, { nowMs, systemZone: "UTC" });
    });
    const memo = createModelMemo();
    let tick = 0;
    bench("redrawn with the memo", () => {
      tick += 1;
      buildViewModel(workspace, { view, weekOffset: 0, vw: 1440, cmdQuery: `q${tick % 7}` }, actions, { nowMs: nowMs + tick * 1000, systemZone: "UTC", memo });
    });
  });
}
