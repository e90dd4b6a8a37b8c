// Time texts in the forms the app writes: `updated_at` in UTC with "+00:00",
// document times in local time with the numeric offset, never "Z".

const pad = (n, width = 2) => String(n).padStart(width, "0");

function fraction(ms) {
  return ms === 0 ? "" : `.${pad(ms, 3)}`;
}

export function utcText(date = new Date()) {
  return (
    `${date.getUTCFullYear()}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}` +
    `T${pad(date.getUTCHours())}:${pad(date.getUTCMinutes())}:${pad(date.getUTCSeconds())}` +
    `${fraction(date.getUTCMilliseconds())}+00:00`
  );
}

export function localText(date = new Date()) {
  const offset = -date.getTimezoneOffset();
  const sign = offset < 0 ? "-" : "+";
  const abs = Math.abs(offset);
  return (
    `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}` +
    `T${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}` +
    `${fraction(date.getMilliseconds())}${sign}${pad(Math.floor(abs / 60))}:${pad(abs % 60)}`
  );
}

const dayFormats = new Map();

function dayFormat(timeZone) {
  let f = dayFormats.get(timeZone);
  if (!f) {
    f = new Intl.DateTimeFormat("en-CA", { timeZone, year: "numeric", month: "2-digit", day: "2-digit" });
    dayFormats.set(timeZone, f);
  }
  return f;
}

// The calendar date (YYYY-MM-DD) of an instant in an IANA zone; the process
// zone when the name is missing or unknown.
export function dateInZone(date, timeZone) {
  try {
    if (typeof timeZone === "string" && timeZone) {
      const parts = dayFormat(timeZone).formatToParts(date);
      const get = (t) => parts.find((p) => p.type === t).value;
      return `${get("year")}-${get("month")}-${get("day")}`;
    }
  } catch {
    // fall through to the process zone
  }
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

// "Mar 2" for 2026-03-02: the short labels commitments carry.
export function dateLabel(isoDate) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(isoDate ?? "");
  if (!m) return isoDate ?? "";
  return `${MONTHS[Number(m[2]) - 1]} ${Number(m[3])}`;
}

export function addDays(isoDate, days) {
  const [y, m, d] = isoDate.split("-").map(Number);
  const t = new Date(Date.UTC(y, m - 1, d + days));
  return `${t.getUTCFullYear()}-${pad(t.getUTCMonth() + 1)}-${pad(t.getUTCDate())}`;
}

// Date and time texts: YYYY-MM-DD, optionally with a wall-clock time and an
// offset ("Z" or ±HH:MM).
const TIME_TEXT = /^(\d{4})-(\d{2})-(\d{2})(?:[Tt](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?([Zz]|[+-]\d{2}:\d{2})?)?$/;

const MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

function daysInMonth(year, month) {
  const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  return month === 2 && leap ? 29 : MONTH_DAYS[month - 1];
}

// The one check of every date and time the server reads: the day, the time
// and the offset must exist. Date.parse rolls Feb 30 into March, 24:00 into
// the next day and takes year 0; these give null here, as Dec 32 and 25:00 do.
export function timeParts(text) {
  const m = typeof text === "string" ? TIME_TEXT.exec(text) : null;
  if (!m) return null;
  const [year, month, day] = [m[1], m[2], m[3]].map(Number);
  const [hour, minute, second] = [m[4], m[5], m[6]].map((v) => (v === undefined ? 0 : Number(v)));
  const offset = m[8] ?? null;
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  if (hour > 23 || minute > 59 || second > 59) return null;
  if (offset && offset.length === 6 && (Number(offset.slice(1, 3)) > 23 || Number(offset.slice(4)) > 59)) return null;
  const millis = m[7] === undefined ? 0 : Number(m[7].padEnd(3, "0").slice(0, 3));
  return { year, month, day, hour, minute, second, millis, hasTime: m[4] !== undefined, offset };
}

export function isDateText(text) {
  const p = timeParts(text);
  return p !== null && !p.hasTime;
}

// Milliseconds of an RFC 3339 time or a YYYY-MM-DD date (midnight UTC), or NaN.
export function timeMs(text) {
  if (timeParts(text) === null) return NaN;
  return Date.parse(text.length === 10 ? `${text}T00:00:00Z` : text.toUpperCase());
}

// A date, or a time with its offset ("T" and "Z" in capitals), as the tools take them.
export function isTimeText(text) {
  const p = timeParts(text);
  return p !== null && (!p.hasTime || p.offset !== null) && text === text.toUpperCase() && !Number.isNaN(timeMs(text));
}
