// Per-element values (positions, company colours) reach the style sheet as custom properties
// set through the CSSOM: the content policy forbids style attributes, not CSSOM writes.
import { useLayoutEffect, useRef } from "react";

export type CssVars = Record<`--${string}`, string | number | null | undefined>;

export function applyCssVars(el: HTMLElement, vars: CssVars, previous: CssVars = {}): void {
  for (const name of Object.keys(previous) as (keyof CssVars)[]) {
    if (!(name in vars)) el.style.removeProperty(name);
  }
  for (const [name, value] of Object.entries(vars)) {
    if (value === null || value === undefined || value === "") el.style.removeProperty(name);
    else if (previous[name as keyof CssVars] !== value || el.style.getPropertyValue(name) === "") el.style.setProperty(name, String(value));
  }
}

/** A ref whose element carries `vars`, kept current before every paint. */
export function useCssVars<T extends HTMLElement>(vars: CssVars) {
  const ref = useRef<T>(null);
  const last = useRef<CssVars>({});
  useLayoutEffect(() => {
    if (!ref.current) return;
    applyCssVars(ref.current, vars, last.current);
    last.current = vars;
  });
  return ref;
}
