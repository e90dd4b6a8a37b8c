// The publishing-account check that decides the sign-in screen.
import { useCallback, useEffect, useRef, useState } from "react";
import type { ZarnApi } from "../../bridge/api-types";
import { NO_CHECK } from "../../model/setup/account";
import type { PublishingCheck } from "../../model/core/records";

/** Sent on the window whenever the page has signed in or out. */
export const ACCOUNT_EVENT = "zarn:account";

export function announceAccountChange(): void {
  window.dispatchEvent(new Event(ACCOUNT_EVENT));
}

function sameCheck(a: PublishingCheck | null, b: PublishingCheck): boolean {
  return a !== null && JSON.stringify(a) === JSON.stringify(b);
}

/**
 * Asks `accountCheck` whenever `trigger` changes (a new workspace) and on the account
 * event; a failed call reads as no account. Only the newest question's answer is kept.
 */
export function useAccountCheck(api: ZarnApi, trigger: unknown, onFailure: PublishingCheck | null = NO_CHECK) {
  const [check, setCheck] = useState<PublishingCheck | null>(null);
  const asked = useRef(0);
  const fallback = useRef(onFailure);
  fallback.current = onFailure;

  const refresh = useCallback(async () => {
    const ticket = ++asked.current;
    let result: PublishingCheck | null;
    try {
      result = await api.accountCheck();
    } catch {
      result = fallback.current;
    }
    // The same answer keeps the held one, so that a check after every reload draws nothing again.
    if (ticket === asked.current && result !== null) setCheck((held) => (sameCheck(held, result) ? held : result));
  }, [api]);

  useEffect(() => {
    if (trigger !== null && trigger !== undefined) void refresh();
  }, [trigger, refresh]);

  useEffect(() => {
    const onEvent = () => void refresh();
    window.addEventListener(ACCOUNT_EVENT, onEvent);
    return () => window.removeEventListener(ACCOUNT_EVENT, onEvent);
  }, [refresh]);

  return { check, refresh };
}
