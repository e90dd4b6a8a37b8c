// A small workspace of two companies (and the user's hub) that the tool tests share.
export function fixture() {
  return {
    companies: [
      { id: "acme", name: "Acme, Inc.", short: "Acme", role: "Advisor", color: "#2f6fd6", sort: 1 },
      { id: "globex", name: "Globex", short: "Globex", role: "CTO", color: "#c2410c", sort: 2 },
      { id: "home", name: "Home", short: "Home", role: "Personal · hub calendar", color: "#15803d", sort: 3 },
    ],
    projects: [
      { id: "prj-launch", co: "acme", name: "Launch", kind: "Project", people: ["Ana"], decisions: [], sort: 1 },
      { id: "prj-infra", co: "globex", name: "Infra", kind: "Project", people: [], decisions: [], sort: 2 },
    ],
    events: [
      { id: "ev-a1", co: "acme", title: "Acme board review", start: "2026-12-15T10:00:00+00:00", end: "2026-12-15T11:00:00+00:00", kind: "meeting", externalId: "x1", calendarId: "primary", calendarName: "Work", response: "accepted", people: 5, sort: 1 },
      { id: "ev-g1", co: "globex", title: "Globex secret merger sync", start: "2026-12-15T14:00:00+00:00", end: "2026-12-15T15:00:00+00:00", kind: "meeting", externalId: "y1", calendarId: "primary", calendarName: "Work", response: "accepted", people: 3, sort: 2 },
      { id: "ev-a2", co: "acme", title: "Acme pricing workshop", start: "2026-12-16T09:00:00+00:00", end: "2026-12-16T10:30:00+00:00", kind: "meeting", externalId: "x2", calendarId: "primary", calendarName: "Work", sort: 3 },
    ],
    commitments: [
      { id: "cm-a1", co: "acme", status: "confirmed", kind: "Commitment", text: "Send the pricing deck to Ana", dueDate: "2026-12-16", due: "Dec 16", createdAt: "2026-12-01T09:00:00+00:00", sort: 1, custom: "kept" },
      { id: "cm-g1", co: "globex", status: "candidate", kind: "Follow-up", text: "Globex legal review of the merger", owner: "Bo", createdAt: "2026-12-02T09:00:00+00:00", sort: 2 },
    ],
    notes: [
      { id: "note-a1", co: "acme", projectId: "prj-launch", title: "Launch sync", date: "2026-12-14", text: "Ana: we ship in January.\nI will send the pricing deck by Wednesday.", lines: 2, analyzed: false, sort: 1 },
      { id: "note-g1", co: "globex", title: "Merger call", date: "2026-12-13", text: "Confidential merger terms.", lines: 1, analyzed: true, summary: "Merger terms", sort: 2 },
    ],
    people: [
      { id: "pe-ana", co: "acme", name: "Ana", role: "PM", capacity: 8, sort: 1 },
      { id: "pe-bo", co: "globex", name: "Bo", role: "Lawyer", capacity: 5, sort: 2 },
    ],
    agents: [
      { id: "cal-acme", name: "Acme calendar", service: "Calendar", co: "acme", base: "calendar", status: "running", config: {}, sort: 1 },
      { id: "cal-globex", name: "Globex calendar", service: "Calendar", co: "globex", base: "calendar", status: "running", config: {}, sort: 2 },
      { id: "notes", name: "Notes agent", service: "Notes", co: null, base: "notes", status: "running", config: {}, sort: 3 },
      { id: "commit", name: "Commitments agent", service: "Commitments", co: null, base: "commitments", status: "running", config: {}, sort: 4 },
      { id: "today", name: "Today agent", service: "Today", co: null, base: "today", status: "running", config: {}, sort: 5 },
      { id: "roadmap", name: "Roadmap agent", service: "Roadmap", co: null, base: "roadmap", status: "running", config: {}, sort: 6 },
    ],
    roadmaps: [
      { id: "rm-acme", co: "acme", name: "Acme launch program", outcome: "Launch v1", start: "2026-12-07", weeks: 2, count: 6, capacity: 20,
        dimensions: [{ id: "d1", name: "Product", goal: "Ship", color: "#2f6fd6" }],
        tasks: [{ id: "T-01", dim: "d1", title: "Pricing page", pts: 3, sprint: "S1", status: "active", owner: "Ana" }],
        version: 1, history: [], lang: "en", sort: 1 },
    ],
    program_docs: [
      { id: "pd-a1", roadmapId: "rm-acme", co: "acme", title: "Goals", kind: "goals", text: "Launch in January.", lines: 1, sort: 1 },
    ],
    settings: {
      profile: { name: "Sam", timeZone: "UTC", hubCo: "home", onboarded: true },
      rules: { writeMode: "review" },
    },
  };
}
