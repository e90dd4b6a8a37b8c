// A checkbox drawn from state that flips on click. React's change event compares the box
// with what it last drew: a redraw landing while the click is dispatched (a reload's commit
// on a busy page) draws the old state back before that check, and the click would be lost.
// A click always flips, from the state it was drawn with. Drawn by the app's own style in both
// themes (a bare box is a white square on the dark page): the one checkbox of every screen.
import type { AriaRole } from "react";

const keepDrawnState = () => undefined;

export function StateCheckbox({
  checked,
  disabled,
  role,
  onFlip,
}: {
  checked: boolean;
  disabled?: boolean;
  role?: AriaRole;
  onFlip(next: boolean): void;
}) {
  return (
    <input
      type="checkbox"
      className="zdx-check"
      role={role}
      aria-checked={role === "switch" ? checked : undefined}
      checked={checked}
      disabled={disabled}
      onClick={() => onFlip(!checked)}
      onChange={keepDrawnState}
    />
  );
}
