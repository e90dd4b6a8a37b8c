/** The key that ties a calendar event to the user's keep/skip answer and to its copies. */
export function mirrorDecisionKey(companyId: string, externalId: string): string {
  const text = `${companyId}|${externalId}`;
  let hash = 2166136261;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash.toString(36);
}
