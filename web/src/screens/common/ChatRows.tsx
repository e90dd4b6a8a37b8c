// A list inside the chat's scrolling entries (the dock's own, or a card's within them) that draws
// only the rows near the view; whatever follows the rows comes as children. The chat opens at its
// end, so every such list starts drawing from its own end.
import { useRef, type ReactNode } from "react";
import { VirtualRows } from "./VirtualRows";

/** The class of the element that scrolls the chat, and so every list in it. */
export const CHAT_ENTRIES = "ch-entries";

export function ChatRows<T>(props: {
  className: string;
  items: readonly T[];
  /** A row's height in pixels before it is measured. */
  estimate: number;
  row(item: T, index: number): ReactNode;
  children?: ReactNode;
}) {
  const list = useRef<HTMLDivElement>(null);
  return (
    <div ref={list} className={props.className}>
      <VirtualRows items={props.items} list={list} scroller={`.${CHAT_ENTRIES}`} estimate={props.estimate} row={props.row} fromEnd />
      {props.children}
    </div>
  );
}
