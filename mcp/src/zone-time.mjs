// Wall-clock times in an IANA zone and the instants they name.

const formats = new Map();

function wallFormat(zone) {
  let f = formats.get(zone);
  if (!f) {
    f = new Intl.DateTimeFormat("en-US", {
      timeZone: zone,
      hourCycle: "h23",
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      second: "2-digit",
    });
    formats.set(zone, f);
  }
  return f;
}

function offsetMinutes(zone, ms) {
  try {
    const parts = wallFormat(zone).formatToParts(new Date(ms));
    const get = (t) => Number(parts.find((p) => p.type === t).value);
    const asUtc = Date.UTC(get("year"), get("month") - 1, get("day"), get("hour"), get("minute"), get("second"));
    return Math.round((asUtc - Math.floor(ms / 1000) * 1000) / 60000);
  } catch {
    return -new Date(ms).getTimezoneOffset();
  }
}

// The instant of a wall-clock date and "HH:mm" in the zone.
export function zonedMs(date, hhmm, zone) {
  const [y, m, d] = date.split("-").map(Number);
  const [hh, mm] = hhmm.split(":").map(Number);
  const wall = Date.UTC(y, m - 1, d, hh, mm);
  let ms = wall - offsetMinutes(zone, wall) * 60000;
  ms = wall - offsetMinutes(zone, ms) * 60000;
  return ms;
}

const pad = (n) => String(n).padStart(2, "0");

// RFC 3339 in the zone's wall-clock time with its offset.
export function zonedText(ms, zone) {
  const off = offsetMinutes(zone, ms);
  const t = new Date(ms + off * 60000);
  const sign = off < 0 ? "-" : "+";
  const abs = Math.abs(off);
  return `${t.getUTCFullYear()}-${pad(t.getUTCMonth() + 1)}-${pad(t.getUTCDate())}T${pad(t.getUTCHours())}:${pad(t.getUTCMinutes())}:${pad(t.getUTCSeconds())}${sign}${pad(Math.floor(abs / 60))}:${pad(abs % 60)}`;
}

// ISO weekday, 1 = Monday, of a YYYY-MM-DD date.
export function weekday(date) {
  const [y, m, d] = date.split("-").map(Number);
  return ((new Date(Date.UTC(y, m - 1, d)).getUTCDay() + 6) % 7) + 1;
}
