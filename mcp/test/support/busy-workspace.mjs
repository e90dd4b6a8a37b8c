// A workspace at the calendar's bounds: three companies (one the hub), each with `perCompany`
// meetings over the 14 days the calendars are read, a Calendar agent each, and open cards for
// the user to decide while an agent works. Tests and the lock benchmark share it.
const HOUR = 3_600_000;

export function busySnapshot(perCompany, { now = Date.now(), cards = 8 } = {}) {
  const first = Math.ceil(now / HOUR) * HOUR;
  const at = (ms) => new Date(ms).toISOString().replace(".000Z", "+00:00");
  const cos = ["acme", "globex", "home"];
  const events = [];
  cos.forEach((co, c) => {
    for (let i = 0; i < perCompany; i += 1) {
      // Spread over 13 days, a quarter hour apart within each company, offset between companies.
      const start = first + Math.floor((i * 13 * 24 * HOUR) / perCompany / 900_000) * 900_000 + c * 600_000;
      events.push({
        id: `ev-${co}-${i}`,
        co,
        calendarId: `${co}-work`,
        calendarName: "Work",
        externalId: `${co}-x${i}`,
        title: `${co} meeting ${i}`,
        start: at(start),
        end: at(start + HOUR / 2),
        kind: "meeting",
        status: "confirmed",
        response: "accepted",
        organizer: i % 50 === 0,
        people: 3,
        sort: start,
      });
    }
  });
  return {
    companies: cos.map((id, i) => ({ id, name: id, short: id[0].toUpperCase() + id.slice(1), sort: i + 1 })),
    sources: cos.map((co, i) => ({
      id: `src-${co}`,
      co,
      label: co,
      status: "connected",
      cals: [{ id: `${co}-work`, n: "Work", on: true, primary: true }],
      sort: i + 1,
    })),
    agents: cos.map((co, i) => ({
      id: `cal-${co}`,
      name: "Calendar agent",
      service: "Calendar",
      co,
      base: "calendar",
      status: "running",
      config: {},
      sort: i + 1,
    })),
    events,
    proposals: Array.from({ length: cards }, (_, i) => ({
      id: `pr-user-${i}`,
      agentId: "quenby",
      agent: "Quenby",
      co: null,
      text: `Card ${i} for the user`,
      action: "review",
      payload: {},
      status: "open",
      sort: i,
    })),
    settings: {
      profile: { name: "Sam", timeZone: "UTC", hubCo: "home", onboarded: true },
      rules: { writeMode: "review" },
    },
  };
}
