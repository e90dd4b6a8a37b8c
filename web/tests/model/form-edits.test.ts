import { describe, expect, it } from "vitest";
import { changedFields, withChanges, withEdits } from "../../src/model/core/form-edits";

describe("what an edit form saves", () => {
  it("names only the fields that differ from the form as it opened", () => {
    expect(changedFields({ name: "Acme", role: "CTO", hub: false }, { name: "Acme", role: "Advisor", hub: false })).toEqual({
      role: "Advisor",
    });
    expect(changedFields({ a: [1, 2], b: { x: 1 } }, { a: [1, 2], b: { x: 1 } })).toEqual({});
  });

  it.each([
    [
      "a flipped map entry over another writer's",
      { x: true, y: true },
      { x: false, y: true },
      { x: true, y: false, z: true },
      { x: false, y: false, z: true },
    ],
    ["nothing changed: the newest value itself", { x: true }, { x: true }, { x: false }, { x: false }],
    ["an entry the user removed", { x: true, y: true }, { x: true }, { x: true, y: true, z: 1 }, { x: true, z: 1 }],
    ["a list, taken whole", ["a"], ["a", "b"], ["a", "c"], ["a", "b"]],
    ["a text, taken whole", "old", "new", "elsewhere", "new"],
    ["a map over a newest value that is no map", { x: true }, { x: false }, undefined, { x: false }],
    [
      "nested maps, followed key by key",
      { s: { a: 1, b: 1 } },
      { s: { a: 2, b: 1 } },
      { s: { a: 1, b: 3 }, t: 1 },
      { s: { a: 2, b: 3 }, t: 1 },
    ],
  ])("lays the user's change over the newest value: %s", (_what, start, edited, newest, want) => {
    expect(withEdits(newest as unknown, start, edited as unknown)).toEqual(want);
  });

  it("lays changed setting entries over the newest stored value", () => {
    expect(withChanges({ workStart: "09:00", skip: ["x"] }, { workStart: "08:00" })).toEqual({ workStart: "08:00", skip: ["x"] });
    expect(withChanges(null, { model: "m" })).toEqual({ model: "m" });
  });
});
