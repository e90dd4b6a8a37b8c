// A titled panel of a screen: its heading, a line or a control beside it, and its body.
import type { ReactNode, Ref } from "react";

export interface PanelProps {
  id: string;
  title: string;
  /** A text is drawn as the panel's line; anything else as it is. */
  aside?: ReactNode;
  className?: string;
  list?: string;
  children?: ReactNode;
  /** The panel's element, for a list drawn as its children after the head. */
  ref?: Ref<HTMLElement>;
}

export function Panel({ id, title, aside, className, list, children, ref }: PanelProps) {
  return (
    <section ref={ref} className={`zdx-panel${className ? ` ${className}` : ""}`} aria-labelledby={id} data-list={list}>
      <header className="zdx-panel-head">
        <h2 id={id}>{title}</h2>
        {typeof aside === "string" ? <span className="zdx-panel-line">{aside}</span> : aside}
      </header>
      {children}
    </section>
  );
}
