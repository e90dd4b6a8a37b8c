// The lock as AppRoot holds it: the start lock once per page, the idle lock, the unlock.
import { useCallback, useEffect, useLayoutEffect, useReducer, useRef, useState } from "react";
import type { ZarnApi } from "../../bridge/api-types";
import {
  idleLockActive,
  lockStep,
  parseUnlockedAt,
  startLockDue,
  UNLOCK_REASON,
  UNLOCKED,
  UNLOCKED_KEY,
  type Security,
} from "../../model/shell/lock";

const IDLE_EVENTS = ["pointerdown", "keydown", "wheel"] as const;

function readUnlockedAt(): number {
  try {
    return parseUnlockedAt(window.localStorage.getItem(UNLOCKED_KEY));
  } catch {
    return 0;
  }
}

function rememberUnlock(nowMs: number): void {
  try {
    window.localStorage.setItem(UNLOCKED_KEY, String(nowMs));
  } catch {
    // a page without storage simply asks again at its next start
  }
}

async function askAvailable(api: ZarnApi): Promise<boolean> {
  try {
    return (await api.lockAvailable()) === true;
  } catch {
    return false;
  }
}

export interface AppLock {
  phase: ReturnType<typeof lockStep>["phase"];
  /** Locked, or loaded with the start lock not yet decided: nothing of the workspace may leave the page. */
  held: boolean;
  refused: boolean;
  /** Asks the device owner; true when the lock was lifted. */
  unlock(): Promise<boolean>;
}

/**
 * `security` is null until the first workspace has loaded. The start decision runs in a
 * layout effect, so the first frame with the workspace is already covered when it is due.
 */
export function useAppLock(api: ZarnApi, security: Security | null, now: () => number): AppLock {
  const [state, dispatch] = useReducer(lockStep, UNLOCKED);
  const started = useRef(false);
  const pending = useRef(false);
  const [available, setAvailable] = useState(false);
  const [decided, setDecided] = useState(false);

  const unlock = useCallback(async () => {
    if (pending.current) return false;
    pending.current = true;
    dispatch({ type: "unlock-start" });
    let ok = false;
    try {
      ok = (await api.unlock(UNLOCK_REASON)) === true;
    } catch {
      ok = false;
    } finally {
      pending.current = false;
    }
    if (ok) rememberUnlock(now());
    dispatch({ type: "unlock-done", ok });
    return ok;
  }, [api, now]);

  const loaded = security !== null;
  useLayoutEffect(() => {
    if (!security || started.current) return;
    started.current = true;
    setDecided(true);
    if (!startLockDue(security, readUnlockedAt(), now())) return;
    dispatch({ type: "start-due" });
    void askAvailable(api).then((yes) => {
      dispatch({ type: "available", available: yes });
      // The system prompt comes up without a click.
      if (yes) void unlock();
    });
    // Runs once per page, when the first workspace is there.
  }, [loaded]);

  const lockOn = security?.lock ?? false;
  useEffect(() => {
    if (!lockOn) {
      setAvailable(false);
      return;
    }
    let alive = true;
    void askAvailable(api).then((yes) => {
      if (alive) setAvailable(yes);
    });
    return () => {
      alive = false;
    };
  }, [api, lockOn]);

  const minutes = security?.idleMinutes ?? 0;
  const idle = security !== null && idleLockActive(security, state.phase, available);
  useEffect(() => {
    if (!idle) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const restart = () => {
      clearTimeout(timer);
      timer = setTimeout(() => dispatch({ type: "idle" }), minutes * 60_000);
    };
    restart();
    for (const name of IDLE_EVENTS) window.addEventListener(name, restart, { capture: true, passive: true });
    return () => {
      clearTimeout(timer);
      for (const name of IDLE_EVENTS) window.removeEventListener(name, restart, { capture: true });
    };
  }, [idle, minutes]);

  const held = state.phase !== "unlocked" || (loaded && !decided);
  return { phase: state.phase, held, refused: state.refused, unlock };
}
