// Labels of the chief-of-staff dock and panel.
import { PLATFORM_WORDS as W } from "../../platform-words";
export const CHAT_UI = {
  panel: "Quenby",
  askQuenby: "Ask Quenby",
  askPanel: `Ask Quenby… (${W.mod}J to toggle)`,
  open: `Open Quenby (${W.mod}J)`,
  close: "Close Quenby",
  follow: "Open Quenby to follow along",
  send: "Send",
  you: "You",
  quenby: "Quenby",
  waiting: (n: number) => (n === 1 ? "1 proposal waits for your OK" : `${n} proposals wait for your OK`),
} as const;
