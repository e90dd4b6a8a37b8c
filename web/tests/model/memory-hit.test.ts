// Which node a pointer on the canvas takes.
import { describe, expect, it } from "vitest";
import { hitIndex, hitTest, toGraph, type HitPoint } from "../../src/model/memory/memory-hit";

const points = new Map<string, HitPoint>([
  ["a", { x: 0, y: 0, r: 10 }],
  ["b", { x: 15, y: 0, r: 10 }],
  // Across cell borders and on the negative side of the plane.
  ["edge", { x: 31.5, y: 95.5, r: 5 }],
  ["neg", { x: -40, y: -70, r: 20 }],
  ["far", { x: 5000, y: -5000, r: 5 }],
]);
const index = hitIndex(points);

describe("the canvas hit test", () => {
  it.each([
    ["the centre of a disc", 0, 0, 0, "a"],
    ["inside a disc", -9, 0, 0, "a"],
    ["where two discs overlap, the nearer centre", 8, 0, 0, "b"],
    ["just past the rim, within the slop", 0, 12, 3, "a"],
    ["past the rim and the slop", 0, 14, 3, null],
    ["a disc whose centre is in the next cell", 34, 97, 0, "edge"],
    ["a disc on the negative side", -40, -52, 0, "neg"],
    ["far out on the plane", 5003, -5002, 0, "far"],
    ["the background", 200, 200, 3, null],
  ])("%s", (_, x, y, slop, want) => {
    expect(hitTest(index, x, y, slop)).toBe(want);
  });

  it("maps a point of the drawing back onto the graph's plane", () => {
    const view = { x: 450, y: 280, k: 2 };
    expect(toGraph(view, 450, 280)).toEqual({ x: 0, y: 0 });
    expect(toGraph(view, 470, 240)).toEqual({ x: 10, y: -20 });
  });
});
