// Redraws the page as each minute of the clock begins, so that times and "now" lines move
// when the shown minute does, and not in between. While the window is hidden nothing is
// redrawn; it is redrawn at once when it shows again.
import { useEffect, useState } from "react";

const MINUTE_MS = 60_000;

/** Milliseconds from `ms` to the start of the next minute (a whole minute on a minute's start). */
export function msToNextMinute(ms: number): number {
  return MINUTE_MS - (((ms % MINUTE_MS) + MINUTE_MS) % MINUTE_MS);
}

const hidden = () => typeof document !== "undefined" && document.visibilityState === "hidden";

/** A counter that moves at every minute's start while `active`; a change of it is a redraw. */
export function useMinuteRedraw(active: boolean, now: () => number): number {
  const [minutes, setMinutes] = useState(0);
  useEffect(() => {
    if (!active) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const redraw = () => setMinutes((n) => n + 1);
    const arm = () => {
      clearTimeout(timer);
      timer = undefined;
      if (hidden()) return;
      timer = setTimeout(() => {
        redraw();
        arm();
      }, msToNextMinute(now()));
    };
    const onVisibility = () => {
      if (!hidden()) redraw();
      arm();
    };
    arm();
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      clearTimeout(timer);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [active, now]);
  return minutes;
}
