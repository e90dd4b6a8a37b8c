// Texts of the sign-in screen and the account chip.
import { PLATFORM_WORDS as W } from "../../platform-words";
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
