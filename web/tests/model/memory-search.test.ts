// The memory search runs along the shown nodes' texts joined: it finds what a look at each
// node's own text finds, however the index was made, and nothing that runs across two nodes.
import { describe, expect, it } from "vitest";
import { normalizeName } from "../../src/model/memory/memory-graph";
import { findMatches, searchIndexBuild } from "../../src/model/memory/memory-search";

const texts = [
  "weekly sync 4 people",
  "ана петрова",
  "jose perez",
  "",
  "cut-over plan",
  "a\u0000b marks",
  "plan b",
  "plan",
  ...Array.from({ length: 600 }, (_, i) => `item ${i}`),
];

const ids = (i: number) => `n${i}`;
const places = () => new Map(texts.map((_, i) => [ids(i), i]));
/** The places whose own text holds the query: what the search must find. */
const naive = (q: string) => texts.flatMap((t, i) => (t.includes(q) ? [i] : []));

describe("the memory search", () => {
  const whole = searchIndexBuild(texts.length, (i) => texts[i]!).index();

  it.each([
    ["a letter in many", "a"],
    ["the start of the texts", "weekly"],
    ["the end of the texts", "599"],
    ["a whole text", "plan"],
    ["another script", "петр"],
    ["runs across two texts", "people ана"],
    ["the end of one and the start of the next", "planplan"],
    ["a query with the separator in it", "a\u0000b"],
    ["nothing", "zzz"],
    ["items by their number", "item 1"],
  ])("finds each node once for %s", (_, query) => {
    const q = normalizeName(query);
    const found = findMatches(whole, q, ids, places);
    const expected = naive(q);
    expect([...found]).toEqual(expected.map(ids));
    expect(found.size).toBe(expected.length);
    texts.forEach((_, i) => expect(found.at(i)).toBe(expected.includes(i)));
    expect(found.has("n2")).toBe(expected.includes(2));
    expect(found.has("nobody")).toBe(false);
  });

  it("is the same index built in slices as in one go", () => {
    let clock = 0;
    let slices = 0;
    const build = searchIndexBuild(texts.length, (i) => texts[i]!);
    // Every look at the clock moves it on a millisecond: one run of texts a slice.
    while (!build.step(1, () => clock++)) slices += 1;
    expect(slices).toBeGreaterThan(1);
    const sliced = build.index();
    expect([sliced.text, Array.from(sliced.starts)]).toEqual([whole.text, Array.from(whole.starts)]);
  });
});
