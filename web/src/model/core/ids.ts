// Ids of new documents, run requests and chat messages, with the randomness handed in for tests.
const BASE36 = "0123456789abcdefghijklmnopqrstuvwxyz";

export type RandomSource = () => number;

export function randomBase36(length: number, random: RandomSource = Math.random): string {
  let out = "";
  for (let i = 0; i < length; i += 1) out += BASE36[Math.floor(random() * 36) % 36];
  return out;
}

/** "{prefix}-" and up to seven random base-36 characters. */
export function randomDocId(prefix: string, random: RandomSource = Math.random): string {
  return `${prefix}-${randomBase36(7, random)}`;
}

/** Run request ids: "rq-", the time in milliseconds, "-" and four base-36 characters. */
export function requestId(nowMs: number, random: RandomSource = Math.random): string {
  return `rq-${Math.floor(nowMs)}-${randomBase36(4, random)}`;
}

/** Chat message ids as the native side makes them: "m", the milliseconds, "u" or "q". */
export function messageId(nowMs: number, from: "user" | "quenby"): string {
  return `m${Math.floor(nowMs)}${from === "user" ? "u" : "q"}`;
}
