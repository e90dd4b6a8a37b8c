// The calendar the card suites decide on: three Acme meetings and one of Globex's, both
// companies' connected calendars, a candidate commitment and the Plan agent.
import { at } from "./days.mjs";

// One accepted meeting of its company's primary calendar, `day` days from tomorrow.
const meeting = (id, key, co, title, day, from, to) => ({
  id,
  co,
  title,
  start: at(day, from),
  end: at(day, to),
  kind: "meeting",
  externalId: `x-${key}`,
  calendarId: "primary",
  calendarName: "Work",
  response: "accepted",
  sort: 1,
});

// Adds it to a fixture. globexDay: the day of Globex's meeting; docId: the stored id of a meeting
// from its company and key; acmeCalendars: calendars Acme's source carries beside its primary one.
export function addCardCalendar(f, { globexDay = 0, docId = (co, key) => key, acmeCalendars = [] } = {}) {
  const m = (key, co, ...when) => meeting(docId(co, key), key, co, ...when);
  f.events = [
    m("ev-a1", "acme", "Acme board review", 0, "10:00", "11:00"),
    m("ev-a2", "acme", "Acme pricing workshop", 1, "09:00", "10:30"),
    m("ev-a3", "acme", "Acme standup", 2, "09:00", "09:15"),
    m("ev-g1", "globex", "Globex secret merger sync", globexDay, "14:00", "15:00"),
  ];
  f.commitments.push({
    id: "cm-a2",
    co: "acme",
    status: "candidate",
    kind: "Commitment",
    text: "Book the offsite venue",
    createdAt: "2026-12-01T09:00:00+00:00",
    sort: 3,
  });
  f.sources = [
    {
      id: "src-acme",
      co: "acme",
      label: "Acme",
      status: "connected",
      cals: [{ id: "primary", n: "Work", on: true, primary: true }, ...acmeCalendars],
      sort: 1,
    },
    {
      id: "src-globex",
      co: "globex",
      label: "Globex",
      status: "connected",
      cals: [{ id: "primary", n: "Work", on: true, primary: true }],
      sort: 2,
    },
  ];
  f.agents.push({ id: "plan", name: "Plan agent", service: "Plan", co: null, base: "plan", status: "running", config: {}, sort: 7 });
  return f;
}
