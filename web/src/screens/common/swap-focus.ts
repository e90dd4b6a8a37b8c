// A button that gives way to a form or a question in its place: the focus goes into what opened
// and back to the button when it closes, where React's swap would drop it on the page.
import { useEffect, useRef } from "react";

/** `first` picks what takes the focus in the opened part. */
export function useSwapFocus<O extends HTMLElement, P extends HTMLElement>(open: boolean, first = "input, select, textarea") {
  const opener = useRef<O>(null);
  const panel = useRef<P>(null);
  const was = useRef(false);
  useEffect(() => {
    if (open) panel.current?.querySelector<HTMLElement>(first)?.focus();
    else if (was.current) opener.current?.focus();
    was.current = open;
  }, [open, first]);
  return { opener, panel };
}
