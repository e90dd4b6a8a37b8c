// The flat-array forces must be d3-force's simulation exactly: the same positions, bit for
// bit, after every tick, for a first layout, a relayout from remembered positions, and points
// that start on top of each other (d3's random jiggle and its chains of coincident points).
import { describe, expect, it } from "vitest";
import type { MemoryEdge, MemoryKind, MemoryNode } from "../../src/model/memory/memory-graph";
import { layoutJob, type Point } from "../../src/model/memory/memory-layout";
import { manyBodyShares, runForces, runForcesShared, startForces, type ManyBodyHelper } from "../../src/model/memory/memory-forces";
import { d3MemorySimulation, type D3Node } from "../fixtures/d3-memory-layout";

function crowd(total: number): { nodes: MemoryNode[]; edges: MemoryEdge[] } {
  const kinds: MemoryKind[] = ["project", "series", "note", "person", "decision", "commitment"];
  const nodes: MemoryNode[] = Array.from({ length: 4 }, (_, i) => ({
    id: `co:${i}`,
    kind: "company" as const,
    label: `${i}`,
    co: `${i}`,
    weight: 3,
  }));
  const edges: MemoryEdge[] = [];
  for (let i = 4; i < total; i += 1) {
    nodes.push({ id: `n${i}`, kind: kinds[i % kinds.length]!, label: `${i}`, co: `${i % 4}`, weight: 1 + (i % 5) });
    edges.push({ from: `n${i}`, to: i % 3 === 0 || i < 8 ? `co:${i % 4}` : `n${Math.floor(i / 2)}`, verb: "for" });
  }
  return { nodes, edges };
}

/** The layout's forces as d3-force builds them, from the same start. */
function d3Layout(nodes: MemoryNode[], edges: MemoryEdge[], start: ReadonlyMap<string, Point>, alpha: number) {
  const laid: D3Node[] = nodes.map((node) => ({ node, ...start.get(node.id) }));
  const byId = new Map(laid.map((n) => [n.node.id, n]));
  const simulation = d3MemorySimulation(
    laid,
    edges.map((e) => ({ source: byId.get(e.from)!, target: byId.get(e.to)! })),
    alpha,
  );
  return { laid, tick: () => simulation.tick() };
}

const cases: [string, number, number, (i: number) => Point | undefined][] = [
  ["a first layout", 400, 300, () => undefined],
  ["a relayout with most nodes remembered", 400, 80, (i) => (i % 4 ? { x: ((i * 37) % 400) - 200, y: ((i * 53) % 300) - 150 } : undefined)],
  ["nodes that start on the same few points", 120, 40, (i) => ({ x: i % 3, y: 0 })],
];

function startAt(nodes: MemoryNode[], at: (i: number) => Point | undefined) {
  const start = new Map<string, Point>();
  nodes.forEach((n, i) => {
    const p = at(i);
    if (p) start.set(n.id, p);
  });
  return start;
}

describe("the layout's forces", () => {
  it.each(cases)("give d3-force's positions after every tick: %s", (_, total, ticks, at) => {
    const { nodes, edges } = crowd(total);
    const start = startAt(nodes, at);
    const job = layoutJob(nodes, edges, start);
    const ours = startForces(job.input);
    const theirs = d3Layout(nodes, edges, start, job.input.alpha);
    for (let t = 0; t < ticks; t += 1) {
      ours.tick();
      theirs.tick();
      const apart = theirs.laid.findIndex((n, i) => n.x !== ours.x[i] || n.y !== ours.y[i]);
      expect(apart, `tick ${t}`).toBe(-1);
    }
  });
});

/** Helpers that work their shares out as a worker would: on copies, answering later. */
function helpers(count: number, lostAt: (helper: number, call: number) => boolean = () => false) {
  const left: number[] = [];
  const made: ManyBodyHelper[] = Array.from({ length: count }, (_, h) => {
    let share: ReturnType<typeof manyBodyShares> | undefined;
    let calls = 0;
    return async (job) => {
      const sent = structuredClone(job);
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (lostAt(h, calls++)) return null;
      share ??= manyBodyShares(charges);
      const done = share(sent);
      left.push(...done.left);
      return done;
    };
  });
  let charges: Float64Array = new Float64Array(0);
  return { made, left, charge: (c: Float64Array) => (charges = c) };
}

describe("the layout's forces shared out between threads", () => {
  it.each(cases)("give the one thread's positions: %s", async (_, total, ticks, at) => {
    const { nodes, edges } = crowd(total);
    const job = layoutJob(nodes, edges, startAt(nodes, at));
    const alone = runForces(job.input, ticks);
    for (const count of [1, 3]) {
      const shared = helpers(count);
      shared.charge(job.input.charge);
      const both = await runForcesShared(job.input, ticks, shared.made);
      expect(Array.from(both.x)).toEqual(Array.from(alone.x));
      expect(Array.from(both.y)).toEqual(Array.from(alone.y));
    }
  });

  it("leave nodes that draw on the random source to this thread, and take over a lost helper's share", async () => {
    const { nodes, edges } = crowd(120);
    const job = layoutJob(
      nodes,
      edges,
      startAt(nodes, (i) => ({ x: i % 3, y: 0 })),
    );
    const alone = runForces(job.input, 40);
    const shared = helpers(2, (h, call) => h === 1 && call % 3 === 1);
    shared.charge(job.input.charge);
    const both = await runForcesShared(job.input, 40, shared.made);
    expect(shared.left.length).toBeGreaterThan(0);
    expect(Array.from(both.x)).toEqual(Array.from(alone.x));
    expect(Array.from(both.y)).toEqual(Array.from(alone.y));
  });
});
