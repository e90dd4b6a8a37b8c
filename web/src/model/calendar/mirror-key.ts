/** The key that ties a calendar event to the user's keep/skip answer and to its copies. */
export function mirrorDecisionKey(companyId: string, externalId: string): string {
  // FNV-1a over "{companyId}|{externalId}", read part by part rather than joined first.
  let hash = hashText(2166136261, `${companyId}`);
  hash = Math.imul(hash ^ 124, 16777619) >>> 0;
  return base36(hashText(hash, `${externalId}`));
}

function hashText(start: number, text: string): number {
  let hash = start;
  for (let i = 0; i < text.length; i += 1) hash = Math.imul(hash ^ text.charCodeAt(i), 16777619) >>> 0;
  return hash;
}

const DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz";
// Every two-digit group, so that a key is put together from four pieces at most.
const PAIRS = Array.from({ length: 36 * 36 }, (_, i) => DIGITS[Math.floor(i / 36)]! + DIGITS[i % 36]!);

/** `n.toString(36)` for an unsigned 32-bit integer, which the engine writes far more slowly. */
function base36(n: number): string {
  let tail = "";
  while (n >= 1296) {
    tail = PAIRS[n % 1296]! + tail;
    n = Math.floor(n / 1296);
  }
  return (n < 36 ? DIGITS[n]! : PAIRS[n]!) + tail;
}
