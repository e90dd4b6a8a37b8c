// Labels of the memory graph: placed to the right of their node at the page's small text size,
// never over one another; the selection first, then what stands out, then larger nodes.
import { describe, expect, it } from "vitest";
import { LABEL_PX, placeLabels, type LabelAsk } from "../../src/model/memory-labels";

// Every character 6 px wide: "Tolvane" takes 42 px.
const width = (text: string) => text.length * 6;
const ask = (text: string, x: number, y: number, r = 5, more: Partial<LabelAsk> = {}): LabelAsk => ({ text, x, y, r, first: false, opacity: 1, ...more });
const shown = (asks: LabelAsk[]) => placeLabels(asks, width).map((p) => asks[p.ask]!.text).sort();

describe("placing the memory graph's labels", () => {
  it.each<[string, LabelAsk[], string[]]>([
    ["two apart both show", [ask("Tolvane", 0, 0, 20), ask("Hiring", 0, 40, 12)], ["Hiring", "Tolvane"]],
    ["of two on one line, the larger node's shows", [ask("Send the deck", 0, 0, 5), ask("Hiring", 10, 4, 12)], ["Hiring"]],
    ["the selection's shows over a larger node's", [ask("Hiring", 10, 4, 12), ask("Send the deck", 0, 0, 5, { first: true })], ["Send the deck"]],
    ["what stands out shows over what is faded", [ask("Tolvane", 0, 0, 20, { opacity: 0.18 }), ask("Send", 30, 2, 5)], ["Send"]],
    ["of equals, the first asked shows", [ask("Mara Velt", 0, 0), ask("Oren Pask", 20, 5)], ["Mara Velt"]],
    ["labels just clear of each other both show", [ask("Mara", 0, 0), ask("Oren", 0, LABEL_PX + 4)], ["Mara", "Oren"]],
    ["a label overlapping by a pixel is left out", [ask("Mara", 0, 0), ask("Oren", 0, LABEL_PX + 3)], ["Mara"]],
    ["nothing asked, nothing placed", [], []],
  ])("%s", (_, asks, expected) => {
    expect(shown(asks)).toEqual(expected);
  });

  it("keeps at most one of a crowd on one spot, and of a row only those with room", () => {
    const crowd = Array.from({ length: 500 }, (_, i) => ask(`Meeting ${i}`, (i % 5) * 0.1, 0));
    expect(placeLabels(crowd, width)).toHaveLength(1);
    // "Meeting 0" is 54 px wide plus its room: of nodes 20 px apart, every third fits.
    const row = Array.from({ length: 12 }, (_, i) => ask(`Meeting ${i % 10}`, i * 20, 0));
    expect(placeLabels(row, width).map((p) => p.ask)).toEqual([0, 3, 6, 9]);
  });

  it("sets each label's text beside its node at the screen's scale, whatever the node's size", () => {
    const [one] = placeLabels([ask("Tolvane", 100, 50, 40)], width);
    expect(one).toEqual({ ask: 0, x: 144, y: 50 + LABEL_PX / 3 });
    expect(LABEL_PX).toBeGreaterThanOrEqual(12);
  });
});
