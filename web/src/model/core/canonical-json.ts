// One text for equal documents, whatever order their keys were written in: how the store keeps
// them, and how edits and writes tell a changed document from an unchanged one.

/** JSON text with keys sorted, as the store keeps documents. */
export function canonical(value: unknown): string {
  return JSON.stringify(value, (_key, v) =>
    v && typeof v === "object" && !Array.isArray(v)
      ? Object.fromEntries(
          Object.keys(v)
            .sort()
            .map((k) => [k, v[k]]),
        )
      : v,
  );
}
