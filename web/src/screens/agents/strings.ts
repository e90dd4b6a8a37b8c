// Texts of the agents screen.
export const AGENTS_UI = {
  calendarHead: "Calendar service",
  calendarLine: "One agent per account. They report to the planning engine, never to each other.",
  othersHead: "The rest of the team",
  othersLine: "Each service owns one job. Improve a base or start your own.",
  createHead: "Create your own agent",
  createLine: "Start from a base or from blank. Pick skills, MCP servers and the account it runs as.",
  startFrom: "Start from",
  create: "Create agent",
  runNow: "Run now",
  stop: "Stop",
  open: "Open builder",
  last: "Last",
  next: "Next",
  runs: "Runs",
} as const;
