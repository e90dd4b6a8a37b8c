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

export function isDateText(text) {
  if (typeof text !== "string" || !/^\d{4}-\d{2}-\d{2}$/.test(text)) return false;
  return addDays(text, 0) === text;
}

// Milliseconds of an RFC 3339 time or a YYYY-MM-DD date (midnight UTC), or NaN.
export function timeMs(text) {
  if (typeof text !== "string") return NaN;
  return Date.parse(text.length === 10 ? `${text}T00:00:00Z` : text);
}

export function isTimeText(text) {
  return typeof text === "string" &&
    /^\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:\d{2}))?$/.test(text) &&
    !Number.isNaN(timeMs(text));
}
