// The words God's eye shows around its scenes.
export const GOD_TEXT = {
  mode: "God’s eye",
  back: "Back to work",
  esc: "esc",
  emptyProgram: { title: "No programs to draw yet.", line: "Create a roadmap and its epics will take shape here." },
  emptyToday: { title: "Nothing on the river yet.", line: "Connect a calendar in Setup and today will fill in as it happens." },
  quoted: (text: string) => `“${text}”`,
} as const;
