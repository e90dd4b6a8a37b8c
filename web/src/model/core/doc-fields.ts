// A decorated record: its own fields first, in one order for every record made at the same
// place, then the stored document's other fields. It reads as `Object.assign({}, doc, own)`,
// but thousands of records made this way share their layout, where merging objects into a new
// one turns each into a slow dictionary.

/** `own` with every own field of `doc` whose name `own` does not use; `own` is filled in place. */
export function withDocFields<T extends object, D extends object>(own: T, doc: D): D & T {
  const out = own as Record<string, unknown>;
  const from = doc as Record<string, unknown>;
  for (const key in from) if (Object.hasOwn(from, key) && !Object.hasOwn(out, key)) out[key] = from[key];
  return own as D & T;
}
