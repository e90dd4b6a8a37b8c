// recall looks for a word only where it stands in a line; that must find exactly the words the
// full cut of the line gives, in every script, with accents, marks and characters beyond 16 bits.
import { test } from "node:test";
import assert from "node:assert/strict";
import { foldText, holdsWord, searchWords, words } from "../src/records.mjs";

const LINES = [
  "The budget review moved; budgets are due.",
  "Réunion budgétaire à Paris",
  "naïve café déjà-vu",
  "ИИ и бюджет проекта",
  "来週の予算会議で価格資料を確認します",
  "会議で予算",
  "予算案は会議の後",
  "예산 회의는 다음 주입니다",
  "การประชุมงบประมาณพรุ่งนี้",
  "budget予算mixed",
  "𝒜lpha 𝒜 beta 😀budget",
  "x₂ CO₂ budget2026 2026",
  "İstanbul STRASSE straße",
  "",
];

test("a word stands in a line exactly when the full cut of the line gives it", () => {
  const candidates = new Set(LINES.flatMap((l) => [...words(l), ...searchWords(l)]));
  for (const extra of ["budget", "予算", "会議", "reunion", "bud", "get", "算会", "예산", "𝒜lpha", "2026", "co"]) candidates.add(extra);
  for (const line of LINES) {
    const cut = new Set(words(line));
    for (const w of candidates) assert.equal(holdsWord(foldText(line), w), cut.has(w), `${JSON.stringify(w)} in ${JSON.stringify(line)}`);
  }
});
