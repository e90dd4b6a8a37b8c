// Texts of the Today screen.
export const TODAY_UI = {
  yourDay: "Your day",
  switchHead: (from: string, to: string) => `Switch · ${from} → ${to}`,
  switchNow: "Switch now",
  headlines: "Headlines",
  inRooms: "in rooms",
  protectedFocus: "protected focus",
  contextSwitches: "context switches",
  needsOk: "Needs your OK",
  openQuenby: "Open Quenby",
  priorities: "Priorities",
  allCommitments: "All commitments",
  noPriorities: "Nothing due today or soon. Kept commitments show here as their dates come near.",
  waiting: "Waiting on others",
} as const;
