// Documents are stored as compact JSON with every object's keys in ascending
// order, the form the app itself writes.
import { ToolError } from "./tool-error.mjs";

// The deepest nesting of lists and objects the app's reader takes; it refuses
// a whole row past it, and every reader of the workspace with it.
export const MAX_JSON_DEPTH = 512;

export function canonicalJson(value) {
  return JSON.stringify(sortKeys(value, 1));
}

// Every text the app's reader takes: it refuses half of a UTF-16 pair, which
// JSON.stringify would write as a lone \uD8xx escape. The server refuses such
// a text rather than change what was sent: the argument check names where it
// stands, and the store refuses whatever reaches it all the same.
export const HALF_CHARACTER = "holds half of a character (a lone UTF-16 surrogate), which the workspace cannot keep; send whole characters";

export function isWholeText(text) {
  return text.isWellFormed();
}

function checkText(text) {
  if (!isWholeText(text)) throw new ToolError(`A text ${HALF_CHARACTER}.`);
}

function sortKeys(value, depth) {
  if (typeof value === "string") {
    checkText(value);
    return value;
  }
  if (value === null || typeof value !== "object") return value;
  if (depth > MAX_JSON_DEPTH) {
    throw new ToolError(`A value nests lists and objects deeper than ${MAX_JSON_DEPTH} levels, more than the workspace keeps.`);
  }
  if (Array.isArray(value)) return value.map((item) => sortKeys(item, depth + 1));
  // fromEntries defines every key as the object's own, "__proto__" included.
  const entries = [];
  for (const key of Object.keys(value).sort(byCodePoint)) {
    checkText(key);
    if (value[key] !== undefined) entries.push([key, sortKeys(value[key], depth + 1)]);
  }
  return Object.fromEntries(entries);
}

// The app orders keys by their UTF-8 bytes; code point order is the same.
function byCodePoint(a, b) {
  const x = Array.from(a);
  const y = Array.from(b);
  for (let i = 0; i < Math.min(x.length, y.length); i += 1) {
    const d = x[i].codePointAt(0) - y[i].codePointAt(0);
    if (d !== 0) return d;
  }
  return x.length - y.length;
}

export function isObject(value) {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}
