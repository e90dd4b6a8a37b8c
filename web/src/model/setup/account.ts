// The publishing account as the sign-in screen and the account chip read it.
import type { PublishingAccount, PublishingCheck } from "../core/records";

export const GRACE_DAYS = 14;
const DAY_MS = 86_400_000;

/** What a failed check reads as: never a reason to ask for a sign-in. */
export const NO_CHECK: PublishingCheck = { state: "none", account: null, everSignedIn: false, configured: false };

function timeOf(text: string | undefined): number | null {
  if (typeof text !== "string" || text === "") return null;
  const ms = Date.parse(text);
  return Number.isNaN(ms) ? null : ms;
}

/** Days left of the offline grace, rounded up; 0 without a verification or sign-in time. */
export function graceDays(account: PublishingAccount | null | undefined, nowMs: number): number {
  const from = timeOf(account?.verifiedAt) ?? timeOf(account?.signedInAt);
  if (from === null) return 0;
  return Math.max(0, Math.ceil(GRACE_DAYS - (nowMs - from) / DAY_MS));
}

export function signInRequired(check: PublishingCheck | null, nowMs: number): boolean {
  if (!check || check.configured === false) return false;
  if (check.state === "signed-out") return true;
  if (check.state === "offline") return graceDays(check.account, nowMs) === 0;
  return check.state === "none" && check.everSignedIn === true;
}

// The content policy loads images from the page itself, data: and blob: only; a picture
// elsewhere (Google's photo address) would draw an empty circle, so the initial stands in.
const SHOWABLE_PHOTO = /^(data:image\/|blob:)/i;

export function showablePhoto(photo: unknown): string {
  return typeof photo === "string" && SHOWABLE_PHOTO.test(photo) ? photo : "";
}

export interface ChipModel {
  signedIn: boolean;
  photo: string;
  initial: string;
  name: string;
  sub: string;
  warn: boolean;
  label: string;
}

export interface ChipText {
  you: string;
  waiting: string;
  lapsed: string;
  offline(days: number): string;
  notSignedIn: string;
  labelSignedIn(email: string): string;
  labelSignIn: string;
}

export function chipModel(
  check: PublishingCheck | null,
  profileName: string,
  signingIn: boolean,
  nowMs: number,
  text: ChipText,
): ChipModel {
  const account = check?.account ?? null;
  const email = typeof account?.email === "string" ? account.email : "";
  const signedIn = email !== "" && (check?.state ?? "none") !== "none";
  const name = signingIn ? text.waiting : account?.name || profileName || text.you;
  const letterFrom = account?.name || email || name;
  let sub = text.notSignedIn;
  if (check?.state === "signed-out") sub = text.lapsed;
  else if (check?.state === "offline") sub = text.offline(graceDays(account, nowMs));
  else if (signedIn) sub = email;
  return {
    signedIn,
    photo: showablePhoto(account?.photo),
    initial: letterFrom.charAt(0).toUpperCase(),
    name,
    sub,
    warn: check?.state === "signed-out",
    label: signedIn ? text.labelSignedIn(email) : text.labelSignIn,
  };
}
