// A hash of a list of ids in order, as two 32-bit FNV-style hashes: what tells one list of
// ids from another without holding or joining them all. It can be fed an id at a time, so a
// list built in slices is hashed as it grows.

export interface IdsHash {
  add(id: string): void;
  /** The hash of the ids added so far. */
  value(): string;
}

export function idsHash(): IdsHash {
  let a = 0x811c9dc5;
  let b = 0x2545f491;
  return {
    add(id) {
      for (let i = 0; i < id.length; i++) {
        const c = id.charCodeAt(i);
        a = Math.imul(a ^ c, 0x01000193);
        b = Math.imul(b ^ c, 0x5bd1e995);
      }
      // After each id a value no character has, so ids that run together differently differ.
      a = Math.imul(a ^ 0x10000, 0x01000193);
      b = Math.imul(b ^ 0x10000, 0x5bd1e995) ^ (b >>> 15);
    },
    value: () => `${(a >>> 0).toString(36)}.${(b >>> 0).toString(36)}`,
  };
}
