// Texts of the lock screen and the lock panel.
import { PLATFORM_WORDS as W } from "../../platform-words";
export const LOCK_TEXT = {
  heading: "Zarn is locked.",
  label: "Zarn is locked",
  owner: (name: string) => `${name}'s workspace.`,
  ownerless: "Your workspace.",
  why: " Every company's meetings, notes and commitments are in here, so it asks before opening.",
  unlock: "Unlock",
  waiting: `Waiting for ${W.ownerCheck}…`,
  refused: "That did not check out. Try again, or use your login password when the prompt offers it.",
} as const;

export const PANEL_TEXT = {
  title: "App lock",
  toggle: "Lock this workspace",
  about: `Publishing always asks for ${W.ownerCheck} — that is the one action that sends anything off ${W.thisComputer}, and this switch does not change it. Turn it on as well to lock the whole workspace when the app opens and after it sits idle.`,
  unavailable: ` ${W.ThisComputer} cannot check the owner, so the lock stays off.`,
  after: "Lock after",
  minutes: (n: number) => `${n} minutes idle`,
  reopened: "only when reopened",
} as const;
