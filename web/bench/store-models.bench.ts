// Every screen's model over the native store benchmark's workspace (21,000 documents, 1,150 in
// each collection): built from nothing, and redrawn a minute later over the same workspace (the
// clock's redraw). The Flow view is the baseline; the figures are printed, not asserted.
import { bench, describe } from "vitest";
import { buildViewModel, createModelMemo } from "../src/model/view-model";
import { stubActions } from "./stub-actions";
import { storeWorkspace } from "./store-workspace";

const workspace = storeWorkspace();
const actions = stubActions();
const nowMs = Date.parse("2026-12-16T11:00:00Z");
const env = { nowMs, systemZone: "UTC" };
const ui = (view: string) => ({ view, calView: "hub", weekOffset: 0, vw: 1440, stepsDone: {} });
const VIEWS = ["flow", "today", "calendar", "commitments", "notes", "memory", "plan", "companies", "agents", "setup"];
const label = (view: string) => (view === "flow" ? "flow (baseline)" : view);

describe("from nothing (a workspace just loaded)", () => {
  for (const view of VIEWS) bench(label(view), () => void buildViewModel(workspace, ui(view), actions, env));
});

describe("redrawn a minute later over the same workspace", () => {
  for (const view of VIEWS) {
    const memo = createModelMemo();
    let tick = 0;
    bench(label(view), () => {
      tick += 1;
      buildViewModel(workspace, ui(view), actions, { ...env, nowMs: nowMs + tick * 60_000, memo });
    });
  }
});
