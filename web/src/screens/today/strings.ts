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
  waiting: "Waiting on others",
} as const;
