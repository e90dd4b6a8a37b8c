// Appearance mode on the document, and the light side of stored colours.
const MODE_KEY = "zdx-mode";

export function readStoredMode(): string {
  try {
    return window.localStorage.getItem(MODE_KEY) || "light";
  } catch {
    return "light";
  }
}

export function applyThemeMode(mode: string): void {
  if (typeof document === "undefined") return;
  const scheme = mode === "light" ? "light" : "dark";
  // The style sheet gives [data-theme] its colour scheme, so no inline style is needed.
  document.documentElement.dataset.theme = scheme;
  try {
    window.localStorage.setItem(MODE_KEY, mode);
  } catch {
    // storage may be unavailable; the mode still applies to this page
  }
}

const HEX = "#[0-9a-fA-F]{3,8}";
const PAIR = new RegExp(`light-dark\\(\\s*(${HEX})\\s*,\\s*${HEX}\\s*\\)`, "g");

/** Every light-dark pair of two hex colours reduced to its light colour, at any depth. */
export function stripLightDark<T>(value: T): T {
  if (typeof value === "string") return value.replace(PAIR, "$1") as T;
  if (Array.isArray(value)) return value.map((v) => stripLightDark(v)) as T;
  if (value && typeof value === "object") {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) out[k] = stripLightDark(v);
    return out as T;
  }
  return value;
}
