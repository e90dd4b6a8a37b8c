// A redraw through the memo gives the model a cold build gives, and a reload that changed a
// collection the screen reads is picked up while the unchanged ones keep their identities.
import { DateTime } from "luxon";
import { describe, expect, it } from "vitest";
import { memoryApi } from "../../src/bridge/memory-api";
import type { WorkspaceState } from "../../src/model/core/records";
import { buildViewModel, createModelMemo, type ModelEnv, type ViewModel } from "../../src/model/shell/view-model";
import { spyActions } from "../fixtures/model";
import { COMPANIES, ws } from "../fixtures/workspace";

const ZONE = "Europe/Berlin";
const nowMs = DateTime.fromISO("2026-09-16T11:00", { zone: ZONE }).toMillis();

const base = ws({
  companies: [COMPANIES.acme, COMPANIES.bolt],
  projects: [{ id: "prj-1", co: "acme", name: "Platform" }],
  notes: [
    {
      id: "n1",
      co: "acme",
      projectId: "prj-1",
      title: "Kickoff",
      date: "2026-09-14",
      text: "a\nb",
      lines: 2,
      analyzed: true,
      decisions: ["Ship it"],
      sort: 1,
    },
    { id: "n2", co: null, title: "Own", date: "2026-09-15", text: "c", lines: 1, analyzed: false, sort: 2 },
  ],
  commitments: [
    { id: "c1", co: "acme", noteId: "n1", status: "candidate", text: "Send the deck", project: "prj-1", sort: 1 },
    { id: "c2", co: "acme", noteId: "n1", status: "confirmed", kind: "Follow-up", owner: "Ana", text: "Pricing", sort: 2 },
  ],
  agents: [{ id: "notes", service: "Notes" }],
  events: [
    {
      id: "e1",
      co: "acme",
      calendarId: "cal-acme",
      externalId: "x1",
      kind: "meeting",
      title: "Retro",
      start: "2026-09-18T10:00:00+02:00",
      end: "2026-09-18T11:00:00+02:00",
    },
  ],
  settings: {
    profile: { timeZone: ZONE, hubCo: "acme" },
    mirror_rules: [{ id: "r1", code: "R1", action: "skip", priority: 1, match: { title: ["retro"] } }],
  },
});
const retro = {
  id: "e2",
  co: "bolt",
  calendarId: "cal-bolt",
  externalId: "x2",
  kind: "meeting",
  title: "Team retro",
  start: "2026-09-17T09:00:00Z",
  end: "2026-09-17T10:00:00Z",
};

const commitment = { id: "c3", co: "bolt", noteId: "n2", status: "waiting", text: "Contract", sort: 3 };
const note = { id: "n3", co: "bolt", title: "Later", date: "2026-09-16", text: "d", lines: 1, analyzed: true, sort: 3 };

type Case = [string, Record<string, unknown>, (vm: ViewModel) => unknown, (w: WorkspaceState) => WorkspaceState];
const cases: Case[] = [
  ["notes, a commitment found", { view: "notes" }, (vm) => vm.notesScreen, (w) => ({ ...w, commitments: [...w.commitments, commitment] })],
  ["notes, a note added", { view: "notes", notesFilter: "bolt" }, (vm) => vm.notesScreen, (w) => ({ ...w, notes: [...w.notes, note] })],
  [
    "notes, a note opened",
    { view: "notes", openNoteId: "n1" },
    (vm) => vm.notesScreen,
    (w) => ({ ...w, agents: [{ id: "notes", service: "Notes", busy: true }] }),
  ],
  [
    "companies, a commitment found",
    { view: "companies" },
    (vm) => vm.companiesScreen,
    (w) => ({ ...w, commitments: [...w.commitments, { ...commitment, co: "acme", status: "confirmed", project: "prj-1" }] }),
  ],
  [
    "companies, a project's note added",
    { view: "companies" },
    (vm) => vm.companiesScreen,
    (w) => ({ ...w, notes: [...w.notes, { ...note, co: "acme", projectId: "prj-1" }] }),
  ],
  [
    "companies, a project added",
    { view: "companies" },
    (vm) => vm.companiesScreen,
    (w) => ({ ...w, projects: [...w.projects, { id: "prj-2", co: "bolt", name: "Fundraise" }] }),
  ],
  ["setup rules, an event added", { view: "setup", setupStep: 2 }, (vm) => vm.setup, (w) => ({ ...w, events: [...w.events, retro] })],
  [
    "setup rules, a rule changed",
    { view: "setup", setupStep: 2 },
    (vm) => vm.setup,
    (w) => ({
      ...w,
      settings: { ...w.settings, mirror_rules: [{ id: "r1", code: "R1", action: "skip", priority: 1, match: { title: ["sync"] } }] },
    }),
  ],
];

// Functions drop out: what is compared is what the screen draws.
const drawn = (value: unknown) => JSON.parse(JSON.stringify(value ?? null));

describe("screen models through the memo", () => {
  it.each(cases)("%s", (_name, ui, part, change) => {
    const actions = spyActions();
    const noop = async () => undefined;
    const setup = { actions: { ...actions, stopAgent: noop, signIn: noop, runAgent: noop, revealData: noop }, api: memoryApi() };
    const env = (at: number, memo?: ModelEnv["memo"]): ModelEnv => ({ nowMs: at, systemZone: "UTC", memo, setup });
    const memo = createModelMemo();
    const cold = (w: WorkspaceState, at: number) => drawn(part(buildViewModel(w, ui, actions, env(at))));

    part(buildViewModel(base, ui, actions, env(nowMs, memo)));
    // a clock tick and a reload that kept every collection
    const reloaded = { ...base, settings: { ...base.settings } };
    expect(drawn(part(buildViewModel(reloaded, ui, actions, env(nowMs + 5_000, memo))))).toEqual(cold(reloaded, nowMs + 5_000));

    const changed = change(reloaded);
    const after = drawn(part(buildViewModel(changed, ui, actions, env(nowMs + 10_000, memo))));
    expect(after).toEqual(cold(changed, nowMs + 10_000));
    expect(after).not.toEqual(cold(reloaded, nowMs + 10_000));
  });
});
