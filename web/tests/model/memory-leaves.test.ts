// A large graph's leaves sit on a flower round their node, and the forces run over the rest:
// which nodes are leaves, where they sit, and that a graph of tens of thousands of nodes asks
// the forces for about the work of a small one.
import { describe, expect, it } from "vitest";
import { nodeRadius, type MemoryEdge, type MemoryNode } from "../../src/model/memory/memory-graph";
import { flowersOf } from "../../src/model/memory/memory-leaves";
import { fewerTicks, jobPositions, layoutJob, TICKED_CORE } from "../../src/model/memory/memory-layout";
import { layOutWhole } from "../fixtures/memory-layout";
import { meetingsGraph } from "../../bench/meetings-graph";

describe("the leaves of a graph", () => {
  // 0 is a hub of 1, 2 and 3; 3 leads on to 4; 5 and 6 are linked only to each other; 7 stands alone.
  const source = Int32Array.from([1, 2, 0, 3, 5]);
  const target = Int32Array.from([0, 0, 3, 4, 6]);
  const distance = Float64Array.from([64, 120, 64, 64, 64]);
  const radius = Float64Array.from([32, 17, 17, 21, 17, 17, 17, 19]);
  const f = flowersOf(8, source, target, distance, radius);

  it.each([
    ["a node with one link to a hub", 1, 0],
    ["another on the same hub", 2, 0],
    ["the end of a chain", 4, 3],
    ["the later of two linked only to each other", 6, 5],
  ])("folds %s into its node", (_, leaf, into) => {
    const l = Array.from(f.leaf).indexOf(leaf);
    expect(l).toBeGreaterThanOrEqual(0);
    expect(f.core[f.parent[l]!]).toBe(into);
  });

  it("keeps hubs, chains' inner nodes, the earlier of a pair and lone nodes in the core", () => {
    expect(Array.from(f.core)).toEqual([0, 3, 5, 7]);
    expect(Array.from(f.coreAt)).toEqual([0, -1, -1, 1, -1, 2, -1, 3]);
  });

  it("puts a node's first leaf at its link's rest distance, the next further out, and grows the node's room to hold them", () => {
    const at = (leaf: number) => Array.from(f.leaf).indexOf(leaf);
    const d = (l: number) => Math.hypot(f.dx[l]!, f.dy[l]!);
    expect(d(at(1))).toBeCloseTo(Math.sqrt(64 * 64 + (4 * 34 * 34) / 2 / Math.PI), 9);
    expect(d(at(2))).toBeGreaterThan(120);
    expect(f.reach[0]).toBeCloseTo(d(at(2)) + 17, 9);
    // A node without leaves keeps its own radius.
    expect(f.reach[3]).toBe(19);
  });
});

describe("a large graph's layout", () => {
  const graph = meetingsGraph(20_200, 10);
  const job = layoutJob(graph.nodes, graph.edges, new Map());

  it("runs the forces over its core alone, with no more work than a core of the size that takes every tick", () => {
    expect(graph.nodes.length).toBe(20_210);
    expect(job.input.x.length).toBe(10);
    expect(job.ticks * job.input.x.length).toBeLessThanOrEqual(300 * TICKED_CORE);
  });

  it("keeps the leaves of a flower as far apart as the collide force would", () => {
    const { x, y } = jobPositions(
      job,
      Float64Array.from(job.input.x, () => 0),
      Float64Array.from(job.input.y, () => 0),
    );
    // The first company's meetings, all round the same point.
    const mine = graph.nodes.flatMap((n, i) => (n.kind === "series" && n.co === "co-0" ? [i] : []));
    expect(mine.length).toBe(2020);
    const r = graph.nodes.map(nodeRadius);
    const cell = new Map<string, number[]>();
    for (const i of mine) {
      const key = `${Math.floor(x[i]! / 60)},${Math.floor(y[i]! / 60)}`;
      cell.set(key, [...(cell.get(key) ?? []), i]);
    }
    let closest = Infinity;
    for (const i of mine) {
      const cx = Math.floor(x[i]! / 60);
      const cy = Math.floor(y[i]! / 60);
      for (let a = -1; a <= 1; a++)
        for (let b = -1; b <= 1; b++)
          for (const j of cell.get(`${cx + a},${cy + b}`) ?? [])
            if (j !== i) closest = Math.min(closest, Math.hypot(x[i]! - x[j]!, y[i]! - y[j]!) - r[i]! - r[j]!);
    }
    // As far apart as the collide force keeps any two nodes: 12 px of room round each.
    expect(closest).toBeGreaterThanOrEqual(24);
  });

  it("keeps every flower as it was when one more meeting comes", () => {
    const first = layOutWhole(graph.nodes, graph.edges, new Map());
    const remembered = new Map(first.nodes.map((n) => [n.node.id, { x: n.x, y: n.y }]));
    const more: MemoryNode = { id: "se:co-3:one-more", kind: "series", label: "One more", co: "co-3", weight: 1 };
    const edge: MemoryEdge = { from: more.id, to: "co:co-3", verb: "held at" };
    const again = layOutWhole([...graph.nodes, more], [...graph.edges, edge], remembered);
    const offset = (laid: typeof first, i: number): [number, number] => {
      const home = laid.nodes.find((n) => n.node.id === `co:${laid.nodes[i]!.node.co}`)!;
      return [laid.nodes[i]!.x - home.x, laid.nodes[i]!.y - home.y];
    };
    for (let i = 10; i < graph.nodes.length; i += 97) {
      const [ax, ay] = offset(first, i);
      const [bx, by] = offset(again, i);
      expect(bx).toBeCloseTo(ax, 6);
      expect(by).toBeCloseTo(ay, 6);
    }
  });
});

describe("the ticks of a large core", () => {
  const endAlpha = (p: { ticks: number; alpha: number; alphaDecay: number }) => p.alpha * Math.pow(1 - p.alphaDecay, p.ticks);
  it.each([
    [300, 1, 2000, 300],
    [300, 1, 8000, 75],
    [80, 0.4, 8000, 20],
    [80, 0.1, 1_000_000, 1],
  ])("%i ticks from alpha %d on %i nodes become %i, ending at the same alpha", (ticks, alpha, n, fewer) => {
    const plan = fewerTicks({ ticks, alpha }, n);
    expect(plan.ticks).toBe(fewer);
    expect(plan.alpha).toBe(alpha);
    expect(endAlpha(plan)).toBeCloseTo(endAlpha(fewerTicks({ ticks, alpha }, 1)), 9);
  });
});
