// The short date label commitments and plans carry ("Mar 3"): the native side and
// the tool server write the same one (tests/cases/date_label.json).
const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

/** "Mar 3" for "2026-03-03" or a time on that day; other text as it is. */
export function dateLabel(isoDate: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(isoDate);
  const month = m ? MONTHS[Number(m[2]) - 1] : undefined;
  return m && month ? `${month} ${Number(m[3])}` : isoDate;
}
