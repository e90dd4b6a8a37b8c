// Whether a program's texts read as Spanish or English, by counting common short words.

export type LanguageCode = "es" | "en";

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
const MIN_WORDS = 5;
const MIN_MARKERS = 5;

export function detectLanguage(text: string | null | undefined): LanguageCode | null {
  if (!text) return null;
  // Code says nothing about the language of the prose around it.
  const prose = text
    .replace(/```[\s\S]*?```/g, " ")
    .replace(/`[^`]*`/g, " ")
    .toLowerCase();
  const words = prose.match(/[a-záéíóúñü]+/g) ?? [];
  if (words.length < MIN_WORDS) return null;
  let es = 0;
  let en = 0;
  for (const word of words) {
    if (SPANISH.has(word)) es += 1;
    if (ENGLISH.has(word)) en += 1;
  }
  if (Math.max(es, en) < MIN_MARKERS) return null;
  if (es >= 2 * en) return "es";
  if (en >= 2 * es) return "en";
  return null;
}

export function detectContextLanguage(documents: readonly { text?: unknown }[]): LanguageCode | null {
  return detectLanguage(documents.map((d) => (typeof d?.text === "string" ? d.text : "")).join("\n\n"));
}

export function languageName(code: string | null | undefined, interfaceLanguage: string): string {
  const spanish = code === "es";
  if (interfaceLanguage === "es") return spanish ? "español" : "inglés";
  return spanish ? "Spanish" : "English";
}
