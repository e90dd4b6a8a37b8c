import { describe, expect, it } from "vitest";
import { openingUiState } from "../../src/app/ui-state";

describe("the first screen", () => {
  it.each([
    [null, "setup"],
    [{}, "setup"],
    [{ companies: [] }, "setup"],
    [{ companies: [{ id: "acme" }] }, "flow"],
  ])("of %j is %s", (workspace, view) => {
    expect(openingUiState(workspace).view).toBe(view);
  });
});
