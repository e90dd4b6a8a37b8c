// The Companies screen's model over the large workspace with 30 projects, 1,000 notes and
// 5,000 commitments: from nothing, redrawn over the same workspace, and after a reload that
// kept every collection it reads. The Flow view beside it is the baseline; the figures are
// printed, not asserted.
import { stubActions } from "./stub-actions";
import { DateTime } from "luxon";
import { bench, describe } from "vitest";
import { buildViewModel, createModelMemo, type ModelActions } from "../src/model/shell/view-model";
import { bigWorkspace, notesAndCommitments } from "./big-workspace";

const ZONE = "Europe/Berlin";
const workspace = JSON.parse(JSON.stringify({ ...bigWorkspace({ zone: ZONE }), ...notesAndCommitments() }));
const nowMs = DateTime.fromISO("2026-09-16T11:00", { zone: ZONE }).toMillis();
const actions: ModelActions = stubActions();
const env = { nowMs, systemZone: "UTC" };
const ui = (extra: Record<string, unknown>) => ({ view: "companies", weekOffset: 0, vw: 1440, ...extra });

const probe = buildViewModel(workspace, ui({}), actions, env).companiesScreen!;
console.log(`${probe.cards.length} company cards, ${probe.cards.reduce((n, c) => n + c.projects.length, 0)} projects, ${probe.cards.reduce((n, c) => n + c.meetings, 0)} meetings this week`);

describe("companies from nothing (a workspace just loaded)", () => {
  bench("baseline: the Flow view", () => {
    buildViewModel(workspace, { ...ui({}), view: "flow" }, actions, env);
  });
  bench("companies", () => {
    buildViewModel(workspace, ui({}), actions, env);
  });
});

describe("companies redrawn (a clock tick, a palette keystroke)", () => {
  const flowMemo = createModelMemo();
  const memo = createModelMemo();
  let tick = 0;
  bench("baseline: the Flow view", () => {
    tick += 1;
    buildViewModel(workspace, { ...ui({ cmdOpen: true, cmdQuery: `q${tick % 7}` }), view: "flow" }, actions, { ...env, nowMs: nowMs + tick * 1000, memo: flowMemo });
  });
  bench("companies", () => {
    tick += 1;
    buildViewModel(workspace, ui({ cmdOpen: true, cmdQuery: `q${tick % 7}` }), actions, { ...env, nowMs: nowMs + tick * 1000, memo });
  });
  bench("companies after a reload that kept what it reads", () => {
    tick += 1;
    const reloaded = { ...workspace, runs: [{ id: `run-${tick}` }], settings: { ...workspace.settings } };
    buildViewModel(reloaded, ui({}), actions, { ...env, nowMs: nowMs + tick * 1000, memo });
  });
});
