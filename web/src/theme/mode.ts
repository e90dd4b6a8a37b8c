// The appearance mode on the document: the adapter between the stored mode and the page.
const MODE_KEY = "zdx-mode";

export interface ThemeEnv {
  document?: Document;
  storage?: Pick<Storage, "getItem" | "setItem">;
}

function pageEnv(env: ThemeEnv): { doc: Document | undefined; storage: () => ThemeEnv["storage"] } {
  const doc = env.document ?? (typeof document === "undefined" ? undefined : document);
  // Reading localStorage itself can throw (storage disabled), so it is reached lazily.
  const storage = () => env.storage ?? (typeof window === "undefined" ? undefined : window.localStorage);
  return { doc, storage };
}

export function readStoredMode(env: ThemeEnv = {}): string {
  try {
    return pageEnv(env).storage()?.getItem(MODE_KEY) || "light";
  } catch {
    return "light";
  }
}

/** "light" for the light mode, "dark" for every other; set on the root and remembered for the next start. */
export function applyThemeMode(mode: string, env: ThemeEnv = {}): void {
  const { doc, storage } = pageEnv(env);
  if (!doc) return;
  const scheme = mode === "light" ? "light" : "dark";
  const root = doc.documentElement;
  root.dataset.theme = scheme;
  // A CSSOM property, not a style attribute: the content policy admits it.
  root.style.colorScheme = scheme;
  try {
    storage()?.setItem(MODE_KEY, mode);
  } catch {
    // storage may be unavailable; the mode still applies to this page
  }
}
