// Palettes and the dark side of stored colours. Colours are stored as light-theme hex only;
// the dark side is derived when drawing and written as light-dark pairs.
import type { AppearanceMode, AppearanceSetting, WorkspaceState } from "./records";

export interface AppearanceModeEntry {
  id: AppearanceMode;
  label: string;
}

export const appearanceModes: readonly AppearanceModeEntry[] = [
  { id: "light", label: "Light" },
  { id: "dark", label: "Dark" },
  { id: "god", label: "God's eye" },
];

/** The `appearance` setting to store when `picked` is chosen in the switch, or null for no change. */
export function nextAppearance(current: string, picked: string): AppearanceSetting | null {
  if (picked === current) return null;
  if (picked === "god") return { mode: "god", back: current };
  return { mode: picked };
}

export interface Palette {
  name: string;
  color: string;
  tint: string;
  mid: string;
  deep: string;
}

export const companyPalettes: readonly Palette[] = [
  { name: "Teal", color: "#3d8f7c", tint: "#e9f3ef", mid: "#d5e8e0", deep: "#2a6657" },
  { name: "Amber", color: "#c0903a", tint: "#f7f0e2", mid: "#efe1c4", deep: "#8a6520" },
  { name: "Violet", color: "#7a6bb5", tint: "#eeecf6", mid: "#dedaf0", deep: "#55488a" },
  { name: "Steel", color: "#5b7fa6", tint: "#e9eff5", mid: "#d7e2ee", deep: "#3f5d80" },
  { name: "Forest", color: "#306950", tint: "#e6efe6", mid: "#cfdcc8", deep: "#315c43" },
  { name: "Rose", color: "#b56a7a", tint: "#f7ecef", mid: "#eed7dd", deep: "#7d4453" },
  { name: "Slate", color: "#6b7a86", tint: "#eef1f3", mid: "#dde3e7", deep: "#46525b" },
];

/** The interface's own accent when no company is in focus. */
export const FOREST: Palette = companyPalettes[4]!;

export interface ArtifactKindEntry {
  key: string;
  name: string;
  code: string;
  fg: string;
  bg: string;
}

export const artifactKinds: readonly ArtifactKindEntry[] = [
  { key: "doc", name: "Document", code: "DOC", fg: "#273b35", bg: "#eef1f3" },
  { key: "adr", name: "ADR", code: "ADR", fg: "#7a6bb5", bg: "#eeecf6" },
  { key: "repo", name: "Repository", code: "REPO", fg: "#3d8f7c", bg: "#e9f3ef" },
  { key: "env", name: "Environment", code: "ENV", fg: "#4e7855", bg: "#e6efe6" },
  { key: "demo", name: "Demo", code: "DEMO", fg: "#b5544a", bg: "#f8ebe9" },
  { key: "test", name: "Test evidence", code: "TEST", fg: "#c0903a", bg: "#f7f0e2" },
  { key: "diagram", name: "Diagram", code: "DIAG", fg: "#5b7fa6", bg: "#e9eff5" },
];

export const darkColourMap: Readonly<Record<string, string>> = {
  f8f9f6: "111713",
  ffffff: "18201b",
  fbfcfa: "141b16",
  "273b35": "e2eae3",
  "3f5338": "cfd9d0",
  "4f634d": "c3cfc5",
  "56684d": "b3c0b5",
  "6f7d72": "9aa89e",
  "819088": "9aa89e",
  "5f6b5c": "8c9a90",
  a3ada0: "6f7d72",
  a8b49c: "6f7d72",
  e6ebe5: "2a352e",
  dfe6da: "2f3b33",
  edf2e8: "1e2d24",
  f0f3ec: "1d2620",
  edf0ea: "1d2620",
  eef2ea: "1d2620",
  f5f7f2: "1f2922",
  "306950": "7fbf99",
  "315c43": "9fd3b3",
  e6efe6: "1e2d24",
  cfdcc8: "2b3d31",
};

// Lightness in → out for colours that are not saturated middle tones.
const DARK_CURVE: readonly (readonly [number, number])[] = [
  [0, 0.95],
  [0.2, 0.88],
  [0.35, 0.75],
  [0.5, 0.62],
  [0.65, 0.45],
  [0.8, 0.28],
  [0.9, 0.18],
  [0.95, 0.13],
  [1, 0.11],
];

export function darkLightnessCurve(l: number): number {
  for (let i = 1; i < DARK_CURVE.length; i += 1) {
    const [x1, y1] = DARK_CURVE[i]!;
    const [x0, y0] = DARK_CURVE[i - 1]!;
    if (l <= x1) return y0 + ((l - x0) / (x1 - x0)) * (y1 - y0);
  }
  return DARK_CURVE[DARK_CURVE.length - 1]![1];
}

export function hexToHsl(six: string): [number, number, number] {
  const r = parseInt(six.slice(0, 2), 16) / 255;
  const g = parseInt(six.slice(2, 4), 16) / 255;
  const b = parseInt(six.slice(4, 6), 16) / 255;
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  if (max === min) return [0, 0, l];
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  let h: number;
  if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
  else if (max === g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  return [h / 6, s, l];
}

function hueToChannel(p: number, q: number, t: number): number {
  let x = t;
  if (x < 0) x += 1;
  if (x > 1) x -= 1;
  if (x < 1 / 6) return p + (q - p) * 6 * x;
  if (x < 1 / 2) return q;
  if (x < 2 / 3) return p + (q - p) * (2 / 3 - x) * 6;
  return p;
}

const hex2 = (v: number) =>
  Math.min(255, Math.max(0, Math.round(v * 255)))
    .toString(16)
    .padStart(2, "0");

export function hslToHex(h: number, s: number, l: number): string {
  if (s === 0) return `#${hex2(l)}${hex2(l)}${hex2(l)}`;
  const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const p = 2 * l - q;
  return `#${hex2(hueToChannel(p, q, h + 1 / 3))}${hex2(hueToChannel(p, q, h))}${hex2(hueToChannel(p, q, h - 1 / 3))}`;
}

const HEX_DIGITS = /^[0-9a-f]+$/;

/** The dark-theme counterpart of "#" and 3, 4, 6 or 8 hex digits; anything else comes back as given. */
export function darkVariant(hex: string): string {
  let digits = hex.replace(/^#/, "").toLowerCase();
  if (!HEX_DIGITS.test(digits) || ![3, 4, 6, 8].includes(digits.length)) return hex;
  if (digits.length <= 4) digits = [...digits].map((d) => d + d).join("");
  const colour = digits.slice(0, 6);
  const alpha = digits.slice(6);
  const mapped = darkColourMap[colour];
  if (mapped) return `#${mapped}${alpha}`;
  const [h, s, l] = hexToHsl(colour);
  if (alpha && l < 0.3) return `#000000${hex2(Math.min(1, (parseInt(alpha, 16) / 255) * 1.6))}`;
  if (s > 0.25 && l > 0.2 && l < 0.75) {
    const lightness = Math.min(0.8, Math.max(0.52, 0.62 + (0.45 - l) * 0.5));
    return `${hslToHex(h, s * 0.8, lightness)}${alpha}`;
  }
  return `${hslToHex(h, s * (l > 0.8 ? 0.45 : 0.7), darkLightnessCurve(l))}${alpha}`;
}

export function lightDarkPair(hex: string): string {
  return `light-dark(${hex}, ${darkVariant(hex)})`;
}

const HEX = "#[0-9a-fA-F]{3,8}";
const PAIR = new RegExp(`light-dark\\(\\s*(${HEX})\\s*,\\s*${HEX}\\s*\\)`, "g");
const EXACT_HEX = new RegExp(`^${HEX}$`);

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

function darkenFields<T extends object>(doc: T): T {
  const out = { ...doc } as Record<string, unknown>;
  for (const [k, v] of Object.entries(out)) {
    if (typeof v === "string" && EXACT_HEX.test(v)) out[k] = lightDarkPair(v);
  }
  return out as T;
}

/** A copy whose company and program-dimension hex colours are light-dark pairs. */
/** The last lists darkened, so a reload that kept a list as it was keeps its dark copy too. */
export interface DarkColourMemo {
  companies?: { from: unknown; to: WorkspaceState["companies"] };
  roadmaps?: { from: unknown; to: WorkspaceState["roadmaps"] };
}

export function darkenWorkspaceColours(workspace: WorkspaceState, memo: DarkColourMemo = {}): WorkspaceState {
  const reuse = <K extends keyof DarkColourMemo>(key: K, make: () => NonNullable<DarkColourMemo[K]>["to"]) => {
    const held = memo[key];
    if (held && held.from === workspace[key]) return held.to;
    const to = make();
    memo[key] = { from: workspace[key], to } as DarkColourMemo[K];
    return to;
  };
  return {
    ...workspace,
    companies: reuse("companies", () => (workspace.companies ?? []).map((c) => (c && typeof c === "object" ? darkenFields(c) : c))),
    roadmaps: reuse("roadmaps", () =>
      (workspace.roadmaps ?? []).map((r) =>
        r && typeof r === "object" && Array.isArray(r.dimensions)
          ? { ...r, dimensions: r.dimensions.map((d) => (d && typeof d === "object" ? darkenFields(d) : d)) }
          : r,
      ),
    ),
  };
}

/** The first hex colour in a value such as "#3d8f7c" or a light-dark pair, lower case. */
export function firstHexColour(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const found = /#[0-9a-fA-F]{3,8}/.exec(value);
  return found ? found[0].toLowerCase() : null;
}
