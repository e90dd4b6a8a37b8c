// The toast and its Undo offer at the bottom of the window, moved up when they would cover
// the form they answer.
import { useEffect, useLayoutEffect, useRef } from "react";
import { toastPlace, type Box } from "../model/shell/toast-place";
import { applyCssVars } from "../screens/css-vars";
import { STRINGS } from "../strings";

export interface ToastsProps {
  toast: string;
  undoLabel: string | null;
  onUndo(): void;
}

/** Where the toasts lie when moved up: under the top bar. */
const TOP_PX = 76;
/** The room between the toasts and the dock below them. */
const DOCK_GAP_PX = 12;

/** What holds a control the user works in: its form or dialog, else its card or row, whose other
 *  lines (a due date, a status) are read with it. */
const WORK_AREA = "form, [role=dialog], article, tr, li";

/** What the user is working on: the area of the control last pressed or focused, else of the focus
 *  (an answered card may have left, handing the focus to the one in its place). */
function areaInUse(used: Element | null): Box | null {
  const at = used && used.isConnected && used !== document.body ? used : document.activeElement;
  if (!at || at === document.body || at === document.documentElement) return null;
  return (at.closest(WORK_AREA) ?? at).getBoundingClientRect();
}

/** The one-line toast and the Undo offer at the bottom of the window, moved to the top when
 * they would cover the form or field they answer. */
export function Toasts({ toast, undoLabel, onUndo }: ToastsProps) {
  const box = useRef<HTMLDivElement>(null);
  const used = useRef<Element | null>(null);
  useEffect(() => {
    const note = (event: Event) => {
      if (event.target instanceof Element) used.current = event.target;
    };
    window.addEventListener("pointerdown", note, true);
    window.addEventListener("focusin", note, true);
    return () => {
      window.removeEventListener("pointerdown", note, true);
      window.removeEventListener("focusin", note, true);
    };
  }, []);
  // Placed as each message arrives; it stays put while it shows.
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    el.classList.remove("is-top");
    if (toast === "" && undoLabel === null) return;
    // Above the chief-of-staff dock, however tall larger text or a long proposal makes it.
    const dock = document.querySelector(".zdx-dock");
    applyCssVars(el, {
      "--toasts-foot": dock ? `${Math.ceil(window.innerHeight - dock.getBoundingClientRect().top + DOCK_GAP_PX)}px` : null,
    });
    const bottom = el.getBoundingClientRect();
    const top = { top: TOP_PX, bottom: TOP_PX + bottom.height, left: bottom.left, right: bottom.right };
    if (toastPlace(areaInUse(used.current), bottom, top) === "top") el.classList.add("is-top");
  }, [toast, undoLabel]);
  return (
    <div ref={box} className="zdx-toasts">
      {undoLabel !== null && (
        <div className="zdx-toast zdx-toast-undo" role="status">
          <span className="zdx-toast-text">{undoLabel}</span>
          <button type="button" className="zdx-toast-button" onClick={onUndo}>
            {STRINGS.undo}
          </button>
          <kbd className="zdx-toast-hint">{STRINGS.undoHint}</kbd>
        </div>
      )}
      {toast !== "" && (
        <div className="zdx-toast" role="status" aria-live="polite">
          <span className="zdx-toast-text">{toast}</span>
        </div>
      )}
    </div>
  );
}
