// Texts of the lock screen, the sign-in screen, the lock panel and the account chip.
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

export const SIGN_IN_TEXT = {
  label: "Sign in to Zarn",
  headingAgain: "Sign in again.",
  heading: "Sign in to Zarn.",
  lapsed: "That sign-in has lapsed",
  lapsedFor: (email: string) => ` for ${email}`,
  lapsedEnd: `. Your workspace is untouched on ${W.thisComputer}.`,
  intro: "One account for the app: it names who approved what, and it is what publishing uses.",
  button: "Sign in with Google",
  waiting: "Waiting for Google…",
} as const;

export const PANEL_TEXT = {
  title: "App lock",
  toggle: "Lock this workspace",
  about:
    `Publishing always asks for ${W.ownerCheck} — that is the one action that sends anything off ${W.thisComputer}, and this switch does not change it. Turn it on as well to lock the whole workspace when the app opens and after it sits idle.`,
  unavailable: ` ${W.ThisComputer} cannot check the owner, so the lock stays off.`,
  after: "Lock after",
  minutes: (n: number) => `${n} minutes idle`,
  reopened: "only when reopened",
} as const;

export const CHIP_TEXT = {
  you: "You",
  waiting: "Waiting for Google…",
  lapsed: "Sign-in lapsed",
  offline: (days: number) => `Offline · ${days} days`,
  notSignedIn: "Not signed in",
  signedIn: (when: string) => `Signed in ${when}`,
  signOut: "Sign out",
  labelSignedIn: (email: string) => `Account · ${email}`,
  labelSignIn: "Sign in",
  toastSignedIn: "Signed in.",
  toastSignedOut: "Signed out. Published links keep working until you withdraw them.",
  menu: "Account",
} as const;
