// Long lists draw only the rows near the view: style, layout and paint grow with every element
// in the page, so thousands of cards made a screen take seconds to open. The rows stay in the
// list's own markup (no wrappers); spacers stand in for the rows not drawn. The row holding the
// focus and its neighbours stay drawn, so Tab and Shift+Tab walk the whole list row by row.
import { defaultRangeExtractor, observeElementRect, useVirtualizer, type Range } from "@tanstack/react-virtual";
import { createElement, useCallback, useEffect, useLayoutEffect, useState, type ReactNode, type RefObject } from "react";

/** Up to this many rows a list draws them all: about what a drawn view and its margin hold anyway. */
export const VIRTUAL_FROM = 24;

export interface VirtualRowsProps<T> {
  items: readonly T[];
  /** The list element the rows are children of. */
  list: RefObject<HTMLElement | null>;
  /** The element that scrolls the list, found from the list: "main", ".ch-entries". */
  scroller: string;
  /** A row's height in pixels before it is measured. */
  estimate: number;
  row(item: T, index: number): ReactNode;
  /** How many children of the list come before its rows (a header). */
  lead?: number;
  /** The spacers' tag: "li" inside a list element. */
  spacer?: "div" | "li";
  /** Whether the list opens scrolled to its end (the chat): its first pass draws the last rows. */
  fromEnd?: boolean;
}

export function VirtualRows<T>(props: VirtualRowsProps<T>) {
  if (props.items.length <= VIRTUAL_FROM) return <>{props.items.map((item, i) => props.row(item, i))}</>;
  return <Virtualized {...props} />;
}

const SPACER = "zdx-vspace";
const NO_LAYOUT = { width: 0, height: 1200 };

/** The drawn rows' indexes and those kept beside them (the focused row and its neighbours), in order. */
export function withKept(range: Range, kept: number | null): number[] {
  const drawn = defaultRangeExtractor(range);
  if (kept === null) return drawn;
  const extra = [kept - 1, kept, kept + 1].filter((i) => i >= 0 && i < range.count && !drawn.includes(i));
  return extra.length === 0 ? drawn : [...drawn, ...extra].sort((a, b) => a - b);
}

function Virtualized<T>({ items, list, scroller, estimate, row, lead = 0, spacer = "div", fromEnd = false }: VirtualRowsProps<T>) {
  const [margin, setMargin] = useState(0);
  const [gap, setGap] = useState(0);
  const [focused, setFocused] = useState<number | null>(null);
  // The list's ref is set after the rows' layout effects ran: one more pass finds the scroller.
  const [, setMounted] = useState(false);
  useEffect(() => setMounted(true), []);
  // Which row holds the focus, read from the index each drawn row carries.
  useEffect(() => {
    const el = list.current;
    if (!el) return;
    const rowOf = (target: EventTarget | null) => {
      let node = target instanceof Element ? target : null;
      while (node && node.parentElement !== el) node = node.parentElement;
      const index = node?.getAttribute("data-index");
      return index === null || index === undefined ? null : Number(index);
    };
    const onIn = (event: FocusEvent) => setFocused(rowOf(event.target));
    const onOut = (event: FocusEvent) => {
      if (!(event.relatedTarget instanceof Node && el.contains(event.relatedTarget))) setFocused(null);
    };
    el.addEventListener("focusin", onIn);
    el.addEventListener("focusout", onOut);
    return () => {
      el.removeEventListener("focusin", onIn);
      el.removeEventListener("focusout", onOut);
    };
  }, [list]);
  const rangeExtractor = useCallback((range: Range) => withKept(range, focused), [focused]);
  const scrolling = () => list.current?.closest(scroller) ?? null;
  const virtualizer = useVirtualizer({
    count: items.length,
    getScrollElement: scrolling,
    estimateSize: () => estimate,
    overscan: 3,
    rangeExtractor,
    scrollMargin: margin,
    gap,
    // Without a layout (a page not shown yet) the first rows still draw.
    initialRect: NO_LAYOUT,
    // Drawing the first rows of a list about to be scrolled to its end would measure rows never
    // shown, and move everything below them once more.
    initialOffset: fromEnd ? () => Math.max(0, items.length * estimate - NO_LAYOUT.height) : 0,
    observeElementRect: (instance, changed) =>
      observeElementRect(instance, (rect) => changed(rect.height > 0 ? rect : { ...NO_LAYOUT, width: rect.width })),
  });
  // Found, the scroller may already stand where its screen moved it (the chat to its end): the rows
  // start from there, rather than the guessed start being written back to it.
  const found = scrolling();
  if (found && virtualizer.scrollElement !== found) virtualizer.scrollOffset = found.scrollTop;
  const shown = virtualizer.getVirtualItems();
  const first = shown[0];
  const last = shown[shown.length - 1];
  const after = last ? Math.max(0, virtualizer.getTotalSize() - (last.end - margin) - gap) : 0;

  // Measure the drawn rows, and where the first row stands in the scrolled content.
  useLayoutEffect(() => {
    const el = list.current;
    const scrolling = el?.closest(scroller);
    if (!el || !scrolling || !first) return;
    const rowGap = Number.parseFloat(getComputedStyle(el).rowGap);
    if (Number.isFinite(rowGap) && rowGap !== gap) setGap(rowGap);
    let at = lead;
    if (el.children[at]?.classList.contains(SPACER)) at += 1;
    const top = el.children[at]?.getBoundingClientRect().top;
    if (top !== undefined && scrolling.clientHeight > 0) {
      const inContent = top - scrolling.getBoundingClientRect().top + scrolling.scrollTop;
      const next = Math.round(inContent - (first.start - margin));
      if (Math.abs(next - margin) > 1) setMargin(next);
    }
    for (const item of shown) {
      let child = el.children[at++];
      while (child?.classList.contains(SPACER)) child = el.children[at++];
      if (!child) break;
      child.setAttribute("data-index", String(item.index));
      // A row with no box (no layout yet) keeps its estimate.
      if (child.getBoundingClientRect().height > 0) virtualizer.measureElement(child);
    }
  });

  // In a flex column of fixed height (the chat) a spacer with no content would shrink to nothing,
  // and every pass would then find the rows higher than placed and move the list again, unending.
  const space = (height: number, key: string) =>
    createElement(spacer, { key, className: SPACER, "aria-hidden": true, role: "presentation", style: { height, flexShrink: 0 } });
  const drawn: ReactNode[] = [];
  // A spacer for every run of rows not drawn: before the first, between kept ones, after the last.
  let end: number | null = null;
  let next = 0;
  for (const item of shown) {
    if (item.index > next) {
      // The rows' gap stands on each side of a spacer, as it does around a row.
      const height = end === null ? item.start - margin - gap : item.start - end - 2 * gap;
      drawn.push(space(Math.max(0, height), end === null ? "vspace-before" : `vspace-${item.index}`));
    }
    drawn.push(row(items[item.index]!, item.index));
    end = item.end;
    next = item.index + 1;
  }
  if (last && last.index < items.length - 1) drawn.push(space(after, "vspace-after"));
  return <>{drawn}</>;
}
