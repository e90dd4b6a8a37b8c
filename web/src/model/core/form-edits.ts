// What an edit form saves: only what the user changed between opening it and saving, laid
// over the document (or setting) as it stands at the save. Another writer's change to any
// field the user left alone stays.
import { canonical } from "./canonical-json";

type Fields = Record<string, unknown>;

const isPlain = (v: unknown): v is Fields => !!v && typeof v === "object" && !Array.isArray(v);
const same = (a: unknown, b: unknown) => a === b || canonical(a) === canonical(b);

/** The fields of `edited` that differ from `start`; a field the user removed reads undefined. */
export function changedFields<T extends object>(start: T, edited: T): Partial<T> {
  const a = start as Fields;
  const b = edited as Fields;
  const changes: Fields = {};
  for (const key of new Set([...Object.keys(a), ...Object.keys(b)])) {
    if (!same(a[key], b[key])) changes[key] = b[key];
  }
  return changes as Partial<T>;
}

/**
 * `newest` with the user's change from `start` to `edited`: maps are followed key by key, so a
 * form that holds a whole map (an agent's skills) changes only the entries the user flipped;
 * lists and plain values are taken whole. Unchanged, it is `newest` itself.
 */
export function withEdits<T>(newest: T, start: unknown, edited: T): T {
  if (same(start, edited)) return newest;
  if (!isPlain(start) || !isPlain(edited) || !isPlain(newest)) return edited;
  const out: Fields = { ...newest };
  for (const [key, value] of Object.entries(changedFields(start, edited))) {
    if (value === undefined) delete out[key];
    else out[key] = withEdits(out[key], start[key], value);
  }
  return out as T;
}

/** `newest` with `changes` laid over it, entry by entry (for settings, which are written whole). */
export function withChanges<T extends object>(newest: T | null | undefined, changes: Partial<T>): T {
  return { ...(isPlain(newest) ? newest : {}), ...changes } as T;
}
