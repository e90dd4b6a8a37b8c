// Dialogs, panels and menus over the page. Escape closes the one opened last (the app's key
// handler asks the stack before it closes the drawer, the palette or the chief-of-staff panel),
// and when one closes the focus goes back to where it was before it opened.
import { createContext, useContext, useEffect, useRef } from "react";

export interface LayerStack {
  /** Registers an open layer's close; the returned function takes it off again. */
  push(close: () => void): () => void;
  /** Closes the layer opened last; false when none is open. */
  closeTop(): boolean;
  /** Whether any layer is open. */
  anyOpen(): boolean;
}

export function createLayerStack(): LayerStack {
  const open: { close: () => void }[] = [];
  return {
    push(close) {
      const entry = { close };
      open.push(entry);
      return () => {
        const at = open.indexOf(entry);
        if (at >= 0) open.splice(at, 1);
      };
    },
    closeTop() {
      const top = open[open.length - 1];
      if (!top) return false;
      top.close();
      return true;
    },
    anyOpen: () => open.length > 0,
  };
}

/** The app root's stack; without one (a screen drawn on its own) each layer listens for Escape itself. */
export const LayerContext = createContext<LayerStack | null>(null);

/** Focus the element that had it before, unless the focus has already gone somewhere that is still there. */
function giveFocusBack(opener: Element | null): void {
  if (!(opener instanceof HTMLElement) || !opener.isConnected || opener === document.body) return;
  const now = document.activeElement;
  if (now === null || now === document.body || !now.isConnected) opener.focus();
}

/** While `open`: on closing, the focus returns to the element that had it when the layer opened. */
export function useFocusReturn(open = true): void {
  const opener = useRef<Element | null>(null);
  const wasOpen = useRef(false);
  // Read while drawing, before the layer's own fields take the focus.
  if (open && !wasOpen.current && typeof document !== "undefined") opener.current = document.activeElement;
  wasOpen.current = open;
  useEffect(() => {
    if (!open) return;
    const back = opener.current;
    return () => giveFocusBack(back);
  }, [open]);
}

/** While `open`: Escape runs `onClose` when this is the layer opened last, and the focus returns on closing. */
export function useLayer(onClose: () => void, open = true): void {
  const stack = useContext(LayerContext);
  const close = useRef(onClose);
  useEffect(() => {
    close.current = onClose;
  });
  useFocusReturn(open);
  useEffect(() => {
    if (!open) return;
    const run = () => close.current();
    if (stack) return stack.push(run);
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") run();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open, stack]);
}
