// A modal layer keeps the keyboard: the focus moves into it when it opens, and Tab and Shift+Tab go
// round its own controls instead of walking out into the page behind it.
import { useEffect, type RefObject } from "react";

const FOCUSABLE = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type=hidden])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]:not([tabindex='-1'])",
].join(", ");

/** Where the focus goes first: `field` is the first field (else the first control but the way out), `box` the layer itself. */
export type FirstFocus = "field" | "box";

export function focusables(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => !el.closest("[hidden], [inert]"));
}

function firstStop(box: HTMLElement, first: FirstFocus): HTMLElement {
  if (first === "box") return box;
  const all = focusables(box);
  return all.find((el) => el.matches("input, select, textarea")) ?? all.find((el) => !el.hasAttribute("data-close")) ?? all[0] ?? box;
}

/** While `open`: the layer in `ref` (give it tabIndex -1) takes the focus and keeps Tab inside it. */
export function useFocusTrap(ref: RefObject<HTMLElement | null>, open = true, first: FirstFocus = "field"): void {
  useEffect(() => {
    const box = ref.current;
    if (!open || !box) return;
    if (!box.contains(document.activeElement)) firstStop(box, first).focus();
    const onKey = (event: KeyboardEvent) => {
      // WebKitGTK names Shift+Tab (GTK's ISO_Left_Tab) "Unidentified"; its code is still Tab.
      const tab = event.key === "Tab" || (event.key === "Unidentified" && event.code === "Tab");
      if (!tab || event.defaultPrevented) return;
      const at = document.activeElement;
      // A layer opened over this one (the palette over the drawer) keeps its own focus.
      const other = at instanceof Element ? at.closest("[aria-modal='true']") : null;
      if (other && other !== box && !box.contains(other)) return;
      const all = focusables(box);
      const head = all[0];
      const tail = all[all.length - 1];
      if (!head || !tail) {
        event.preventDefault();
        box.focus();
      } else if (event.shiftKey && (at === head || at === box || !box.contains(at))) {
        event.preventDefault();
        tail.focus();
      } else if (!event.shiftKey && (at === tail || !box.contains(at))) {
        event.preventDefault();
        head.focus();
      }
    };
    document.addEventListener("keydown", onKey, true);
    return () => document.removeEventListener("keydown", onKey, true);
  }, [open, ref, first]);
}
