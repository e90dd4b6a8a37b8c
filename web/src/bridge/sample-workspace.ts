// The browser preview's workspace: the sample tables moved into the week of `now`.
import { DateTime } from "luxon";
import { emptyWorkspace } from "./empty-workspace";
import { sampleUpdates } from "./sample-updates";
import {
  SAMPLE_ACCOUNTS,
  SAMPLE_AGENT_CONFIGS,
  SAMPLE_AGENTS,
  SAMPLE_COMMITMENTS,
  SAMPLE_COMPANIES,
  SAMPLE_EVENTS,
  SAMPLE_FRIDAY,
  SAMPLE_MESSAGES,
  SAMPLE_PEOPLE_NAMES,
  SAMPLE_PLAYBOOKS,
  SAMPLE_PREP,
  SAMPLE_PROJECTS,
  SAMPLE_PROPOSALS,
  SAMPLE_ROADMAPS,
  SAMPLE_RULES,
  SAMPLE_SOURCES,
  SAMPLE_USER,
  SAMPLE_YEAR,
} from "./sample-data";
import { defaultRules, defaultSchedule, systemZone } from "../model/core/defaults";
import { mirrorDecisionKey } from "../model/calendar/mirror-key";
import type {
  AgentDoc,
  CommitmentDoc,
  EventDoc,
  MirrorRule,
  NoteDoc,
  PersonDoc,
  PlaybookDoc,
  ProposalDoc,
  RoadmapDoc,
  RoadmapTask,
  SourceDoc,
  WorkspaceSnapshot,
} from "../model/core/records";

const LOCALE = "en-US";

const SAMPLE_MIRROR_RULES: MirrorRule[] = [
  { id: "mr-reviews", code: "reviews", action: "keep", note: "Reviews always reach the hub", priority: 1, match: { title: ["review"] } },
  { id: "mr-tv-late", co: "tolvane", code: "late", action: "skip", note: "Nothing after six", priority: 2, match: { after: "18:00" } },
];

const SERVICE_BASES: Record<string, string> = {
  Coordinator: "coordinator",
  Calendar: "calendar",
  Commitments: "commitments",
  Attention: "attention",
  Today: "today",
  Plan: "plan",
  Roadmap: "roadmap",
};

export interface SampleClock {
  zone: string;
  now: DateTime;
  /** Monday 00:00 of the week that holds `now`. */
  monday: DateTime;
  /** Days from the sample week to the current week. */
  shift: number;
}

/** The zone of `now` when it carries one, else the system zone. */
export function sampleClock(now: DateTime | Date | number): SampleClock {
  const zone = DateTime.isDateTime(now) ? (now.zoneName ?? systemZone()) : systemZone();
  const at = DateTime.isDateTime(now) ? now.setZone(zone) : DateTime.fromMillis(now instanceof Date ? now.getTime() : now, { zone });
  const monday = at.startOf("day").minus({ days: at.weekday - 1 });
  const currentFriday = monday.plus({ days: 4 });
  const sampleFriday = DateTime.fromISO(SAMPLE_FRIDAY, { zone }).startOf("day");
  const shift = Math.round(currentFriday.diff(sampleFriday, "days").days);
  return { zone, now: at, monday, shift };
}

export interface ShiftedDate {
  label: string | null;
  iso: string | null;
}

/** "Sep 17" read in the sample year and moved into the current week. */
export function shiftSampleDate(text: string | undefined, clock: SampleClock): ShiftedDate {
  if (text === undefined || text === null) return { label: null, iso: null };
  const read = DateTime.fromFormat(`${text} ${SAMPLE_YEAR}`, "LLL d yyyy", { zone: clock.zone, locale: LOCALE });
  if (!read.isValid) return { label: text, iso: null };
  const moved = read.plus({ days: clock.shift });
  return { label: moved.toFormat("LLL d", { locale: LOCALE }), iso: moved.toISODate() };
}

function isoTime(dt: DateTime): string {
  return dt.toISO({ suppressMilliseconds: true }) ?? "";
}

function atHour(day: DateTime, hours: number): DateTime {
  const minutes = Math.round(hours * 60);
  // Wall-clock time of that day, so a sample meeting at 9:00 stays at 9:00 in a DST week.
  return day.set({ hour: Math.floor(minutes / 60), minute: minutes % 60, second: 0, millisecond: 0 });
}

export function sampleWorkspace(now: DateTime | Date | number): WorkspaceSnapshot {
  const clock = sampleClock(now);
  const nowIso = isoTime(clock.now);
  const today = clock.now.toISODate();
  const ws = emptyWorkspace();

  ws.companies = SAMPLE_COMPANIES.map((c, i) => ({ ...c, prep: [...c.prep], sort: i }));

  const events: EventDoc[] = SAMPLE_EVENTS.map((e, i) => {
    const day = clock.monday.plus({ days: e.day });
    const source =
      SAMPLE_SOURCES.find((s) => s.co === e.co && s.cals.includes(e.cal)) ?? SAMPLE_SOURCES.find((s) => s.cals.includes(e.cal));
    const calIndex = source ? source.cals.indexOf(e.cal) : 0;
    return {
      id: e.id,
      co: e.co ?? null,
      calendarId: source ? `${source.id}-cal${calIndex}` : "",
      calendarName: e.cal,
      externalId: `ext-${e.id}`,
      title: e.title,
      start: isoTime(atHour(day, e.start)),
      end: isoTime(atHour(day, e.end)),
      kind: e.kind,
      source: "local",
      status: "confirmed",
      response: "accepted",
      organizer: e.organizer ?? false,
      people: e.people ?? 1,
      tool: e.tool ?? "",
      note: e.note ?? "",
      project: e.project ?? null,
      forId: e.forId ?? null,
      sort: i,
    };
  });
  ws.events = events;

  ws.commitments = SAMPLE_COMMITMENTS.map((c, i): CommitmentDoc => {
    const { due, since, done, ...rest } = c as typeof c & { since?: string; done?: string };
    const dueDate = shiftSampleDate(due, clock);
    const sinceDate = shiftSampleDate(since, clock);
    const doneDate = shiftSampleDate(done, clock);
    const doc: CommitmentDoc = {
      ...rest,
      dueDate: dueDate.iso,
      since: sinceDate.label,
      createdAt: nowIso,
      sort: i,
    };
    if (dueDate.label !== null) doc.due = dueDate.label;
    if (doneDate.label !== null) doc.done = doneDate.label;
    if (doneDate.iso !== null) doc.doneDate = doneDate.iso;
    return doc;
  });

  ws.proposals = SAMPLE_PROPOSALS.map((p, i): ProposalDoc => {
    const { eventId, commitmentId, ...rest } = p as typeof p & { eventId?: string; commitmentId?: string };
    const payload: Record<string, unknown> = {};
    if (eventId) payload.eventId = eventId;
    if (commitmentId) payload.commitmentId = commitmentId;
    const event = events.find((e) => e.id === eventId);
    if (p.action === "mirror-ask" && event?.co && event.externalId) {
      payload.decisionKey = mirrorDecisionKey(event.co, event.externalId);
    }
    const doc: ProposalDoc = { ...rest, payload, status: "open", createdAt: nowIso, sort: i };
    const calendarAgent = /^Calendar agent · (.+)$/.exec(p.agent);
    if (calendarAgent) doc.agentId = `cal-${calendarAgent[1]!.toLowerCase()}`;
    return doc;
  });

  ws.messages = SAMPLE_MESSAGES.map((m, i) => {
    const at = clock.now.minus({ minutes: m.minutesAgo });
    return { id: m.id, from: m.from, text: m.text, at: isoTime(at), sort: at.toMillis() + i };
  });

  ws.ai_accounts = SAMPLE_ACCOUNTS.map((a, i) => {
    const codex = a.label.startsWith("Codex");
    return {
      id: a.id,
      provider: codex ? "codex" : "claude",
      label: a.label,
      email: null,
      status: codex ? "pending" : "connected",
      createdAt: isoTime(clock.now.minus({ days: 30 })),
      sort: i,
    };
  });

  const createdAt = clock.now.minus({ days: 30 });
  ws.agents = SAMPLE_AGENTS.map((a, i): AgentDoc => {
    const version = /v(\d+)/.exec(a.base);
    const account = SAMPLE_ACCOUNTS.find((acc) => acc.label === a.account);
    const doc: AgentDoc = {
      id: a.id,
      name: a.name,
      service: a.service,
      co: a.co,
      base: SERVICE_BASES[a.service] ?? "blank",
      baseVersion: version ? Number(version[1]) : 1,
      accountId: account ? account.id : null,
      status: a.status,
      createdAt: isoTime(createdAt),
      config: JSON.parse(JSON.stringify(SAMPLE_AGENT_CONFIGS[a.id] ?? {})),
      next: a.next,
      sort: createdAt.toMillis() + i,
    };
    if (a.last) doc.last = a.last;
    return doc;
  });

  ws.sources = SAMPLE_SOURCES.map((s, i): SourceDoc => ({
    id: s.id,
    label: s.label,
    email: s.email,
    co: s.co,
    status: "connected",
    cals: s.cals.map((n, k) => ({ id: `${s.id}-cal${k}`, n, on: true, primary: k === 0 })),
    sort: i,
  }));

  ws.projects = SAMPLE_PROJECTS.map(({ notes: _notes, ...p }, i) => ({
    ...p,
    people: [...p.people],
    decisions: [...p.decisions],
    sort: i,
  }));

  const notes: NoteDoc[] = [];
  for (const p of SAMPLE_PROJECTS) {
    p.notes.forEach((n, k) => {
      const date = shiftSampleDate(n.date, clock);
      const lines = Array.from({ length: n.lines }, (_, j) => `Sample line ${j + 1}`);
      notes.push({
        id: `${p.id}-note${k}`,
        projectId: p.id,
        co: p.co,
        title: n.title,
        date: date.iso ?? today ?? "",
        text: lines.join("\n"),
        lines: n.lines,
        analyzed: true,
        source: "sample",
        sort: notes.length,
      });
    });
  }
  ws.notes = notes;
  // What the Notes agent wrote back on one note, and one it has not read yet.
  const analysed = notes.find((n) => n.id === "prj-tvmig-note0");
  if (analysed) {
    analysed.summary = "The queue moves first; the database follows once the runbook is agreed.";
    analysed.decisions = ["Cut over the queue on a weekday morning."];
    analysed.people = ["Oren Pask", "Lia Tamsin", "Speaker 2"];
  }
  const unread = notes.find((n) => n.id === "prj-qufcst-note0");
  if (unread) unread.analyzed = false;

  const roadmaps: RoadmapDoc[] = SAMPLE_ROADMAPS.map((r, i) => {
    const start = DateTime.fromISO(r.start, { zone: clock.zone }).plus({ days: clock.shift });
    const monday = start.minus({ days: start.weekday - 1 });
    return {
      id: r.id,
      co: r.co,
      name: r.name,
      outcome: r.outcome,
      start: monday.toISODate() ?? r.start,
      weeks: r.weeks,
      count: r.count,
      capacity: r.capacity,
      goals: {},
      sync: {},
      dimensions: JSON.parse(JSON.stringify(r.dimensions)),
      tasks: r.tasks.map((t): RoadmapTask => ({ ...t, art: [...t.art], owner: null, replaces: null })),
      draft: null,
      sort: i,
    };
  });

  const programCompanies: string[] = [];
  for (const r of roadmaps) if (r.co && !programCompanies.includes(r.co)) programCompanies.push(r.co);
  const people: PersonDoc[] = [];
  programCompanies.slice(0, 2).forEach((co, position) => {
    const names = SAMPLE_PEOPLE_NAMES[position] ?? [];
    (["a", "b"] as const).forEach((letter, k) => {
      const person = names[k];
      people.push({
        id: `pe-sample-${position}${letter}`,
        co,
        name: person?.name ?? `Team member ${position}${letter}`,
        role: person?.role ?? "",
        capacity: k === 0 ? 10 : 8,
        sort: people.length,
      });
    });
  });
  ws.people = people;

  const first = roadmaps[0];
  if (first) {
    const owners = people.filter((p) => p.co === first.co);
    let turn = 0;
    first.tasks?.forEach((task, position) => {
      if (position % 3 !== 0 || task.status === "proposed" || owners.length === 0) return;
      task.owner = owners[turn % owners.length]!.id;
      turn += 1;
    });
  }
  ws.roadmaps = roadmaps;

  ws.playbooks = SAMPLE_PLAYBOOKS.filter((p) => events.some((e) => e.id === p.eventId)).map((p): PlaybookDoc => ({
    id: p.eventId,
    steps: p.steps.map((s) => ({ ...s })),
    prep: [...(SAMPLE_PREP[`prep_${p.eventId}`] ?? [])],
  }));

  if (first) {
    ws.program_docs = [
      {
        id: "pd-sample",
        roadmapId: first.id,
        co: first.co ?? "",
        title: "Program brief",
        kind: "goals",
        text: [
          "Move every service to the new platform before the end of the quarter.",
          "No customer-facing downtime; a short read-only window is acceptable.",
          "On-call must be able to run the platform without the migration team.",
        ].join("\n"),
        lines: 3,
        sort: 0,
      },
    ];
    ws.risks = [
      {
        id: "rk-sample",
        roadmapId: first.id,
        co: first.co ?? "",
        title: "Replication lag during the cut-over weekend",
        impact: "high",
        likelihood: "medium",
        owner: people[0]?.id ?? null,
        mitigation: "Rehearse twice and keep the old primary warm for a day.",
        status: "open",
        source: "you",
        createdAt: nowIso,
        sort: 0,
      },
    ];
    const shared = sampleUpdates(first, clock.now);
    ws.program_updates = shared.updates;
    ws.publications = shared.publications;
  }

  ws.settings = {
    rules: { ...defaultRules(), ...JSON.parse(JSON.stringify(SAMPLE_RULES)) },
    runner: { lastCheck: "06:00", next: "12:00", schedule: defaultSchedule() },
    profile: { name: SAMPLE_USER, timeZone: clock.zone, hubCo: null, onboarded: true },
    mirror_rules: SAMPLE_MIRROR_RULES,
  };
  return ws;
}
