// How text from outside (an agent, an invite, a file) is carried inside the app's own words:
// the characters that draw or hide nothing as themselves are taken out, white space is folded,
// the visible length is cut with "…", and a quotation is set between “ ” with its own double
// quotes made single, so it can neither reorder, hide nor close the sentence around it.
// The tool server and the native side hold the same rule and run the same case table.

// Controls and format characters: bidi embeddings, overrides, isolates and marks, zero-width
// characters, the word joiner and invisible operators, tag characters, the soft hyphen, BOM.
const HIDDEN = /[\p{Cc}\p{Cf}]/gu;
// Unicode White_Space: tabs, line ends, NEL, no-break and wide spaces, line and paragraph separators.
const SPACE = /\p{White_Space}+/gu;
const DOUBLE_QUOTES = /["“”„‟«»]/gu;

/** The text as it may stand in the app's words, cut to `max` visible characters. */
export function plainOutside(text: unknown, max = 80): string {
  const folded = String(text ?? "")
    .replace(SPACE, " ")
    .replace(HIDDEN, "")
    .replace(SPACE, " ")
    .trim();
  const chars = [...folded];
  if (chars.length <= max) return folded;
  return `${chars
    .slice(0, Math.max(0, max - 1))
    .join("")
    .trimEnd()}…`;
}

/** The text set apart as a quotation inside the app's words. */
export function quoteOutside(text: unknown, max = 80): string {
  return `“${plainOutside(text, max).replace(DOUBLE_QUOTES, (q) => (q === "„" || q === "“" || q === "«" ? "‘" : "’"))}”`;
}

/** An agent's own lines, each made plain but kept whole: what the user reads is what the model read. */
export function visibleLines(text: unknown): string[] {
  return String(text ?? "")
    .split(/\r\n|\n|\r/)
    .map((line) => plainOutside(line, Number.POSITIVE_INFINITY))
    .filter((line) => line !== "");
}
