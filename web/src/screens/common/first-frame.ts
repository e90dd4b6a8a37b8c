// A screen with hundreds of entries opens faster when its first frame holds only what the
// scrolled view shows: style, layout and paint grow with every element in the page. The rest
// follows in the task after that frame is painted, so the page soon holds everything again
// (for the keyboard, assistive tools and scrolling).
import { useEffect, useLayoutEffect, useState, type RefObject } from "react";

/**
 * How far below the top of `el`, in pixels, the view shows; Infinity when the page has no
 * layout to ask. A newly opened screen may still stand where the last one was scrolled to
 * until its column is put back at the top: measured there, the answer only comes out longer.
 */
export function viewBottomBelow(el: Element): number {
  const scroller = el.closest("main");
  const view = scroller ? scroller.clientHeight : window.innerHeight;
  if (!(view > 0)) return Infinity;
  const top = el.getBoundingClientRect().top;
  return view - (scroller ? top - scroller.getBoundingClientRect().top : top);
}

/** False until the frame after `holding` turned true has been painted; true after that. */
export function usePaintedAfter(holding: boolean): boolean {
  const [painted, setPainted] = useState(false);
  useEffect(() => {
    if (!holding || painted) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // A timeout queued from the frame's callbacks runs once that frame is on screen.
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => setPainted(true), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [holding, painted]);
  return painted;
}

/**
 * How far down (pixels below the top of `ref`'s element) the screen draws: nothing before the
 * first layout, then the part the view shows, then everything once that frame is painted.
 */
export function useFirstFrameReach(ref: RefObject<Element | null>): number {
  const [reach, setReach] = useState<number | null>(null);
  useLayoutEffect(() => {
    setReach(ref.current ? viewBottomBelow(ref.current) : Infinity);
  }, [ref]);
  const painted = usePaintedAfter(reach !== null && reach !== Infinity);
  if (painted) return Infinity;
  return reach ?? -Infinity;
}

/**
 * How many of `total` entries stacked in `ref`'s element the screen draws: enough to pass the
 * bottom of the view, then all of them once that frame is painted.
 */
export function useFirstFrameCount(ref: RefObject<Element | null>, total: number, first = 8): number {
  const [count, setCount] = useState(first);
  const [measured, setMeasured] = useState(false);
  useLayoutEffect(() => {
    if (measured) return;
    const list = ref.current;
    const last = list?.lastElementChild;
    if (!list || !last || count >= total) {
      setMeasured(true);
      return;
    }
    const reach = viewBottomBelow(list);
    if (reach === Infinity) {
      setCount(total);
      setMeasured(true);
    } else if (last.getBoundingClientRect().bottom - list.getBoundingClientRect().top < reach) setCount(count * 2);
    else setMeasured(true);
  }, [ref, total, count, measured]);
  const painted = usePaintedAfter(measured && count < total);
  return painted ? total : Math.min(count, total);
}
