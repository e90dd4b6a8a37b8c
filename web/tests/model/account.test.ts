import { describe, expect, it } from "vitest";
import { chipModel, graceDays, signInRequired } from "../../src/model/setup/account";
import type { PublishingCheck } from "../../src/model/core/records";
import { CHIP_TEXT } from "../../src/screens/sign-in/strings";

const NOW = Date.UTC(2027, 2, 3, 10, 0, 0);
const HOUR = 3_600_000;
const DAY = 24 * HOUR;
const iso = (ms: number) => new Date(ms).toISOString();

describe("grace days and the sign-in rule", () => {
  it.each<[string, PublishingCheck, number, boolean]>([
    ["offline, verified 13 days 1 hour ago", { state: "offline", account: { verifiedAt: iso(NOW - 13 * DAY - HOUR) } }, 1, false],
    ["offline, verified 14 days 1 minute ago", { state: "offline", account: { verifiedAt: iso(NOW - 14 * DAY - 60_000) } }, 0, true],
    ["offline, only a sign-in time", { state: "offline", account: { signedInAt: iso(NOW - 2 * DAY) } }, 12, false],
    ["offline without any time", { state: "offline", account: { email: "a@b.c" } }, 0, true],
    ["signed out", { state: "signed-out", account: { email: "a@b.c" } }, 0, true],
    ["never signed in", { state: "none", account: null, everSignedIn: false }, 0, false],
    ["removed after a sign-in", { state: "none", account: null, everSignedIn: true }, 0, true],
    ["no publishing configuration", { state: "signed-out", configured: false }, 0, false],
    ["signed in", { state: "ok", account: { email: "a@b.c", verifiedAt: iso(NOW) } }, 14, false],
  ])("%s", (_what, check, grace, required) => {
    expect(graceDays(check.account, NOW)).toBe(grace);
    expect(signInRequired(check, NOW)).toBe(required);
  });

  it("never asks without a check result", () => {
    expect(signInRequired(null, NOW)).toBe(false);
  });
});

describe("account chip", () => {
  it.each<[string, PublishingCheck | null, string, Partial<ReturnType<typeof chipModel>>]>([
    [
      "signed in",
      { state: "ok", account: { email: "ada@x.io", name: "ada L" } },
      "Me",
      { signedIn: true, initial: "A", name: "ada L", sub: "ada@x.io", label: "Account · ada@x.io" },
    ],
    [
      "lapsed",
      { state: "signed-out", account: { email: "ada@x.io" } },
      "",
      { signedIn: true, initial: "A", name: "You", sub: "Sign-in lapsed", warn: true },
    ],
    [
      "offline",
      { state: "offline", account: { email: "b@x.io", verifiedAt: iso(NOW - 3 * DAY) } },
      "Bo",
      { sub: "Offline · 11 days", name: "Bo" },
    ],
    ["not signed in", { state: "none", account: null }, "zed", { signedIn: false, initial: "Z", sub: "Not signed in", label: "Sign in" }],
    ["no answer yet", null, "", { signedIn: false, initial: "Y", name: "You" }],
    // The content policy refuses outside images: the initial stands in for Google's photo address.
    [
      "a photo elsewhere",
      { state: "ok", account: { email: "ada@x.io", photo: "https://lh3.googleusercontent.com/a/x=s96-c" } },
      "",
      { photo: "", initial: "A" },
    ],
    [
      "a photo in the page",
      { state: "ok", account: { email: "ada@x.io", photo: "data:image/png;base64,iVBO" } },
      "",
      { photo: "data:image/png;base64,iVBO" },
    ],
  ])("%s", (_what, check, profile, expected) => {
    expect(chipModel(check, profile, false, NOW, CHIP_TEXT)).toMatchObject(expected);
  });

  it("reads the waiting text while a sign-in runs", () => {
    expect(chipModel(null, "Bo", true, NOW, CHIP_TEXT).name).toBe("Waiting for Google…");
  });
});
