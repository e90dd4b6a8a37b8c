// Texts of the update prompt.
export const UPDATE_TEXT = {
  ready: (version: string) => `Zarn ${version} is ready.`,
  restarts: " Restarts when you say so.",
  update: "Update",
  updating: "Updating…",
  dismiss: "×",
  notNow: "Not now",
};
