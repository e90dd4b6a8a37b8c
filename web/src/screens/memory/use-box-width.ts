// The width of an element, followed as it resizes, never under `least`.
import { useLayoutEffect, useState, type RefObject } from "react";

export function useBoxWidth(box: RefObject<HTMLElement | null>, initial: number, least: number): number {
  const [width, setWidth] = useState(initial);
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const measure = () => setWidth(Math.max(least, Math.round(el.clientWidth)));
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [box, least]);
  return width;
}
