// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { applyThemeMode, readStoredMode } from "../../src/theme/mode";

function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  return { getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v), items };
}

const throwing = {
  getItem: () => {
    throw new Error("storage is off");
  },
  setItem: () => {
    throw new Error("storage is off");
  },
};

describe("applyThemeMode", () => {
  it.each([
    ["light", "light"],
    ["dark", "dark"],
    ["god", "dark"],
  ])("%s sets the %s scheme on the root and remembers the mode", (mode, scheme) => {
    const storage = memoryStorage();
    applyThemeMode(mode, { storage });
    expect(document.documentElement.dataset.theme).toBe(scheme);
    expect(document.documentElement.style.colorScheme).toBe(scheme);
    expect(storage.items.get("zdx-mode")).toBe(mode);
    expect(readStoredMode({ storage })).toBe(mode);
  });

  it("still applies the mode when storage fails, and reads light then", () => {
    applyThemeMode("dark", { storage: throwing });
    expect(document.documentElement.dataset.theme).toBe("dark");
    expect(readStoredMode({ storage: throwing })).toBe("light");
    expect(readStoredMode({ storage: memoryStorage() })).toBe("light");
  });

  it("works on the document it is given", () => {
    const other = document.implementation.createHTMLDocument("x");
    applyThemeMode("god", { document: other, storage: memoryStorage() });
    expect(other.documentElement.dataset.theme).toBe("dark");
  });
});
