// Tomorrow and the days after, in UTC (the tests' profile zone), so every time lies inside the
// calendars' window, and the short day label the effect lines give them.
export const DAY = 86_400_000;
export const tomorrow = Math.floor(Date.now() / DAY) * DAY + DAY;
export const at = (days, hhmm) =>
  new Date(tomorrow + days * DAY + (Number(hhmm.slice(0, 2)) * 60 + Number(hhmm.slice(3))) * 60_000)
    .toISOString()
    .replace(".000Z", "+00:00");
const SHORT_DAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
const SHORT_MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
export const dayLabel = (days) => {
  const d = new Date(tomorrow + days * DAY);
  return `${SHORT_DAYS[d.getUTCDay()]} ${d.getUTCDate()} ${SHORT_MONTHS[d.getUTCMonth()]}`;
};
