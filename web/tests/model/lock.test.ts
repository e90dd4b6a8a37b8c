import { describe, expect, it } from "vitest";
import {
  idleLockActive,
  lockStep,
  parseUnlockedAt,
  securitySetting,
  startLockDue,
  UNLOCKED,
  type LockEvent,
  type LockState,
} from "../../src/model/shell/lock";

const NOW = Date.UTC(2027, 2, 3, 10, 0, 0);
const MIN = 60_000;

describe("security setting", () => {
  it.each([
    [undefined, { lock: false, idleMinutes: 30 }],
    [{ lock: true }, { lock: true, idleMinutes: 30 }],
    [{ idleMinutes: 0 }, { lock: false, idleMinutes: 0 }],
    [
      { lock: "yes", idleMinutes: 7 },
      { lock: false, idleMinutes: 30 },
    ],
  ])("%j reads as %j", (stored, expected) => {
    expect(securitySetting(stored === undefined ? {} : { security: stored as never })).toEqual(expected);
  });
});

describe("start lock", () => {
  const on = { lock: true, idleMinutes: 30 };
  it.each([
    ["4 minutes ago", String(NOW - 4 * MIN), false],
    ["6 minutes ago", String(NOW - 6 * MIN), true],
    ["missing", null, true],
    ["unreadable", "soon", true],
    ["in the future", String(NOW + 10 * MIN), true],
  ])("last unlock %s: due %s", (_what, stored, due) => {
    expect(startLockDue(on, parseUnlockedAt(stored), NOW)).toBe(due);
  });

  it("never locks with the lock off", () => {
    expect(startLockDue({ lock: false, idleMinutes: 30 }, 0, NOW)).toBe(false);
  });
});

describe("lock states", () => {
  const run = (events: LockEvent[], from: LockState = UNLOCKED) => events.reduce(lockStep, from);
  it.each<[string, LockEvent[], LockState]>([
    ["start lock with the check", [{ type: "start-due" }, { type: "available", available: true }], { phase: "locked", refused: false }],
    ["start lock without the check", [{ type: "start-due" }, { type: "available", available: false }], UNLOCKED],
    ["prompt up", [{ type: "idle" }, { type: "unlock-start" }], { phase: "unlocking", refused: false }],
    ["refused", [{ type: "idle" }, { type: "unlock-start" }, { type: "unlock-done", ok: false }], { phase: "locked", refused: true }],
    [
      "refused, then confirmed",
      [
        { type: "idle" },
        { type: "unlock-start" },
        { type: "unlock-done", ok: false },
        { type: "unlock-start" },
        { type: "unlock-done", ok: true },
      ],
      UNLOCKED,
    ],
    [
      "an unlock answer without a prompt changes nothing",
      [{ type: "idle" }, { type: "unlock-done", ok: true }],
      { phase: "locked", refused: false },
    ],
    ["idle while checking stays covered", [{ type: "start-due" }, { type: "idle" }], { phase: "checking", refused: false }],
  ])("%s", (_what, events, expected) => {
    expect(run(events)).toEqual(expected);
  });

  it("runs the idle timer only while on, with minutes, unlocked and available", () => {
    const on = { lock: true, idleMinutes: 15 };
    expect(idleLockActive(on, "unlocked", true)).toBe(true);
    expect(idleLockActive({ ...on, idleMinutes: 0 }, "unlocked", true)).toBe(false);
    expect(idleLockActive({ ...on, lock: false }, "unlocked", true)).toBe(false);
    expect(idleLockActive(on, "locked", true)).toBe(false);
    expect(idleLockActive(on, "unlocked", false)).toBe(false);
  });
});
