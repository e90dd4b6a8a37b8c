// Ids of records made from an outside key (a note's source and id, a message's
// permalink). The company is part of the id, so one company's key never finds
// another company's record. Records stored before carry the key's hash alone;
// they are still found, for their own company.
import { inScope } from "./context.mjs";
import { fnv1a } from "./hash.mjs";
import { ToolError } from "./tool-error.mjs";

const ownedBy = (doc, co) => Boolean(doc) && (doc.co ?? null) === (co ?? null);

export function keyedId(prefix, co, key) {
  return co ? `${prefix}-${co}-${fnv1a(key)}` : `${prefix}-${fnv1a(key)}`;
}

// Where company `co`'s record of `key` lives: { id, stored } with the record
// stored before, or with null and the id a new one takes.
export function findKeyed(ctx, collection, prefix, co, key) {
  const id = keyedId(prefix, co, key);
  const stored = ctx.store.getDoc(collection, id);
  if (ownedBy(stored, co)) return { id, stored };
  const earlier = co ? ctx.store.getDoc(collection, `${prefix}-${fnv1a(key)}`) : null;
  if (ownedBy(earlier, co)) return { id: earlier.id, stored: earlier };
  // An agent that sees every company meets the record under that id as before;
  // any other agent is never shown it, and it is never written over.
  if (stored && inScope(ctx, stored.co)) return { id, stored };
  if (stored) throw new ToolError(`The workspace holds another record under the id ${id}; nothing was stored.`);
  return { id, stored: null };
}
