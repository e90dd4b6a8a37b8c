// When the card that held the focus leaves its list (kept, done, answered, dropped), the focus goes
// to the card now in its place, else the one before it, instead of falling to the top of the page.
import { useEffect, type RefObject } from "react";
import { focusables } from "./focus-trap";

function lost(): boolean {
  const at = document.activeElement;
  return at === null || at === document.body || !at.isConnected;
}

/** Over the list in `ref`, whose cards match `cards`. */
export function useFocusInList(ref: RefObject<HTMLElement | null>, cards: string): void {
  useEffect(() => {
    const list = ref.current;
    if (!list) return;
    let held: { card: Element; index: number; label: string } | null = null;
    const onFocus = (event: FocusEvent) => {
      const target = event.target instanceof Element ? event.target : null;
      const card = target?.closest(cards);
      held = card ? { card, index: [...list.querySelectorAll(cards)].indexOf(card), label: target?.textContent ?? "" } : null;
    };
    // Gone elsewhere on purpose, the focus is not the list's to place any more.
    const onBlur = (event: FocusEvent) => {
      if (event.relatedTarget instanceof Node && !list.contains(event.relatedTarget)) held = null;
    };
    const watch = new MutationObserver(() => {
      if (!held || held.card.isConnected || !lost()) return;
      const now = [...list.querySelectorAll<HTMLElement>(cards)];
      const next = now[Math.min(held.index, now.length - 1)];
      const label = held.label;
      held = null;
      if (!next) return;
      // The same action on the next card (Keep after Keep), else its first control.
      const controls = focusables(next);
      (controls.find((el) => el.textContent === label) ?? controls[0] ?? next).focus();
    });
    list.addEventListener("focusin", onFocus);
    list.addEventListener("focusout", onBlur);
    watch.observe(list, { childList: true, subtree: true });
    return () => {
      list.removeEventListener("focusin", onFocus);
      list.removeEventListener("focusout", onBlur);
      watch.disconnect();
    };
  }, [ref, cards]);
}

/** After an add: the first row matching `rows` under `within` that was not there before takes the
 *  focus on its first control when it appears (given a few seconds). */
export function focusNewRow(within: Element, rows: string): void {
  const before = new Set(within.querySelectorAll(rows));
  const look = () => {
    const row = [...within.querySelectorAll<HTMLElement>(rows)].find((el) => !before.has(el));
    if (!row) return false;
    (focusables(row)[0] ?? row).focus();
    return true;
  };
  const watch = new MutationObserver(() => {
    if (look()) stop();
  });
  const timer = setTimeout(() => stop(), 5000);
  const stop = () => {
    watch.disconnect();
    clearTimeout(timer);
  };
  watch.observe(within, { childList: true, subtree: true });
}
