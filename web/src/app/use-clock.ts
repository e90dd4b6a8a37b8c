// The clock: the demo clock runs three minutes per tick; otherwise the page redraws as each
// minute begins, since every time it shows is to the minute.
import { useEffect } from "react";
import type { UiPatch } from "./actions";
import { useMinuteRedraw } from "./minute-redraw";

const DEMO_STEP_MS = 180000;
const DEMO_TICK_MS = 900;

export function useClock(demo: boolean, now: () => number, setUi: (patch: UiPatch) => void): void {
  useEffect(() => {
    if (!demo) return;
    const timer = setInterval(() => setUi((u) => ({ clock: (u.clock ?? now()) + DEMO_STEP_MS })), DEMO_TICK_MS);
    return () => clearInterval(timer);
  }, [demo, setUi, now]);
  useMinuteRedraw(!demo, now);
}
