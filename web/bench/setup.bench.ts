// The Setup screen's model over the large workspace (20,000 events, a crowded week of 2,000),
// with a dozen mirror rules to count, against the calendar's hub lens built the same way.
// The figures and the ratio between the two are printed, not asserted.
import { stubActions } from "./stub-actions";
import { DateTime } from "luxon";
import { bench, describe } from "vitest";
import { memoryApi } from "../src/bridge/memory-api";
import { buildViewModel, createModelMemo, type ModelActions } from "../src/model/shell/view-model";
import { bigWorkspace } from "./big-workspace";
import { dozenRules } from "./model-extras";

const ZONE = "Europe/Berlin";
const workspace = JSON.parse(JSON.stringify(bigWorkspace({ zone: ZONE })));
workspace.settings = { ...workspace.settings, mirror_rules: dozenRules() };
const nowMs = DateTime.fromISO("2026-09-16T11:00", { zone: ZONE }).toMillis();
const noop = async () => null;
const actions: ModelActions = stubActions();
const api = memoryApi();
const setupActions = { ...actions, put: noop, remove: noop, stopAgent: noop, signIn: noop, runAgent: async () => undefined, revealData: async () => {} };
const env = { nowMs, systemZone: "UTC", setup: { actions: setupActions, api } };

const probe = buildViewModel(workspace, { view: "setup", setupStep: 2 }, actions, env);
console.log(`${probe.setup?.ruleGroups.reduce((n, g) => n + g.rows.reduce((m, r) => m + r.count, 0), 0)} events decided by the rules this week`);

describe("setup model, nothing remembered", () => {
  bench("calendar hub lens (baseline)", () => {
    buildViewModel(workspace, { view: "calendar", calView: "hub" }, actions, env);
  });
  bench("setup, sync rules step", () => {
    buildViewModel(workspace, { view: "setup", setupStep: 2 }, actions, env);
  });
  bench("setup, accounts step", () => {
    buildViewModel(workspace, { view: "setup", setupStep: 0 }, actions, env);
  });
});

describe("setup model, redrawn over the same workspace (a clock tick)", () => {
  const calendarMemo = createModelMemo();
  const setupMemo = createModelMemo();
  let tick = 0;
  bench("calendar hub lens (baseline)", () => {
    tick += 1;
    buildViewModel(workspace, { view: "calendar", calView: "hub" }, actions, { ...env, nowMs: nowMs + tick * 1000, memo: calendarMemo });
  });
  bench("setup, sync rules step", () => {
    tick += 1;
    buildViewModel(workspace, { view: "setup", setupStep: 2 }, actions, { ...env, nowMs: nowMs + tick * 1000, memo: setupMemo });
  });
});

describe("setup model after a reload that kept the events (a run, an agent or a message changed)", () => {
  const calendarMemo = createModelMemo();
  const setupMemo = createModelMemo();
  let tick = 0;
  // A reload hands over a new workspace and settings object; unchanged collections stay the same.
  const reloaded = () => ({ ...workspace, runs: [{ id: `run-${(tick += 1)}` }], settings: { ...workspace.settings } });
  bench("calendar hub lens (baseline)", () => {
    buildViewModel(reloaded(), { view: "calendar", calView: "hub" }, actions, { ...env, memo: calendarMemo });
  });
  bench("setup, sync rules step", () => {
    buildViewModel(reloaded(), { view: "setup", setupStep: 2 }, actions, { ...env, memo: setupMemo });
  });
});
