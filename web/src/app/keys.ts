// The global key commands and what Escape closes.
import type { UiState } from "./ui-state";

export type KeyCommand = "undo" | "palette" | "panel" | "escape";

export interface KeyPress {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  /** The focused element's tag name, upper case, when known. */
  targetTag?: string;
}

/** The global key commands. The Mac's ⌘ answers to Ctrl here, and to Meta where it reaches the page. */
export function keyCommand(press: KeyPress, mode: string | undefined): KeyCommand | null {
  if (mode === "god") return null;
  if (press.key === "Escape") return "escape";
  if (!(press.metaKey || press.ctrlKey)) return null;
  const key = press.key.toLowerCase();
  if (key === "z" && !press.shiftKey) {
    const typing = press.targetTag === "INPUT" || press.targetTag === "TEXTAREA";
    return typing ? null : "undo";
  }
  if (key === "k") return "palette";
  if (key === "j") return "panel";
  return null;
}

/** Escape closes the first open of: the event drawer, the palette, the chief-of-staff panel. */
export function escapePatch(ui: UiState): Partial<UiState> | null {
  if (ui.eventId) return { eventId: null };
  if (ui.cmdOpen) return { cmdOpen: false, cmdQuery: "" };
  if (ui.quenbyOpen) return { quenbyOpen: false };
  return null;
}

/** The palette's highlight after an arrow key: Down and Up step through the entries and wrap
 * around; null for any other key. */
export function movePick(index: number, count: number, key: string): number | null {
  if (count === 0 || (key !== "ArrowDown" && key !== "ArrowUp")) return null;
  return (index + (key === "ArrowDown" ? 1 : count - 1)) % count;
}
