// The faces asked for at start are the ones the entry declares, every one of them, and a face
// that fails to load leaves the others loading and the fallback standing.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { loadFaces } from "../../src/app/fonts";

const FAMILIES: Record<string, string> = { "dm-sans": "'DM Sans'", manrope: "Manrope" };

describe("loading the fonts at start", () => {
  it("asks for every face the entry declares and resolves though one fails", async () => {
    const entry = readFileSync(new URL("../../src/main.tsx", import.meta.url), "utf8");
    const declared = [...entry.matchAll(/@fontsource\/([a-z-]+)\/(\d+)\.css/g)].map(
      ([, family, weight]) => `${weight} 16px ${FAMILIES[family!]}`,
    );
    expect(declared.length).toBeGreaterThan(4);
    const asked: string[] = [];
    const fonts = {
      load: (face: string) => {
        asked.push(face);
        return face.startsWith("800") ? Promise.reject(new Error("not found")) : Promise.resolve([]);
      },
    } as unknown as FontFaceSet;
    await expect(loadFaces(fonts)).resolves.toBeUndefined();
    expect(asked.sort()).toEqual(declared.sort());
  });
});
