// What a setting means while the user has stored none, and the machine's zone as the page reads it.
import type { ProfileSetting, RulesSetting, RunnerSetting, SecuritySetting } from "./records";

export function defaultRules(): RulesSetting {
  return {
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
}

/** The stored rules over the defaults, key by key. */
export function effectiveRules(stored: unknown): RulesSetting {
  const base = defaultRules();
  if (!stored || typeof stored !== "object" || Array.isArray(stored)) return base;
  return { ...base, ...(stored as RulesSetting) };
}

export function defaultSchedule(): Record<string, boolean> {
  return { "06:00": true, "12:00": true, "18:00": true, "On change": false };
}

export function defaultRunner(): RunnerSetting {
  return { schedule: defaultSchedule() };
}

export function defaultProfile(timeZone: string): ProfileSetting {
  return { name: "You", timeZone, hubCo: null, onboarded: false };
}

export function defaultSecurity(): SecuritySetting {
  return { lock: false, idleMinutes: 30 };
}

// Making a formatter to read the zone costs milliseconds, and every redraw asks several
// times: the answer is read again once it is a second old, so a change of zone still shows.
const ZONE_READ_MS = 1000;
let readZone: { zone: string; at: number } | null = null;

/** The machine's IANA zone, as the page sees it. */
export function systemZone(): string {
  const now = Date.now();
  if (readZone && now - readZone.at >= 0 && now - readZone.at < ZONE_READ_MS) return readZone.zone;
  let zone = "UTC";
  try {
    zone = Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
  } catch {
    // UTC
  }
  readZone = { zone, at: now };
  return zone;
}
