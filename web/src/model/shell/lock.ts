// The app lock: its setting, the start window and the lock's states.
import { defaultSecurity } from "../core/defaults";
import type { Settings } from "../core/records";

/** Local storage key of the last successful unlock, in milliseconds as decimal text. */
export const UNLOCKED_KEY = "zarn-unlocked";
/** An unlock younger than this spares the start lock. */
export const START_WINDOW_MS = 5 * 60_000;
export const UNLOCK_REASON = "open Zarn";
/** The idle choices in minutes; 0 locks only when the app is reopened. */
export const IDLE_CHOICES = [5, 15, 30, 60, 0] as const;

export interface Security {
  lock: boolean;
  idleMinutes: number;
}

export const DEFAULT_SECURITY = defaultSecurity() as Security;

/** The stored `security` setting over the defaults, key by key. */
export function securitySetting(settings: Settings | undefined | null): Security {
  const stored = settings?.security;
  const minutes = stored?.idleMinutes;
  return {
    lock: typeof stored?.lock === "boolean" ? stored.lock : DEFAULT_SECURITY.lock,
    idleMinutes:
      typeof minutes === "number" && (IDLE_CHOICES as readonly number[]).includes(minutes) ? minutes : DEFAULT_SECURITY.idleMinutes,
  };
}

/** The stored unlock time; missing or unreadable text reads as 0. */
export function parseUnlockedAt(text: string | null | undefined): number {
  if (typeof text !== "string" || !/^\d+$/.test(text.trim())) return 0;
  const value = Number(text.trim());
  return Number.isSafeInteger(value) ? value : 0;
}

/**
 * Whether the start lock has to ask: the lock is on and the last unlock is not within the
 * start window. An unlock "in the future" (the clock was set back) does not spare it.
 */
export function startLockDue(security: Security, unlockedAt: number, nowMs: number): boolean {
  if (!security.lock) return false;
  const elapsed = nowMs - unlockedAt;
  return !(elapsed >= 0 && elapsed < START_WINDOW_MS);
}

/**
 * "checking": covered while the device-owner check is asked whether it exists;
 * "locked": the lock screen; "unlocking": the system prompt is up.
 */
export type LockPhase = "unlocked" | "checking" | "locked" | "unlocking";

export interface LockState {
  phase: LockPhase;
  /** The last unlock was refused or failed. */
  refused: boolean;
}

export type LockEvent =
  | { type: "start-due" }
  | { type: "available"; available: boolean }
  | { type: "idle" }
  | { type: "unlock-start" }
  | { type: "unlock-done"; ok: boolean };

export const UNLOCKED: LockState = { phase: "unlocked", refused: false };

export function lockStep(state: LockState, event: LockEvent): LockState {
  switch (event.type) {
    case "start-due":
      return state.phase === "unlocked" ? { phase: "checking", refused: false } : state;
    case "available":
      if (state.phase !== "checking") return state;
      return event.available ? { phase: "locked", refused: false } : UNLOCKED;
    case "idle":
      return state.phase === "unlocked" ? { phase: "locked", refused: false } : state;
    case "unlock-start":
      return state.phase === "locked" ? { phase: "unlocking", refused: state.refused } : state;
    case "unlock-done":
      if (state.phase !== "unlocking") return state;
      return event.ok ? UNLOCKED : { phase: "locked", refused: true };
  }
}

/** Whether the idle timer runs. */
export function idleLockActive(security: Security, phase: LockPhase, available: boolean): boolean {
  return security.lock && security.idleMinutes !== 0 && phase === "unlocked" && available;
}
