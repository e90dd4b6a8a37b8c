// Where the one-line toast goes: at the foot of the window, unless it would cover what the user
// is working on (the form a Save answers, the field being typed in) and the top covers less of it.

export interface Box {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export type ToastPlace = "bottom" | "top";

function overlap(a: Box, b: Box): number {
  const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
  const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

/** `inUse`: the area to keep clear, or null; `bottom` and `top`: where the toast would lie in each place. */
export function toastPlace(inUse: Box | null, bottom: Box, top: Box): ToastPlace {
  if (inUse === null) return "bottom";
  const below = overlap(inUse, bottom);
  return below > 0 && overlap(inUse, top) < below ? "top" : "bottom";
}
