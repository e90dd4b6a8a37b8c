// Labels of the shell's own controls.
export const SHELL_UI = {
  wordmark: "Zarn",
  tagline: "A little more headspace",
  navigation: "Navigation",
  companies: "Companies",
  appearance: "Appearance",
  palette: "Command palette",
  paletteHint: "Ctrl+K",
  paletteInput: "Type a command or search",
  clearFocus: "Show all companies",
  backToFlow: "Flow",
  close: "Close",
} as const;
