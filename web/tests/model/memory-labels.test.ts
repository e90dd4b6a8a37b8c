// Labels of the memory graph: placed beside their node at the page's small text size, never
// over one another; the selection first, then what stands out, then larger nodes.
import { describe, expect, it } from "vitest";
import { LABEL_PX, placeLabels, type LabelAsk } from "../../src/model/memory/memory-labels";

// Every character 6 px wide: "Tolvane" takes 42 px.
const width = (text: string) => text.length * 6;
const ask = (text: string, x: number, y: number, r = 5, more: Partial<LabelAsk> = {}): LabelAsk => ({
  text,
  x,
  y,
  r,
  first: false,
  opacity: 1,
  ...more,
});
const shown = (asks: LabelAsk[]) =>
  placeLabels(asks, width)
    .map((p) => asks[p.ask]!.text)
    .sort();
// Five on one spot: one label fits on each of its four sides, and one is left out.
const spot = (more: Partial<LabelAsk>[]) => more.map((m, i) => ask(`Node ${i}`, 0, 0, 5, m));

describe("placing the memory graph's labels", () => {
  it.each<[string, LabelAsk[], string[]]>([
    ["two apart both show", [ask("Tolvane", 0, 0, 20), ask("Hiring", 0, 40, 12)], ["Hiring", "Tolvane"]],
    [
      "of five on one spot, the smallest node's is left out",
      spot([{ r: 9 }, { r: 7 }, { r: 3 }, { r: 12 }, { r: 20 }]),
      ["Node 0", "Node 1", "Node 3", "Node 4"],
    ],
    [
      "the selection's shows over larger nodes'",
      spot([{ r: 9 }, { r: 7 }, { r: 3, first: true }, { r: 12 }, { r: 20 }]),
      ["Node 0", "Node 2", "Node 3", "Node 4"],
    ],
    [
      "what stands out shows over what is faded",
      spot([{ r: 20, opacity: 0.18 }, {}, {}, {}, {}]),
      ["Node 1", "Node 2", "Node 3", "Node 4"],
    ],
    ["of equals, the first asked show", spot([{}, {}, {}, {}, {}]), ["Node 0", "Node 1", "Node 2", "Node 3"]],
    ["nothing asked, nothing placed", [], []],
  ])("%s", (_, asks, expected) => {
    expect(shown(asks)).toEqual(expected);
  });

  it("puts a label to the right of its node, else to its left, below it and above it", () => {
    const asks = spot([{ r: 10 }, {}, {}, {}]);
    const w = width("Node 0");
    expect(placeLabels(asks, width).map(({ x, y }) => [x, y])).toEqual([
      [14, LABEL_PX / 3],
      [-9 - w, LABEL_PX / 3],
      // Clear of the labels beside the node: a label's height and its room on both.
      [-w / 2, LABEL_PX + 4 + LABEL_PX / 3],
      [-w / 2, -LABEL_PX - 4 + LABEL_PX / 3],
    ]);
  });

  it("never lets two labels overlap, however crowded the nodes", () => {
    const asks = Array.from({ length: 600 }, (_, i) => ask(`Meeting ${i}`, (i * 37) % 300, (i * 53) % 200, 3 + (i % 9)));
    const placed = placeLabels(asks, width);
    expect(placed.length).toBeGreaterThan(20);
    expect(placed.length).toBeLessThan(300);
    const boxes = placed.map((p) => [
      p.x,
      p.y - LABEL_PX / 3 - LABEL_PX / 2,
      p.x + width(asks[p.ask]!.text),
      p.y - LABEL_PX / 3 + LABEL_PX / 2,
    ]);
    boxes.forEach((a, i) =>
      boxes.slice(i + 1).forEach((b) => expect(a[0]! < b[2]! && b[0]! < a[2]! && a[1]! < b[3]! && b[1]! < a[3]!).toBe(false)),
    );
  });

  it("draws at the page's small text size at least", () => {
    expect(LABEL_PX).toBeGreaterThanOrEqual(12);
  });
});
