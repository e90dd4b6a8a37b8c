// The Updates tab's model inside the large workspace, with 300 updates and 300 shared links
// spread over 30 programs. Beside it, the Plan screen's Overview tab over the same workspace,
// which skips the updates: the difference is what the tab costs. Printed, not asserted.
import { DateTime } from "luxon";
import { bench, describe } from "vitest";
import type { ProgramUpdateDoc, PublicationDoc, RoadmapDoc } from "../src/model/core/records";
import { buildViewModel, createModelMemo, type ModelActions } from "../src/model/shell/view-model";
import { bigWorkspace } from "./big-workspace";
import { stubActions } from "./stub-actions";

const ZONE = "Europe/Berlin";
const nowMs = DateTime.fromISO("2026-09-16T11:00", { zone: ZONE }).toMillis();
const programs: RoadmapDoc[] = Array.from({ length: 30 }, (_, i) => ({ id: `rm-${i}`, co: "co-0", name: `Program ${i}`, start: "2026-07-06", weeks: 2, count: 6, capacity: 20, dimensions: [], tasks: [], sort: i }));
const updates: ProgramUpdateDoc[] = Array.from({ length: 300 }, (_, i) => ({
  id: `pu-${i}`, roadmapId: `rm-${i % 30}`, co: "co-0", period: "Week of Sep 14", shipped: ["One", "Two"], next: ["Three"], risks: [], asks: ["Four"],
  status: i % 3 === 0 ? "draft" : "approved", draftedAt: "2026-09-14T09:00:00+02:00", sort: nowMs - i * 3600000,
}));
const publications: PublicationDoc[] = Array.from({ length: 300 }, (_, i) => ({
  id: `pub-${i}`, roadmapId: `rm-${i % 30}`, co: "co-0", kind: "page", title: `Link ${i}`, url: `https://read/${i}`, viewers: ["a@x.io", "b@x.io"],
  expiresAt: new Date(nowMs + (i - 100) * 86400000).toISOString(), createdAt: "2026-09-01T00:00:00Z", revokedAt: i % 5 === 0 ? "2026-09-02T00:00:00Z" : null, sort: i,
}));
const workspace = JSON.parse(JSON.stringify({ ...bigWorkspace({ zone: ZONE }), roadmaps: programs, program_updates: updates, publications }));
const actions: ModelActions = stubActions();
const env = { nowMs, systemZone: "UTC" };
const ui = (tab: string, extra: Record<string, unknown> = {}) => ({ view: "plan", planId: "rm-3", planTab: tab, weekOffset: 0, vw: 1440, ...extra });

const probe = buildViewModel(workspace, ui("updates"), actions, env).plan!.updates!;
console.log(`updates tab: ${probe.cards.length} updates and ${probe.links?.rows.length ?? 0} links of one program, among ${updates.length} and ${publications.length}`);

describe("from nothing", () => {
  bench("baseline: the Overview tab", () => {
    buildViewModel(workspace, ui("overview"), actions, env);
  });
  bench("the Updates tab", () => {
    buildViewModel(workspace, ui("updates"), actions, env);
  });
});

describe("a redraw (a clock tick, a palette keystroke)", () => {
  const memo = createModelMemo();
  let tick = 0;
  bench("baseline: the Overview tab", () => {
    tick += 1;
    buildViewModel(workspace, ui("overview", { cmdOpen: true, cmdQuery: `q${tick % 7}` }), actions, { ...env, nowMs: nowMs + tick * 1000, memo });
  });
  bench("the Updates tab", () => {
    tick += 1;
    buildViewModel(workspace, ui("updates", { cmdOpen: true, cmdQuery: `q${tick % 7}` }), actions, { ...env, nowMs: nowMs + tick * 1000, memo });
  });
});
