// Texts of the Flow screen.
export const FLOW_UI = {
  prepared: "Quenby prepared",
  shiftsAt: "Screen shifts at",
  openProject: "Open project",
  askQuenby: "Ask Quenby",
  upNext: "Up next",
  upNextLine: "shifts on its own",
  inPlay: "In play",
  inPlayLine: "commitments this block serves",
  clock: "Clock",
  previous: "Previous block",
  next: "Next block",
  reset: "Reset",
  progress: "Block progress",
  heading: "Flow",
  nothingInPlay: "No open commitment of this block's company or project.",
} as const;
