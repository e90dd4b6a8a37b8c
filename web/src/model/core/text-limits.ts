// How much text a field holds. Past it the save is refused with a sentence that says so,
// rather than the field cutting the text without a word.
export const TEXT_LIMITS = {
  /** Names, titles, roles, addresses: one line a row shows. */
  name: 200,
  /** A sentence or two: a goal, a deliverable, a mitigation. */
  line: 2000,
  /** Pasted notes, transcripts, context documents, instructions. */
  text: 1_000_000,
} as const;

export type TextCheck = readonly [label: string, value: unknown, limit: number];

const count = (n: number) => n.toLocaleString("en-US");

/** The sentence for the first field past its limit, or null when every one fits. */
export function tooLong(checks: readonly TextCheck[]): string | null {
  for (const [label, value, limit] of checks) {
    const length = typeof value === "string" ? [...value.trim()].length : 0;
    if (length > limit) return `“${label}” holds at most ${count(limit)} characters; this one has ${count(length)}.`;
  }
  return null;
}
