import { describe, expect, it } from "vitest";
import { applyThemeMode } from "../../src/theme/mode";

describe("applyThemeMode outside a page", () => {
  it("does nothing, not even remember the mode", () => {
    const written: string[] = [];
    applyThemeMode("dark", { storage: { getItem: () => null, setItem: (k, v) => void written.push(`${k}=${v}`) } });
    expect(written).toEqual([]);
  });
});
