// A count that moves on whenever the theme may have changed its colours, so canvases paint again.
import { useEffect, useState } from "react";

export function useThemeTick(): number {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    const bump = () => setTick((t) => t + 1);
    const observer = typeof MutationObserver === "undefined" ? null : new MutationObserver(bump);
    observer?.observe(document.documentElement, { attributes: true });
    const scheme = typeof matchMedia === "function" ? matchMedia("(prefers-color-scheme: dark)") : null;
    scheme?.addEventListener?.("change", bump);
    return () => {
      observer?.disconnect();
      scheme?.removeEventListener?.("change", bump);
    };
  }, []);
  return tick;
}
