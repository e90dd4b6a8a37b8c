// Long lists draw only the rows near the view: style, layout and paint grow with every element
// in the page, so thousands of cards made a screen take seconds to open. The rows stay in the
// list's own markup (no wrappers); two spacers stand in for the rows above and below the view.
import { observeElementRect, useVirtualizer } from "@tanstack/react-virtual";
import { createElement, useEffect, useLayoutEffect, useState, type ReactNode, type RefObject } from "react";

/** Up to this many rows a list draws them all, as it always did. */
export const VIRTUAL_FROM = 150;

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
}

export function VirtualRows<T>(props: VirtualRowsProps<T>) {
  if (props.items.length <= VIRTUAL_FROM) return <>{props.items.map((item, i) => props.row(item, i))}</>;
  return <Virtualized {...props} />;
}

const SPACER = "zdx-vspace";
const NO_LAYOUT = { width: 0, height: 1200 };

function Virtualized<T>({ items, list, scroller, estimate, row, lead = 0, spacer = "div" }: VirtualRowsProps<T>) {
  const [margin, setMargin] = useState(0);
  const [gap, setGap] = useState(0);
  // The list's ref is set after the rows' layout effects ran: one more pass finds the scroller.
  const [, setMounted] = useState(false);
  useEffect(() => setMounted(true), []);
  const virtualizer = useVirtualizer({
    count: items.length,
    getScrollElement: () => list.current?.closest(scroller) ?? null,
    estimateSize: () => estimate,
    overscan: 6,
    scrollMargin: margin,
    gap,
    // Without a layout (a page not shown yet) the first rows still draw.
    initialRect: NO_LAYOUT,
    observeElementRect: (instance, changed) =>
      observeElementRect(instance, (rect) => changed(rect.height > 0 ? rect : { ...NO_LAYOUT, width: rect.width })),
  });
  const shown = virtualizer.getVirtualItems();
  const first = shown[0];
  const last = shown[shown.length - 1];
  const before = first ? Math.max(0, first.start - margin - gap) : 0;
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
      const child = el.children[at++];
      if (!child || child.classList.contains(SPACER)) break;
      child.setAttribute("data-index", String(item.index));
      // A row with no box (no layout yet) keeps its estimate.
      if (child.getBoundingClientRect().height > 0) virtualizer.measureElement(child);
    }
  });

  const space = (height: number, key: string) =>
    createElement(spacer, { key, className: SPACER, "aria-hidden": true, role: "presentation", style: { height } });
  return (
    <>
      {first && first.index > 0 && space(before, "vspace-before")}
      {shown.map((item) => row(items[item.index]!, item.index))}
      {last && last.index < items.length - 1 && space(after, "vspace-after")}
    </>
  );
}
