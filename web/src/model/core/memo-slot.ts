// One remembered value and the inputs it was built from, compared by identity: a reload keeps
// the arrays of collections that did not change, so an unchanged key means an unchanged value.
export interface MemoSlot<T> {
  key?: readonly unknown[];
  value?: T;
}

export function sameKey(a: readonly unknown[] | undefined, b: readonly unknown[]): boolean {
  return !!a && a.length === b.length && a.every((k, i) => k === b[i]);
}

/** The slot's value when `key` matches what it was built from, else `make()` remembered there. */
export function remember<T>(slot: MemoSlot<T> | undefined, key: readonly unknown[], make: () => T): T {
  if (slot && slot.value !== undefined && sameKey(slot.key, key)) return slot.value;
  const value = make();
  if (slot) {
    slot.key = key;
    slot.value = value;
  }
  return value;
}

/** Each value grouped under the key `keyOf` gives it (values without one are left out), in order. */
export function groupBy<T>(values: readonly T[], keyOf: (v: T) => unknown): Map<string, T[]> {
  const out = new Map<string, T[]>();
  for (const v of values) {
    const k = keyOf(v);
    if (typeof k !== "string") continue;
    const list = out.get(k);
    if (list) list.push(v);
    else out.set(k, [v]);
  }
  return out;
}

/** Each value under its id, the first where ids repeat, as a search from the front finds it. */
export function firstById<T extends { id: string }>(values: readonly T[]): Map<string, T> {
  const out = new Map<string, T>();
  for (const v of values) if (!out.has(v.id)) out.set(v.id, v);
  return out;
}
