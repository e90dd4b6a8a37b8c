import { describe, expect, it } from "vitest";
import { toastPlace, type Box } from "../../src/model/shell/toast-place";

const box = (top: number, bottom: number, left = 300, right = 900): Box => ({ top, bottom, left, right });
// A 700 px window: the toast's slot at the foot (above the dock) and the one under the top bar.
const BOTTOM = box(560, 600, 400, 800);
const TOP = box(76, 116, 400, 800);

describe("toastPlace", () => {
  it.each([
    ["nothing in use", null, "bottom"],
    ["a form higher up", box(120, 400), "bottom"],
    ["a form whose note lies under the toast", box(380, 590), "top"],
    ["a field beside the toast, not under it", box(560, 600, 820, 1000), "bottom"],
    ["a form taller than the window, covered either way as much", box(0, 700), "bottom"],
    ["a form under both slots, less of it at the top", box(100, 700, 700, 900), "top"],
  ])("%s: %s", (_what, inUse, place) => {
    expect(toastPlace(inUse, BOTTOM, TOP)).toBe(place);
  });
});
