// The keys of God's eye: scenes, the axis, push-to-talk and leaving.
import type { SceneName } from "./godseye";
import type { AppearanceSetting } from "../core/records";

export type GodKeyAction =
  { kind: "scene"; scene: SceneName; focus?: string } | { kind: "axis"; axis: "today" | "program" } | { kind: "talk" } | { kind: "leave" };

export interface GodKeyPress {
  key: string;
  metaKey?: boolean;
  ctrlKey?: boolean;
  altKey?: boolean;
  targetTag?: string;
}

export interface GodKeyContext {
  scene: string;
  axis: string;
  focus: string | null;
  companyIds: readonly string[];
}

/** The company key 2 focuses: the next one when the company scene is already shown. */
export function nextFocusForKey2(companyIds: readonly string[], focus: string | null, scene: string): string | undefined {
  if (companyIds.length === 0) return undefined;
  const found = focus ? companyIds.indexOf(focus) : -1;
  const p = found < 0 ? 0 : found;
  return companyIds[(scene === "company" ? p + 1 : p) % companyIds.length];
}

export function godKeyAction(press: GodKeyPress, ctx: GodKeyContext): GodKeyAction | null {
  if (press.metaKey || press.ctrlKey || press.altKey) return null;
  if (press.targetTag === "INPUT" || press.targetTag === "TEXTAREA") return null;
  switch (press.key) {
    case "1":
      return { kind: "scene", scene: "today" };
    case "2": {
      const focus = nextFocusForKey2(ctx.companyIds, ctx.focus, ctx.scene);
      return focus ? { kind: "scene", scene: "company", focus } : { kind: "scene", scene: "company" };
    }
    case "3":
      return { kind: "scene", scene: "layers" };
    case "4":
      return { kind: "scene", scene: "orbit" };
    case " ":
      return { kind: "talk" };
    case "a":
    case "A":
      return { kind: "axis", axis: ctx.axis === "program" ? "today" : "program" };
    case "Escape":
      return { kind: "leave" };
    default:
      return null;
  }
}

/** The appearance written on leaving: the stored way back, else light. */
export function leavingAppearance(stored: AppearanceSetting | undefined): AppearanceSetting {
  const back = stored?.back;
  return { mode: typeof back === "string" && back && back !== "god" ? back : "light" };
}

export function godFooterHint(ready: boolean, axis: string): string {
  const switchTo = axis === "program" ? "the day" : "the plan";
  const lead = ready ? "Hold space and speak" : "Voice needs an ElevenLabs key in Setup";
  return `${lead} · 1–4 change the scene · a switches to ${switchTo} · esc leaves.`;
}

const BAR_HEIGHTS = [
  6, 10, 16, 22, 14, 26, 30, 18, 24, 34, 20, 12, 28, 36, 22, 16, 30, 24, 12, 20, 32, 26, 14, 22, 34, 18, 10, 24, 16, 28, 12, 8,
];

export interface VoiceBar {
  height: number;
  duration: string;
  delay: string;
}

export function voiceBarSpecs(): VoiceBar[] {
  return BAR_HEIGHTS.map((height, n) => ({
    height,
    duration: `${(0.9 + ((13 * n) % 5) * 0.12).toFixed(2)}s`,
    delay: `${(((37 * n) % 700) / 1000).toFixed(2)}s`,
  }));
}
