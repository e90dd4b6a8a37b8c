// Whether a program's texts read as Spanish or English: the front end's rule
// (counts of common short words), so both sides name the same language.
const SPANISH = new Set([
  "el",
  "la",
  "los",
  "las",
  "de",
  "del",
  "que",
  "para",
  "con",
  "una",
  "un",
  "por",
  "se",
  "es",
  "en",
  "y",
  "como",
  "más",
  "mas",
  "este",
  "esta",
  "sus",
  "al",
  "lo",
  "pero",
  "cuando",
  "debe",
  "según",
  "segun",
]);
const ENGLISH = new Set([
  "the",
  "and",
  "of",
  "to",
  "for",
  "with",
  "that",
  "this",
  "is",
  "are",
  "be",
  "on",
  "in",
  "it",
  "as",
  "we",
  "from",
  "by",
  "or",
  "an",
  "has",
  "will",
  "should",
  "when",
  "each",
]);

export function detectLanguage(text) {
  if (!text) return null;
  const prose = text
    .replace(/```[\s\S]*?```/g, " ")
    .replace(/`[^`]*`/g, " ")
    .toLowerCase();
  const found = prose.match(/[a-záéíóúñü]+/g) ?? [];
  if (found.length < 5) return null;
  let es = 0;
  let en = 0;
  for (const w of found) {
    if (SPANISH.has(w)) es += 1;
    if (ENGLISH.has(w)) en += 1;
  }
  if (Math.max(es, en) < 5) return null;
  if (es >= 2 * en) return "es";
  if (en >= 2 * es) return "en";
  return null;
}
