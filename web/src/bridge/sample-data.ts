// The browser preview's sample tables. They are written for the week whose Friday is
// 2026-09-18; sampleWorkspace moves them into the current week. Every name is invented.

import { defaultRules } from "../model/core/defaults";

export const SAMPLE_FRIDAY = "2026-09-18";
export const SAMPLE_YEAR = 2026;
export const SAMPLE_USER = "Robin";

export const SAMPLE_COMPANIES = [
  {
    id: "tolvane",
    name: "Tolvane",
    short: "Tolvane",
    role: "Fractional CTO",
    color: "#3d8f7c", tint: "#e9f3ef", mid: "#d5e8e0", deep: "#2a6657",
    prep: [
      "Bring the migration burn-down for the last two sprints.",
      "Ask who signs off the vendor contract.",
      "Check the on-call rota before promising dates.",
    ],
  },
  {
    id: "dunsey",
    name: "Dunsey",
    short: "Dunsey",
    role: "Product advisor",
    color: "#c0903a", tint: "#f7f0e2", mid: "#efe1c4", deep: "#8a6520",
    prep: [
      "Have the three pricing tiers on one page.",
      "Note which customers were interviewed this month.",
      "Keep the onboarding numbers from last week at hand.",
    ],
  },
  {
    id: "quorrin",
    name: "Quorrin",
    short: "Quorrin",
    role: "Interim head of data",
    color: "#7a6bb5", tint: "#eeecf6", mid: "#dedaf0", deep: "#55488a",
    prep: [
      "Confirm the warehouse cut-over window.",
      "Bring the forecast error by region.",
      "List the dashboards that still read the old tables.",
    ],
  },
  {
    id: "fennick-studio",
    name: "Fennick Studio",
    short: "Fennick",
    role: "Personal · hub calendar",
    color: "#306950", tint: "#e6efe6", mid: "#cfdcc8", deep: "#315c43",
    prep: [
      "Send the open invoices before Friday.",
      "Block time for the website copy.",
      "Review next week's travel.",
    ],
  },
];

export const SAMPLE_ACCOUNTS = [
  { id: "ai-3f9c21ab", label: "Claude · Studio" },
  { id: "ai-7d04e6c2", label: "Claude · Tolvane" },
  { id: "ai-a81b5f30", label: "Claude · Dunsey" },
  { id: "ai-c2e97d14", label: "Claude · Quorrin" },
  { id: "ai-5b6a0f88", label: "Codex · Studio" },
];

export const SAMPLE_SOURCES = [
  { id: "src-tolvane", label: "Tolvane", email: "robin@tolvane.example", co: "tolvane", cals: ["Tolvane", "Tolvane · Platform team"] },
  { id: "src-dunsey", label: "Dunsey", email: "robin@dunsey.example", co: "dunsey", cals: ["Dunsey"] },
  { id: "src-quorrin", label: "Quorrin", email: "robin@quorrin.example", co: "quorrin", cals: ["Quorrin", "Quorrin · Data"] },
  { id: "src-fennick", label: "Fennick Studio", email: "robin@fennick.example", co: "fennick-studio", cals: ["Fennick Studio"] },
  { id: "src-fennick-home", label: "Fennick Studio · Home", email: "", co: "fennick-studio", cals: ["Home"] },
];

export interface SampleProject {
  id: string;
  co: string;
  name: string;
  kind: string;
  people: string[];
  decisions: string[];
  notes: { title: string; date?: string; lines: number }[];
}

export const SAMPLE_PROJECTS: SampleProject[] = [
  {
    id: "prj-tvmig", co: "tolvane", name: "Platform migration", kind: "Architecture",
    people: ["Oren Pask", "Lia Tamsin"], decisions: ["Move the queue before the database."],
    notes: [{ title: "Migration sync", date: "Sep 15", lines: 6 }, { title: "Vendor call", date: "Sep 10", lines: 4 }],
  },
  {
    id: "prj-tvhire", co: "tolvane", name: "Engineering hiring", kind: "Hiring",
    people: ["Lia Tamsin"], decisions: [],
    notes: [{ title: "Hiring panel debrief", date: "Sep 14", lines: 5 }],
  },
  {
    id: "prj-dupric", co: "dunsey", name: "Pricing revamp", kind: "Product",
    people: ["Mara Quell", "Tobin Ashe"], decisions: ["Three tiers, no free plan."],
    notes: [{ title: "Pricing workshop", date: "Sep 16", lines: 8 }],
  },
  {
    id: "prj-duonbd", co: "dunsey", name: "Onboarding flow", kind: "Product",
    people: ["Tobin Ashe"], decisions: [], notes: [],
  },
  {
    id: "prj-quwh", co: "quorrin", name: "Data warehouse", kind: "Data platform",
    people: ["Ives Corran", "Nell Varga"], decisions: ["Cut over region by region."],
    notes: [{ title: "Warehouse stand-up", date: "Sep 17", lines: 3 }],
  },
  {
    id: "prj-qufcst", co: "quorrin", name: "Demand forecast", kind: "Analytics",
    people: ["Nell Varga"], decisions: [],
    notes: [{ title: "Forecast review", lines: 4 }],
  },
  {
    id: "prj-fesite", co: "fennick-studio", name: "Studio website", kind: "Project",
    people: [], decisions: [], notes: [],
  },
  {
    id: "prj-feadmn", co: "fennick-studio", name: "Invoices and admin", kind: "Admin",
    people: [], decisions: [], notes: [{ title: "Quarter close checklist", date: "not dated", lines: 2 }],
  },
];

export interface SampleEvent {
  id: string;
  co: string | null;
  cal: string;
  title: string;
  day: number;
  start: number;
  end: number;
  kind: string;
  people?: number;
  tool?: string;
  note?: string;
  project?: string;
  forId?: string;
  organizer?: boolean;
}

// day 0 is Monday; start and end are hours of the day.
export const SAMPLE_EVENTS: SampleEvent[] = [
  { id: "ev-brief-mon", co: null, cal: "Fennick Studio", title: "Morning brief", day: 0, start: 8, end: 8.25, kind: "brief" },
  { id: "ev-tv-standup-mon", co: "tolvane", cal: "Tolvane · Platform team", title: "Platform stand-up", day: 0, start: 9, end: 9.25, kind: "routine", people: 7, tool: "Meet", project: "prj-tvmig" },
  { id: "ev-du-kickoff", co: "dunsey", cal: "Dunsey", title: "Pricing kickoff", day: 0, start: 10.5, end: 11.5, kind: "meeting", people: 5, tool: "Zoom", project: "prj-dupric", organizer: true },
  { id: "ev-qu-sync-mon", co: "quorrin", cal: "Quorrin · Data", title: "Warehouse sync", day: 0, start: 13, end: 14, kind: "meeting", people: 4, tool: "Teams", project: "prj-quwh" },
  { id: "ev-fe-lunch-mon", co: "fennick-studio", cal: "Home", title: "Lunch", day: 0, start: 12, end: 13, kind: "routine" },
  { id: "ev-focus-mig", co: "tolvane", cal: "Tolvane", title: "Focus: migration runbook", day: 0, start: 15, end: 16.5, kind: "focus", forId: "cm-runbook", project: "prj-tvmig" },
  { id: "ev-tv-standup-tue", co: "tolvane", cal: "Tolvane · Platform team", title: "Platform stand-up", day: 1, start: 9, end: 9.25, kind: "routine", people: 7, tool: "Meet", project: "prj-tvmig" },
  { id: "ev-tv-arch", co: "tolvane", cal: "Tolvane", title: "Architecture review", day: 1, start: 10, end: 11, kind: "meeting", people: 6, tool: "Meet", project: "prj-tvmig", note: "Queue design, second pass." },
  { id: "ev-du-interviews", co: "dunsey", cal: "Dunsey", title: "Customer interviews", day: 1, start: 10.5, end: 11.5, kind: "meeting", people: 3, tool: "Zoom", project: "prj-dupric" },
  { id: "ev-qu-1on1", co: "quorrin", cal: "Quorrin", title: "1:1 with the data lead", day: 1, start: 14, end: 14.5, kind: "meeting", people: 2, tool: "Teams" },
  { id: "ev-focus-pricing", co: "dunsey", cal: "Dunsey", title: "Focus: pricing page draft", day: 1, start: 15, end: 16, kind: "focus", forId: "cm-pricing-page", project: "prj-dupric" },
  { id: "ev-tv-standup-wed", co: "tolvane", cal: "Tolvane · Platform team", title: "Platform stand-up", day: 2, start: 9, end: 9.25, kind: "routine", people: 7, tool: "Meet", project: "prj-tvmig" },
  { id: "ev-qu-forecast", co: "quorrin", cal: "Quorrin · Data", title: "Forecast review", day: 2, start: 11, end: 12, kind: "meeting", people: 5, tool: "Teams", project: "prj-qufcst" },
  { id: "ev-fe-site", co: "fennick-studio", cal: "Fennick Studio", title: "Website copy", day: 2, start: 13.5, end: 15, kind: "focus", project: "prj-fesite" },
  { id: "ev-tv-hiring", co: "tolvane", cal: "Tolvane", title: "Hiring panel", day: 2, start: 15.5, end: 16.5, kind: "meeting", people: 4, tool: "Meet", project: "prj-tvhire" },
  { id: "ev-du-weekly", co: "dunsey", cal: "Dunsey", title: "Product weekly", day: 2, start: 16, end: 17, kind: "meeting", people: 8, tool: "Zoom", project: "prj-duonbd" },
  { id: "ev-tv-standup-thu", co: "tolvane", cal: "Tolvane · Platform team", title: "Platform stand-up", day: 3, start: 9, end: 9.25, kind: "routine", people: 7, tool: "Meet", project: "prj-tvmig" },
  { id: "ev-qu-steer", co: "quorrin", cal: "Quorrin", title: "Data steering group", day: 3, start: 10, end: 11, kind: "meeting", people: 9, tool: "Teams", project: "prj-quwh" },
  { id: "ev-du-onboard", co: "dunsey", cal: "Dunsey", title: "Onboarding walkthrough", day: 3, start: 13, end: 14, kind: "meeting", people: 3, tool: "Zoom", project: "prj-duonbd" },
  { id: "ev-fe-holds", co: "fennick-studio", cal: "Home", title: "Holds: school run", day: 3, start: 15, end: 15.75, kind: "routine" },
  { id: "ev-tv-vendor", co: "tolvane", cal: "Tolvane", title: "Vendor contract call", day: 3, start: 16, end: 16.5, kind: "meeting", people: 3, tool: "Phone", project: "prj-tvmig" },
  { id: "ev-brief-fri", co: null, cal: "Fennick Studio", title: "Morning brief", day: 4, start: 8, end: 8.25, kind: "brief" },
  { id: "ev-tv-demo", co: "tolvane", cal: "Tolvane · Platform team", title: "Sprint demo", day: 4, start: 10, end: 11, kind: "meeting", people: 12, tool: "Meet", project: "prj-tvmig" },
  { id: "ev-qu-cutover", co: "quorrin", cal: "Quorrin · Data", title: "Cut-over go/no-go", day: 4, start: 11.5, end: 12, kind: "meeting", people: 6, tool: "Teams", project: "prj-quwh" },
  { id: "ev-du-retro", co: "dunsey", cal: "Dunsey", title: "Pricing retro", day: 4, start: 14, end: 15, kind: "meeting", people: 5, tool: "Zoom", project: "prj-dupric" },
  { id: "ev-fe-admin", co: "fennick-studio", cal: "Fennick Studio", title: "Invoices and week review", day: 4, start: 16, end: 17.5, kind: "routine", project: "prj-feadmn" },
];

export const SAMPLE_COMMITMENTS = [
  { id: "cm-runbook", co: "tolvane", project: "prj-tvmig", noteId: "prj-tvmig-note0", status: "confirmed", kind: "Commitment", text: "Write the migration runbook for the queue cut-over.", owner: null, due: "Sep 16", source: "Migration sync · line 3", evidence: "I'll have the runbook ready by Wednesday." },
  { id: "cm-pricing-page", co: "dunsey", project: "prj-dupric", noteId: "prj-dupric-note0", status: "confirmed", kind: "Commitment", text: "Draft the pricing page with the three tiers.", owner: null, due: "Sep 17", source: "Pricing workshop · line 5", evidence: "Robin drafts the page before the retro." },
  { id: "cm-forecast", co: "quorrin", project: "prj-qufcst", noteId: "prj-qufcst-note0", status: "candidate", kind: "Commitment", text: "Share the forecast error by region.", owner: null, due: "Sep 18", source: "Forecast review · line 2", evidence: "Can you send the error by region on Friday?" },
  { id: "cm-contract", co: "tolvane", project: "prj-tvmig", noteId: "prj-tvmig-note1", status: "waiting", kind: "Follow-up", text: "Send the signed vendor contract.", owner: "Oren Pask", due: "Sep 18", since: "Sep 14", source: "Vendor call · line 2", evidence: "Oren will send the signed copy." },
  { id: "cm-interviews", co: "dunsey", project: "prj-dupric", noteId: "prj-dupric-note0", status: "candidate", kind: "Follow-up", text: "Share the interview recordings.", owner: "Tobin Ashe", due: "Sep 21", since: "Sep 16", source: "Pricing workshop · line 7", evidence: "Tobin will upload the recordings." },
  { id: "cm-dashboards", co: "quorrin", project: "prj-quwh", noteId: "prj-quwh-note0", status: "confirmed", kind: "Commitment", text: "List the dashboards that still read the old tables.", owner: null, due: "Sep 15", source: "Warehouse stand-up · line 1", evidence: "I'll list the dashboards." },
  { id: "cm-panel", co: "tolvane", project: "prj-tvhire", noteId: "prj-tvhire-note0", status: "completed", kind: "Commitment", text: "Send panel feedback for the backend candidate.", owner: null, due: "Sep 15", done: "Sep 15", source: "Hiring panel debrief · line 4", evidence: "Feedback by Tuesday." },
  { id: "cm-invoices", co: "fennick-studio", project: "prj-feadmn", noteId: "prj-feadmn-note0", status: "confirmed", kind: "Commitment", text: "Send the September invoices.", owner: null, due: "Sep 18", source: "Quarter close checklist · line 1", evidence: "Invoices out by Friday." },
  { id: "cm-copy", co: "fennick-studio", project: "prj-fesite", noteId: "", status: "dismissed", kind: "Commitment", text: "Rewrite the studio about page.", owner: null, source: "Chat", evidence: "Maybe rewrite the about page." },
];

export const SAMPLE_PROPOSALS = [
  {
    id: "pr-mirror-arch", agent: "Calendar agent · Tolvane", co: "tolvane", action: "mirror-ask",
    text: "Architecture review overlaps Customer interviews at Dunsey. Copy it to the hub calendar and block Dunsey?",
    yes: "Copy and block", no: "Leave it", eventId: "ev-tv-arch",
  },
  {
    id: "pr-cover-forecast", agent: "Commitments agent", co: "quorrin", action: "commitment-cover",
    text: "Forecast review on Wednesday could cover “Share the forecast error by region”. Link them?",
    yes: "Link", no: "Keep separate", eventId: "ev-qu-forecast", commitmentId: "cm-forecast",
  },
  {
    id: "pr-focus-invoices", agent: "Plan agent", co: "fennick-studio", action: "focus-block",
    text: "Book 45 minutes on Thursday afternoon for the September invoices?",
    yes: "Book it", no: "Not now", commitmentId: "cm-invoices",
  },
];

export const SAMPLE_MESSAGES = [
  { id: "sample-m1", from: "user", text: "What needs me before Friday?", minutesAgo: 42 },
  { id: "sample-m2", from: "quenby", text: "Three things: the runbook for Tolvane, the pricing page for Dunsey, and the September invoices. The vendor contract is still with Oren.", minutesAgo: 41 },
  { id: "sample-m3", from: "quenby", text: "I left a card about the Tuesday overlap between Tolvane and Dunsey.", minutesAgo: 12 },
];

export const SAMPLE_AGENTS = [
  { id: "quenby", name: "Quenby", service: "Coordinator", base: "Coordinator v6", co: null, account: "Claude · Studio", status: "running", last: "06:00", next: "12:00" },
  { id: "commit", name: "Commitments agent", service: "Commitments", base: "Commitments v3", co: null, account: "Claude · Studio", status: "running", last: "06:00", next: "18:00" },
  { id: "attention", name: "Attention agent", service: "Attention", base: "Attention v2", co: null, account: "Claude · Studio", status: "running", last: "06:00", next: "12:00" },
  { id: "today", name: "Today agent", service: "Today", base: "Today v2", co: null, account: "Claude · Studio", status: "running", last: "06:00", next: "Tue 06:00" },
  { id: "plan", name: "Plan agent", service: "Plan", base: "Plan v3", co: null, account: "Claude · Studio", status: "running", last: "18:00", next: "18:00" },
  { id: "roadmap", name: "Roadmap agent", service: "Roadmap", base: "Roadmap v8", co: null, account: "Claude · Studio", status: "running", next: "On change" },
  { id: "cal-tolvane", name: "Calendar agent", service: "Calendar", base: "Calendar v5", co: "tolvane", account: "Claude · Tolvane", status: "running", last: "06:00", next: "12:00" },
  { id: "cal-dunsey", name: "Calendar agent", service: "Calendar", base: "Calendar v5", co: "dunsey", account: "Claude · Dunsey", status: "running", last: "06:00", next: "12:00" },
  { id: "cal-quorrin", name: "Calendar agent", service: "Calendar", base: "Calendar v4", co: "quorrin", account: "Claude · Quorrin", status: "stale", last: "Mon 18:00", next: "12:00" },
  { id: "custom-k3v9qa", name: "Invoice chaser", service: "Custom", base: "Custom", co: "fennick-studio", account: "Codex · Studio", status: "idle", next: "Not scheduled" },
];

export const SAMPLE_AGENT_CONFIGS: Record<string, Record<string, unknown>> = {
  "cal-tolvane": { schedule: { "06:00": true, "12:00": true, "18:00": true, "On change": false } },
  commit: { improvements: "Treat anything said in a hiring panel as confidential." },
  "custom-k3v9qa": {
    improvements: "Look for invoices older than 30 days and draft a friendly reminder.",
    mcps: ["Zarn MCP"],
    model: "gpt-5-codex",
  },
};

export interface SampleRoadmap {
  id: string;
  co: string;
  name: string;
  outcome: string;
  start: string;
  weeks: number;
  count: number;
  capacity: number;
  dimensions: { id: string; name: string; goal: string; color: string; milestone: { title: string; sprint: string; status: string } }[];
  tasks: { id: string; dim: string; title: string; deliverable: string; pts: number; sprint: string | null; status: string; art: string[] }[];
}

export const SAMPLE_ROADMAPS: SampleRoadmap[] = [
  {
    id: "rm-tvplat", co: "tolvane", name: "Platform migration",
    outcome: "Every service runs on the new platform with no customer-facing downtime.",
    start: "2026-09-02", weeks: 2, count: 4, capacity: 14,
    dimensions: [
      { id: "D1", name: "Queue", goal: "Messages flow through the new queue", color: "#3d8f7c", milestone: { title: "Queue live", sprint: "S2", status: "on-track" } },
      { id: "D2", name: "Database", goal: "Primary data on the managed cluster", color: "#306950", milestone: { title: "Database cut over", sprint: "S3", status: "at-risk" } },
      { id: "D3", name: "Operations", goal: "On-call can run the new platform", color: "#c0903a", milestone: { title: "Runbooks signed off", sprint: "S4", status: "on-track" } },
    ],
    tasks: [
      { id: "T-01", dim: "D1", title: "Queue topology", deliverable: "Diagram of topics and consumers reviewed by the team.", pts: 3, sprint: "S1", status: "done", art: ["diagram"] },
      { id: "T-02", dim: "D1", title: "Dual-write shim", deliverable: "Shim merged with tests for both paths.", pts: 5, sprint: "S1", status: "done", art: ["repo", "test"] },
      { id: "T-03", dim: "D1", title: "Consumer switch", deliverable: "All consumers read from the new queue in staging.", pts: 5, sprint: "S2", status: "active", art: ["env"] },
      { id: "T-04", dim: "D2", title: "Schema freeze", deliverable: "ADR recording the frozen schema.", pts: 2, sprint: "S2", status: "planned", art: ["adr"] },
      { id: "T-05", dim: "D2", title: "Replication rehearsal", deliverable: "Rehearsal log with timings.", pts: 8, sprint: "S3", status: "risk", art: ["doc", "test"] },
      { id: "T-06", dim: "D2", title: "Cut-over weekend", deliverable: "Cut-over done and verified.", pts: 5, sprint: "S3", status: "planned", art: ["demo"] },
      { id: "T-07", dim: "D3", title: "Runbook draft", deliverable: "Runbook reviewed by on-call.", pts: 3, sprint: "S2", status: "active", art: ["doc"] },
      { id: "T-08", dim: "D3", title: "Alert tuning", deliverable: "Alert thresholds agreed and deployed.", pts: 3, sprint: null, status: "proposed", art: ["env"] },
      { id: "T-09", dim: "D3", title: "Game day", deliverable: "Game day held, findings filed.", pts: 5, sprint: "S4", status: "planned", art: ["demo", "doc"] },
    ],
  },
  {
    id: "rm-dupric", co: "dunsey", name: "Pricing revamp",
    outcome: "Customers pick a plan without talking to sales.",
    start: "2026-09-16", weeks: 2, count: 3, capacity: 10,
    dimensions: [
      { id: "D1", name: "Research", goal: "We know what customers pay for", color: "#c0903a", milestone: { title: "Findings shared", sprint: "S1", status: "reached" } },
      { id: "D2", name: "Pricing page", goal: "A page that sells the tiers", color: "#7a6bb5", milestone: { title: "Page live", sprint: "S3", status: "on-track" } },
    ],
    tasks: [
      { id: "T-01", dim: "D1", title: "Interview synthesis", deliverable: "Findings document shared with the team.", pts: 3, sprint: "S1", status: "done", art: ["doc"] },
      { id: "T-02", dim: "D2", title: "Tier comparison table", deliverable: "Table approved by the founders.", pts: 2, sprint: "S2", status: "planned", art: ["doc"] },
      { id: "T-03", dim: "D2", title: "Checkout changes", deliverable: "Checkout handles the three tiers in staging.", pts: 5, sprint: "S3", status: "planned", art: ["repo", "env"] },
    ],
  },
  {
    id: "rm-quwh", co: "quorrin", name: "Warehouse cut-over",
    outcome: "Reporting reads only from the new warehouse.",
    start: "2026-08-26", weeks: 3, count: 3, capacity: 12,
    dimensions: [
      { id: "D1", name: "Pipelines", goal: "Every pipeline writes to the new warehouse", color: "#5b7fa6", milestone: { title: "Pipelines moved", sprint: "S2", status: "on-track" } },
    ],
    tasks: [
      { id: "T-01", dim: "D1", title: "Region one pipelines", deliverable: "Region one loads nightly into the new warehouse.", pts: 5, sprint: "S1", status: "done", art: ["repo"] },
      { id: "T-02", dim: "D1", title: "Dashboard inventory", deliverable: "List of dashboards with their source tables.", pts: 2, sprint: "S2", status: "active", art: ["doc"] },
    ],
  },
];

export const SAMPLE_PLAYBOOKS = [
  {
    eventId: "ev-tv-arch",
    steps: [
      { t: "Recap last review", d: "Two open questions on retries.", min: 5 },
      { t: "Walk the queue design", min: 30 },
      { t: "Agree owners", min: 5 },
    ],
  },
  {
    eventId: "ev-du-kickoff",
    steps: [
      { t: "Goals for the revamp", min: 10 },
      { t: "Interview plan", d: "Who, when, which questions.", min: 20 },
      { t: "Next steps" },
    ],
  },
  {
    eventId: "ev-missing",
    steps: [{ t: "This event is not in the sample", min: 5 }],
  },
];

export const SAMPLE_PREP: Record<string, string[]> = {
  "prep_ev-tv-arch": ["Read the retry notes from last week.", "Bring the load-test numbers."],
  "prep_ev-du-kickoff": ["Skim the churn report.", "Have the current price list open."],
};

export const SAMPLE_PEOPLE_NAMES = [
  [
    { name: "Oren Pask", role: "Platform lead" },
    { name: "Lia Tamsin", role: "Backend engineer" },
  ],
  [
    { name: "Mara Quell", role: "Product manager" },
    { name: "Tobin Ashe", role: "Designer" },
  ],
];

// The sample's rules are the default ones.
export const SAMPLE_RULES = defaultRules();
