// Labels of the calendar screen's own controls.
export const CALENDAR_UI = {
  previous: "‹ Previous",
  next: "Next ›",
  thisWeek: "This week",
  lenses: "Calendar lens",
  sync: "Calendar sync",
  conflict: "!",
  conflictTitle: (withWhat: string) => `Overlaps ${withWhat}`,
  grid: "Week",
  earlier: "Earlier",
  later: "Later",
  allDay: "All day",
  allDayEarlier: "All day · earlier",
  earlierOn: (weekday: string, date: string) => `Before the grid on ${weekday} ${date}`,
  laterOn: (weekday: string, date: string) => `After the grid on ${weekday} ${date}`,
} as const;
