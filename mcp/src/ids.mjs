// Ids the tool server makes and checks: document and request ids of the front end's form,
// and the one pattern every id an agent passes in must match.
import { randomInt } from "node:crypto";

const BASE36 = "0123456789abcdefghijklmnopqrstuvwxyz";

export function randomBase36(length) {
  let out = "";
  for (let i = 0; i < length; i += 1) out += BASE36[randomInt(36)];
  return out;
}

// Document ids of the front end's form: a prefix, "-" and seven base-36 characters.
export function docId(prefix) {
  return `${prefix}-${randomBase36(7)}`;
}

// Run request ids of the front end's form: "rq-", the milliseconds, "-" and four characters.
export function requestId(nowMs = Date.now()) {
  return `rq-${Math.floor(nowMs)}-${randomBase36(4)}`;
}

// An id an agent passes in must be one plain component: it ends up in keys and
// texts, never in a path, and never carries separators or dots alone.
export const ID_PATTERN = "^[A-Za-z0-9][A-Za-z0-9_.:@+-]{0,127}$";
const ID_RE = new RegExp(ID_PATTERN);

export function isPlainId(text) {
  return typeof text === "string" && ID_RE.test(text) && !text.includes("..");
}
