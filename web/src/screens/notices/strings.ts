// Texts of the inbox menu.
import { PLATFORM_WORDS as W } from "../../platform-words";
export const INBOX_TEXT = {
  waiting: (n: number) => `${n} waiting for you`,
  nothing: "Nothing waiting",
  heading: "Waiting for you",
  none: "nothing",
  testSent: "Test notice sent. It shows as a banner while Zarn is in the background.",
  badge: (n: number) => (n > 9 ? "9+" : String(n)),
  empty:
    "Nothing is waiting. When an agent needs a decision, leaves a draft, or fails, it appears here — and on screen if Zarn is in the background.",
  kinds: {
    decision: "Needs you",
    draft: "To review",
    error: "Failed",
    message: "Quenby",
    attention: "Mentioned",
  },
  foot: {
    granted: "Banners are on when Zarn is in the background.",
    denied: `${W.Desktop} is blocking banners — turn them on in ${W.notificationSettings}.`,
    unavailable: "Banners are not available in this window.",
    unknown: "Banners appear when Zarn is in the background.",
  },
  sendTest: "Send a test",
  turnOn: "Turn on",
  testTitle: "Zarn",
  testBody: "This is what a notice looks like. Nothing is waiting for you.",
} as const;
