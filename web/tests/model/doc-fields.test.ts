// A decorated record reads exactly as the document merged under its own fields.
import { describe, expect, it } from "vitest";
import { withDocFields } from "../../src/model/core/doc-fields";

describe("a record over its document", () => {
  const inherited = Object.assign(Object.create({ fromProto: 1 }), { own: 2 });
  it.each<[string, Record<string, unknown>, object]>([
    ["no shared names", { label: "x", n: 1 }, { id: "a", sort: 3, extra: { deep: true } }],
    [
      "its own fields win, whatever the document holds",
      { id: "own", text: "", color: "#fff" },
      { id: "doc", text: 7, color: null, co: "acme" },
    ],
    ["fields left undefined are carried as they are", { hasDue: false }, { due: undefined, hasDue: true }],
    ["an own field may be undefined and still wins", { block: undefined }, { block: "Thu focus" }],
    ["only the document's own fields", { a: 1 }, inherited],
    ["a field named like a prototype's", { a: 1 }, JSON.parse('{"__proto__": {"x": 1}, "toString": "t", "constructor": 2}')],
    ["an empty document", { a: 1 }, {}],
  ])("%s", (_name, own, doc) => {
    const expected = Object.assign({}, doc, own);
    const got = withDocFields({ ...own }, doc);
    expect(got).toStrictEqual(expected);
    expect(Object.keys(got).sort()).toEqual(Object.keys(expected).sort());
  });
});
