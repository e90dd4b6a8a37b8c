// One call at a time per control: a second click while the first is on its way does nothing.
import { useCallback, useEffect, useRef, useState } from "react";

export function useInFlight(): { busy: boolean; run(work: () => Promise<unknown>, holdOnSuccess?: boolean): void } {
  const flying = useRef(false);
  const mounted = useRef(true);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const run = useCallback((work: () => Promise<unknown>, holdOnSuccess = false) => {
    if (flying.current) return;
    flying.current = true;
    setBusy(true);
    const release = () => {
      flying.current = false;
      if (mounted.current) setBusy(false);
    };
    // Held after success when the control goes away with the next reload anyway.
    work().then(holdOnSuccess ? () => undefined : release, release);
  }, []);
  return { busy, run };
}
