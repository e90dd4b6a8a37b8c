// The real time, refreshed every second while `active`: running cards count their seconds.
import { useEffect, useState } from "react";

export function useSecondTick(active: boolean, now: () => number = Date.now): number {
  const [ms, setMs] = useState(now);
  useEffect(() => {
    if (!active) return;
    setMs(now());
    const timer = setInterval(() => setMs(now()), 1000);
    return () => clearInterval(timer);
  }, [active, now]);
  return active ? ms : now();
}
