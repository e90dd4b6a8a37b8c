// Settings as their readers see them: stored values overlaid on the defaults.
import { isObject } from "./json-text.mjs";
import { dateInZone } from "./times.mjs";

export const DEFAULT_RULES = {
  writeMode: "review",
  hubCopies: true,
  busyBlocks: true,
  shareHub: false,
  skip: ["Lunch", "Holds", "Personal", "Focus time"],
  workStart: "08:00",
  workEnd: "18:00",
  quietStart: "20:00",
  quietEnd: "07:00",
};

export function readObject(store, key) {
  const value = store.getSetting(key);
  return isObject(value) ? value : {};
}

export function readRules(store) {
  return { ...DEFAULT_RULES, ...readObject(store, "rules") };
}

export function profileZone(store) {
  const zone = readObject(store, "profile").timeZone;
  return typeof zone === "string" && zone ? zone : undefined;
}

// Today's date in the user's zone.
export function today(store, now = new Date()) {
  return dateInZone(now, profileZone(store));
}
