// Labels of the chief-of-staff dock as far as the queue needs it.
export const DOCK_UI = {
  askQuenby: "Ask Quenby",
  open: "Open Quenby",
  close: "Close Quenby",
  panel: "Quenby",
  waiting: (n: number) => (n === 1 ? "1 proposal waits for your OK" : `${n} proposals wait for your OK`),
} as const;
