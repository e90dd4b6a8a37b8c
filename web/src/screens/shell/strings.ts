// Labels of the shell's own controls.
import { PLATFORM_WORDS as W } from "../../platform-words";
export const SHELL_UI = {
  wordmark: "Zarn",
  tagline: "A little more headspace",
  navigation: "Navigation",
  companies: "Companies",
  appearance: "Appearance",
  palette: "Command palette",
  paletteHint: `${W.mod}K`,
  paletteInput: "Type a command or search",
  clearFocus: "Show all companies",
  backToFlow: "Flow",
  close: "Close",
} as const;
