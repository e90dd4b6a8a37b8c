// Every screen's model over two workspaces: the native store benchmark's (21,000 documents,
// 1,150 of one shape without dates in each collection) and the window benchmark's 20,200
// events of ten companies with a crowded week (model-bench-env), where the calendar, Flow,
// Today and the sync rules have something to place. Each is built from nothing and redrawn a
// minute later over the same workspace (the clock's redraw); the Flow view is the baseline.
// The models with a goal are timed as the page's code runs, bundled: bench/model-goals.mjs.
import { bench, describe } from "vitest";
import type { WorkspaceState } from "../src/model/core/records";
import { buildViewModel, createModelMemo } from "../src/model/shell/view-model";
import { env as eventEnv, workspace as eventsWorkspace } from "./model-bench-env";
import { label, setupEnv, ui } from "./model-views";
import { stubActions } from "./stub-actions";
import { storeWorkspace } from "./store-workspace";

const VIEWS = ["flow", "today", "calendar", "commitments", "notes", "memory", "plan", "companies", "agents", "setup"];

const WORKSPACES: { name: string; workspace: WorkspaceState; nowMs: number }[] = [
  { name: "the store benchmark's 21,000 documents", workspace: storeWorkspace(), nowMs: Date.parse("2026-12-16T11:00:00Z") },
  { name: "20,200 events of ten companies", workspace: eventsWorkspace, nowMs: eventEnv.nowMs },
];

for (const { name, workspace, nowMs } of WORKSPACES) {
  const actions = stubActions();
  const env = { nowMs, systemZone: "UTC", ...setupEnv };
  describe(`${name}: from nothing (a workspace just loaded)`, () => {
    // A memo of its own each time, holding nothing, as the page's is when a workspace is loaded.
    for (const view of VIEWS) bench(label(view), () => void buildViewModel(workspace, ui(view), actions, { ...env, memo: createModelMemo() }));
  });

  describe(`${name}: redrawn a minute later over the same workspace`, () => {
    for (const view of VIEWS) {
      const memo = createModelMemo();
      let tick = 0;
      bench(label(view), () => {
        tick += 1;
        buildViewModel(workspace, ui(view), actions, { ...env, nowMs: nowMs + tick * 60_000, memo });
      });
    }
  });
}
