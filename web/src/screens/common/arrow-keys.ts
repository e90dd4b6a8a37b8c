// The arrow keys inside a tab list, a radio group or a menu: the focus moves to the previous or the
// next item (round at the ends), Home and End to the first and the last. In a tab list or a radio
// group the item reached is also picked; in a menu it is only focused.
import type { KeyboardEvent } from "react";

const GROUPS = "[role=tablist], [role=radiogroup], [role=menu]";
const ITEMS = "[role=tab], [role=radio], [role=menuitem]";

function itemsOf(group: HTMLElement): HTMLElement[] {
  return [...group.querySelectorAll<HTMLElement>(ITEMS)].filter(
    (el) => el.closest(GROUPS) === group && !(el as HTMLButtonElement).disabled,
  );
}

function step(key: string, at: number, count: number): number | null {
  switch (key) {
    case "ArrowRight":
    case "ArrowDown":
      return (at + 1) % count;
    case "ArrowLeft":
    case "ArrowUp":
      return (at - 1 + count) % count;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}

/** The group's onKeyDown: the group element carries the role, its items theirs. */
export function onArrowKeys(event: KeyboardEvent<HTMLElement>): void {
  const group = event.currentTarget;
  const items = itemsOf(group);
  const at = items.indexOf(document.activeElement as HTMLElement);
  if (at < 0) return;
  const to = step(event.key, at, items.length);
  if (to === null) return;
  event.preventDefault();
  const item = items[to]!;
  item.focus();
  if (!group.matches("[role=menu]") && item.getAttribute("aria-selected") !== "true" && item.getAttribute("aria-checked") !== "true") {
    item.click();
  }
}

/** One Tab stop per group: the picked item takes it, the others are reached by the arrows. */
export function rovingTabIndex(picked: boolean): 0 | -1 {
  return picked ? 0 : -1;
}
