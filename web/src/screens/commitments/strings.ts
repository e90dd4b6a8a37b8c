// Texts of the Commitments screen.
export const COMMITMENTS_UI = {
  candidates: "Needs a decision",
  candidatesLine: "Suggested by your agents · yours to keep or drop",
  candidatesEmpty: "A little breathing room. Nothing is waiting for review.",
  confirmed: "On your list",
  confirmedLine: "Quenby finds each one a focus block",
  waiting: "Waiting on others",
  done: "Done this week",
} as const;
