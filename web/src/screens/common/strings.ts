// Labels of the pieces several screens share: proposal entries and commitment cards.
export const COMMON_UI = {
  showLines: (n: number) => (n === 1 ? "show 1 line" : `show ${n} lines`),
  hideDetails: "hide details",
  effect: "What approving does",
  changed: "What changed",
  keep: "Keep",
  dismiss: "Dismiss",
  done: "Done",
  tomorrow: "Tomorrow",
  nudge: "Nudge via Quenby",
  delivered: "Delivered",
  mine: "Make it mine",
  openProject: "Open project",
  someone: "Someone",
  collapse: "Hide the waiting changes",
  expand: "Show the waiting changes",
} as const;
