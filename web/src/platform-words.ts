// How this build names the computer's own facilities. The texts take these words from here,
// so what a sentence calls the machine, its owner check, its secret store or its keys is one table.
export const PLATFORM_WORDS = {
  thisComputer: "this computer",
  ThisComputer: "This computer",
  thisComputers: "this computer’s",
  yourComputer: "your computer",
  theComputer: "the computer",
  /** Confirms that the owner is at the computer: the lock and every publish. */
  ownerCheck: "polkit confirmation",
  /** Where secrets are kept (the Secret Service). */
  keyring: "keyring",
  /** Where a sign-in runs, as a sentence begins. */
  Terminal: "A terminal",
  /** The key that stands where the original wording shows ⌘. */
  mod: "Ctrl+",
  /** What may block notification banners, and where to allow them. */
  Desktop: "The desktop",
  notificationSettings: "its notification settings",
} as const;
