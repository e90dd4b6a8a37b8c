// Every sentence the page itself shows, in one place.
import { PLATFORM_WORDS as W } from "./platform-words";

export const STRINGS = {
  loadFailedTitle: "Zarn could not open its workspace.",
  runStarted: "Started. You’ll see the result here when it finishes.",
  stopping: "Stopping. The card shows it stopped in a moment.",
  undone: "Undone.",
  undo: "Undo",
  undoHint: `${W.mod}Z`,
  previewAppDir: "(browser preview)",
  previewQuenbyReply: "I run inside the desktop app. Open Zarn to talk to me for real.",
  previewNoVoice: "Speaking to Quenby needs the desktop app.",
  previewNoPublishing: "Publishing works in the desktop app.",
  previewNoReading: "Reading Excel and Word files needs the desktop app. Paste the text instead.",
  previewNoWorkbook: "Exporting a spreadsheet needs the desktop app.",
} as const;
