import { describe, expect, it } from "vitest";
import { openingUiState } from "../../src/app/ui-state";
import type { UiPatch } from "../../src/app/actions";
import type { ModelActions } from "../../src/model/shell/view-model";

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

describe("the UI state's keys", () => {
  // The checks are the type checker's (tsc runs over the tests): a key the state does not declare
  // is refused in the app's patches, in the models' writes and in reads alike.
  it("are declared, so a mistyped one does not compile", () => {
    const ui = openingUiState(null);
    const patches: UiPatch[] = [{ notesFilter: "all" }, (current) => ({ memoryHidden: [...(current.memoryHidden ?? [])] })];
    const writes: Parameters<ModelActions["setUi"]>[0][] = [{ rmTask: null, rmArt: null }, { showSkipped: true }];
    // @ts-expect-error a key UiState does not declare
    patches.push({ notesFiltr: "all" });
    // @ts-expect-error a key UiState does not declare
    writes.push({ rmTsk: null });
    // @ts-expect-error a key UiState does not declare
    expect(ui.planLangOpn).toBeUndefined();
    expect([patches.length, writes.length]).toEqual([3, 3]);
  });
});
