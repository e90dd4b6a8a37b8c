// FNV-1a, 32 bits, over the UTF-16 code units of a text, in base 36: stable
// short ids for records that must keep one id when reported again.
export function fnv1a(text) {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i += 1) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return h.toString(36);
}

// The key under which the user's keep/skip answer for a meeting is stored.
export function mirrorKey(co, externalId) {
  return fnv1a(`${co}|${externalId}`);
}
