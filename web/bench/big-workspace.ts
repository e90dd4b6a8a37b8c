// A large, deterministic workspace for the benchmarks: ten companies, a year of events, and
// one crowded week (the week of `monday`) with a chosen number of its own.
import { DateTime } from "luxon";
import { companyPalettes } from "../src/model/core/colours";
import { mirrorDecisionKey } from "../src/model/calendar/mirror";
import type { CommitmentDoc, EventDoc, NoteDoc, ProjectDoc, WorkspaceState } from "../src/model/core/records";
import { COLLECTIONS } from "../src/model/core/collections";

export interface BigOptions {
  companies?: number;
  events?: number;
  weekEvents?: number;
  monday?: string;
  zone?: string;
}

function lcg(seed: number) {
  let x = seed >>> 0;
  return () => {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    return x / 4294967296;
  };
}

const TITLES = ["Architecture review", "Weekly sync", "Customer call", "Hiring panel", "Team lunch", "Planning", "1:1", "Busy", "Retro", "Focus time"];

export function bigWorkspace(options: BigOptions = {}): WorkspaceState {
  const { companies: coCount = 10, events: total = 20_000, weekEvents = 2_000, monday = "2026-09-14", zone = "Europe/Berlin" } = options;
  const random = lcg(42);
  const pick = <T,>(list: readonly T[]) => list[Math.floor(random() * list.length)]!;
  const weekStart = DateTime.fromISO(monday, { zone });
  const companies = Array.from({ length: coCount }, (_, i) => {
    const p = companyPalettes[i % companyPalettes.length]!;
    return { id: `co-${i}`, name: `Company ${i}`, short: `Co${i}`, role: "Advisor", color: p.color, tint: p.tint, mid: p.mid, deep: p.deep };
  });
  const events: EventDoc[] = [];
  const make = (i: number, day: DateTime): EventDoc => {
    const co = companies[i % coCount]!.id;
    const startMin = 6 * 60 + Math.floor(random() * 13 * 4) * 15;
    const start = day.set({ hour: Math.floor(startMin / 60), minute: startMin % 60 });
    const end = start.plus({ minutes: 15 * (1 + Math.floor(random() * 8)) });
    const kind = random() < 0.8 ? "meeting" : pick(["focus", "routine"]);
    return {
      id: `ev-${i}`,
      co,
      calendarId: `cal-${co}`,
      calendarName: `Company ${i % coCount}`,
      externalId: `x-${i}`,
      title: `${pick(TITLES)} ${i}`,
      // half of them written with another offset, as sources do
      start: (i % 2 ? start.setZone("UTC") : start).toISO({ suppressMilliseconds: true })!,
      end: (i % 2 ? end.setZone("UTC") : end).toISO({ suppressMilliseconds: true })!,
      kind,
      status: random() < 0.02 ? "cancelled" : "confirmed",
      response: random() < 0.05 ? "declined" : "accepted",
      organizer: random() < 0.3,
      people: 1 + Math.floor(random() * 8),
      tool: "Meet",
      sort: i,
    };
  };
  for (let i = 0; i < weekEvents; i += 1) events.push(make(i, weekStart.plus({ days: i % 5 })));
  for (let i = weekEvents; i < total; i += 1) {
    // anywhere in the half year either side, never in the crowded week
    let offset = Math.floor(random() * 364) - 182;
    if (offset >= 0 && offset < 7) offset += 7;
    events.push(make(i, weekStart.plus({ days: offset })));
  }
  // copies already written for a tenth of the week's meetings
  for (let i = 0; i < weekEvents; i += 10) {
    events.push({ id: `copy-${i}`, co: "co-0", kind: "hub", tag: `hub:zdx:${mirrorDecisionKey(companies[i % coCount]!.id, `x-${i}`)}`, start: events[i]!.start, end: events[i]!.end });
  }
  const decisions: Record<string, string> = {};
  for (let i = 0; i < weekEvents; i += 37) decisions[mirrorDecisionKey(companies[i % coCount]!.id, `x-${i}`)] = i % 2 ? "keep" : "skip";

  const state = { running: [] } as unknown as Record<string, unknown>;
  for (const name of COLLECTIONS) state[name] = [];
  return {
    ...(state as unknown as WorkspaceState),
    companies,
    events,
    sources: companies.map((c, i) => ({ id: `src-${c.id}`, co: c.id, busyBlocks: i !== 3, cals: [{ id: `cal-${c.id}`, n: c.name }] })),
    agents: companies.map((c) => ({ id: `cal-${c.id}`, name: "Calendar agent", service: "Calendar", co: c.id, accountId: "ai-1", status: "running", last: "06:00", next: "12:00" })),
    settings: {
      profile: { name: "Robin", timeZone: zone, hubCo: "co-0" },
      mirror_rules: [
        { id: "r1", code: "R1", action: "skip", priority: 1, match: { title: ["retro"], weekdays: [5] } },
        { id: "r2", code: "R2", action: "ask", priority: 2, match: { title: ["customer"], after: "17:00" } },
        { id: "r3", code: "R3", action: "keep", priority: 3, co: "co-2", match: { calendars: ["Company 2"], before: "09:00" } },
        { id: "r4", code: "R4", action: "skip", priority: 4, match: { notTitle: ["review"], accepted: false } },
        { id: "r5", code: "R5", action: "keep", match: { organizer: true } },
      ],
      mirror_decisions: decisions,
    },
  };
}

/** 30 projects, 1,000 notes of the last eight months and 5,000 commitments found in them. */
export function notesAndCommitments(): { notes: NoteDoc[]; commitments: CommitmentDoc[]; projects: ProjectDoc[] } {
  const STATUSES = ["candidate", "confirmed", "waiting", "completed", "dismissed"];
  const projects: ProjectDoc[] = Array.from({ length: 30 }, (_, i) => ({ id: `prj-${i}`, co: `co-${i % 10}`, name: `Project ${i}`, sort: i }));
  const notes: NoteDoc[] = Array.from({ length: 1_000 }, (_, i) => ({
    id: `note-${i}`,
    co: i % 11 === 0 ? null : `co-${i % 10}`,
    projectId: i % 3 === 0 ? `prj-${i % 30}` : null,
    title: `Meeting note ${i}`,
    date: DateTime.fromISO("2026-09-16").minus({ days: i % 240 }).toISODate()!,
    text: Array.from({ length: 12 }, (_, l) => `Line ${l} of note ${i}: who said what and what was agreed.`).join("\n"),
    lines: 12,
    analyzed: i % 4 !== 0,
    source: i % 5 === 0 ? "Granola" : "imported",
    summary: `What note ${i} was about.`,
    decisions: i % 2 ? [`Decision of ${i}`] : [],
    sort: i,
  }));
  const commitments: CommitmentDoc[] = Array.from({ length: 5_000 }, (_, i) => ({
    id: `cm-${i}`,
    co: `co-${i % 10}`,
    noteId: `note-${(i * 7) % 1_000}`,
    status: STATUSES[i % STATUSES.length],
    kind: i % 3 ? "Commitment" : "Follow-up",
    text: `Commitment ${i}`,
    owner: i % 3 ? null : "Someone",
    source: "Meeting note",
    due: "Sep 18",
    dueDate: `2026-09-${String(10 + (i % 20)).padStart(2, "0")}`,
    sort: i,
  }));
  return { notes, commitments, projects };
}
