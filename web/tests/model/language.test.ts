import { describe, expect, it } from "vitest";
import { detectContextLanguage, detectLanguage, languageName } from "../../src/model/plans/language";

describe("detectLanguage", () => {
  it.each([
    ["no text", "", null],
    ["four Spanish words", "la reunión de equipo", null],
    ["a Spanish sentence", "la reunión de la semana es para el equipo", "es"],
    ["an English sentence", "The plan is to ship the release on Friday and to review it with the team", "en"],
    ["5 Spanish against 3 English markers", "el la los las de the and of", null],
    ["English below five markers", "ship the thing with care please now", null],
    ["accented words count whole", "según el plan más tarde con el equipo de ventas", "es"],
    [
      "code full of English keywords leaves Spanish prose Spanish",
      "El equipo revisa la migración de la base de datos.\n```\nfor the in of to and is\nreturn this and that\n```\nLuego `the and of the` se despliega en producción con el plan.",
      "es",
    ],
  ])("%s", (_label, text, expected) => {
    expect(detectLanguage(text)).toBe(expected);
  });

  it("reads a program's documents together", () => {
    expect(detectContextLanguage([{ text: "la reunión de" }, { text: "la semana es para el equipo" }, {}])).toBe("es");
  });

  it.each([
    ["es", "es", "español"],
    ["en", "es", "inglés"],
    ["es", "en", "Spanish"],
    [null, "en", "English"],
  ])("languageName(%s, %s)", (code, ui, name) => {
    expect(languageName(code, ui)).toBe(name);
  });
});
