// The Notes screen's model: 1,000 notes and 5,000 commitments found in them, inside the large
// workspace. Beside it, the same build for the Flow view, which skips the notes: the
// difference is what the notes cost. The figures are printed, not asserted.
import { stubActions } from "./stub-actions";
import { DateTime } from "luxon";
import { bench, describe } from "vitest";
import { modelFrame } from "../src/model/core/frame";
import { buildNotesScreen, type NotesMemo } from "../src/model/notes/notes-screen";
import { buildViewModel, createModelMemo, type ModelActions } from "../src/model/shell/view-model";
import { bigWorkspace, notesAndCommitments } from "./big-workspace";

const ZONE = "Europe/Berlin";
const base = bigWorkspace({ zone: ZONE });
const { notes, commitments, projects } = notesAndCommitments();
const workspace = JSON.parse(JSON.stringify({ ...base, notes, commitments, projects }));
const nowMs = DateTime.fromISO("2026-09-16T11:00", { zone: ZONE }).toMillis();
const actions: ModelActions = stubActions();
const env = { nowMs, systemZone: "UTC" };
const ui = (extra: Record<string, unknown>) => ({ view: "notes", weekOffset: 0, vw: 1440, ...extra });

const probe = buildViewModel(workspace, ui({}), actions, env).notesScreen!;
console.log(`${probe.count} notes listed, ${probe.items.reduce((n, i) => n + i.found.length, 0)} commitments found in them`);

describe("notes from nothing (a workspace just loaded)", () => {
  bench("baseline: the Flow view, no notes", () => {
    buildViewModel(workspace, { ...ui({}), view: "flow" }, actions, env);
  });
  bench("notes, every company", () => {
    buildViewModel(workspace, ui({}), actions, env);
  });
  bench("notes, one company", () => {
    buildViewModel(workspace, ui({ notesFilter: "co-3" }), actions, env);
  });
});

describe("notes redrawn over the same workspace (a clock tick, a palette keystroke)", () => {
  const flowMemo = createModelMemo();
  const notesMemo = createModelMemo();
  let tick = 0;
  bench("baseline: the Flow view, no notes", () => {
    tick += 1;
    buildViewModel(workspace, { ...ui({ cmdOpen: true, cmdQuery: `q${tick % 7}` }), view: "flow" }, actions, { ...env, nowMs: nowMs + tick * 1000, memo: flowMemo });
  });
  bench("notes, every company", () => {
    tick += 1;
    buildViewModel(workspace, ui({ cmdOpen: true, cmdQuery: `q${tick % 7}` }), actions, { ...env, nowMs: nowMs + tick * 1000, memo: notesMemo });
  });
});

describe("the notes screen alone", () => {
  const frame = modelFrame(workspace, {}, env);
  const input = (memo: NotesMemo | undefined, extra: Record<string, unknown> = {}) => ({ workspace, ui: ui(extra) as Record<string, unknown>, frame, actions, nowMs, memo });
  bench("from nothing, every company", () => {
    buildNotesScreen(input(undefined));
  });
  const memo: NotesMemo = {};
  let tick = 0;
  bench("redraw, every company", () => {
    tick += 1;
    buildNotesScreen(input(memo, { cmdQuery: `q${tick % 7}` }));
  });
});
