// Where the drawing puts the visible nodes: a layout of the same nodes serves as it is; one of
// other nodes, still showing while the new layout runs, places those it holds and no line to
// one it does not.
import { describe, expect, it } from "vitest";
import type { MemoryEdge, MemoryNode } from "../../src/model/memory/memory-graph";
import { layoutKey } from "../../src/model/memory/memory-layout";
import { corners, placementOf } from "../../src/screens/memory/placement";
import { laidAt } from "../fixtures/memory-layout";

const node = (id: string): MemoryNode => ({ id, kind: "person", label: id, co: null, weight: 1 });
const nodes = ["a", "b", "c", "d"].map(node);
const edges: MemoryEdge[] = [
  { from: "a", to: "b", verb: "for" },
  { from: "b", to: "c", verb: "for" },
  { from: "c", to: "d", verb: "for" },
];
const at = new Map(nodes.map((n, i) => [n.id, { x: i * 10, y: -i, r: 2 + i }]));
const laid = laidAt({ nodes, edges }, at);

describe("the placement of the visible graph", () => {
  it("is the layout's own for the nodes it laid out, or for the same ids built again", () => {
    const same = placementOf(laid, laid.key, nodes, edges);
    expect(same.x).toBe(laid.x);
    expect([Array.from(same.from), Array.from(same.to), same.placed]).toEqual([[0, 1, 2], [1, 2, 3], 4]);
    // A graph built again from a workspace that kept these ids, with one edge moved.
    const again = nodes.map((n) => ({ ...n }));
    const moved = [edges[0]!, edges[1]!, { from: "a", to: "d", verb: "for" }];
    const rebuilt = placementOf(laid, layoutKey(again, moved), again, moved);
    expect(rebuilt.x).toBe(laid.x);
    expect([Array.from(rebuilt.from), Array.from(rebuilt.to)]).toEqual([
      [0, 1, 0],
      [1, 2, 3],
    ]);
  });

  it("places, from a layout of other nodes, those it holds and leaves the rest and their lines out", () => {
    // A kind came back into view while the new layout runs: "e" has no position yet.
    const shown = [node("e"), nodes[3]!, nodes[1]!, nodes[2]!];
    const lines: MemoryEdge[] = [edges[1]!, edges[2]!, { from: "e", to: "b", verb: "for" }];
    const p = placementOf(laid, layoutKey(shown, lines), shown, lines);
    expect([Array.from(p.x), Array.from(p.y), Array.from(p.r), p.placed]).toEqual([
      [NaN, 30, 10, 20],
      [NaN, -3, -1, -2],
      [NaN, 5, 3, 4],
      3,
    ]);
    expect([Array.from(p.from), Array.from(p.to)]).toEqual([
      [2, 3, -1],
      [3, 1, -1],
    ]);
    // The view fits what is placed, discs and all.
    expect(corners(p)).toEqual([
      { x: 7, y: -8 },
      { x: 35, y: 2 },
    ]);
    expect(corners(placementOf(null, "", shown, lines))).toEqual([]);
  });
});
