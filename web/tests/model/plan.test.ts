import { DateTime } from "luxon";
import { describe, expect, it, vi } from "vitest";
import { buildPlanCore, milestoneLabel } from "../../src/model/plans/plan";
import { applyCadence, autoPlanSprints } from "../../src/model/plans/plan-planner";
import { sprintCalendar } from "../../src/model/plans/plan-sprints";
import { deleteProgramCascade, deleteSummary } from "../../src/model/plans/program-delete";
import type { RoadmapDoc, RoadmapTask } from "../../src/model/core/records";
import { ws } from "../fixtures/workspace";

const at = (iso: string, zone = "America/New_York") => DateTime.fromISO(iso, { zone, locale: "en-US" });
const program = (fields: Partial<RoadmapDoc> = {}): RoadmapDoc => ({
  id: "rm-a",
  name: "Alpha",
  start: "2026-01-05",
  weeks: 2,
  count: 4,
  capacity: 12,
  dimensions: [],
  tasks: [],
  ...fields,
});
const task = (id: string, fields: Partial<RoadmapTask> = {}): RoadmapTask => ({
  id,
  dim: "D1",
  title: id,
  pts: 3,
  sprint: null,
  status: "planned",
  ...fields,
});
const dim = (id: string, sprint: string, status = "on-track") => ({ id, name: id, milestone: { title: `${id} done`, sprint, status } });

describe("sprintCalendar", () => {
  it.each(["America/New_York", "Asia/Tokyo", "Pacific/Auckland"])("counts two-week sprints from Monday 5 January 2026 in %s", (zone) => {
    const during = sprintCalendar(program(), at("2026-01-07T10:00", zone));
    expect(during.slice(0, 2).map((s) => [s.id, s.dates, s.status])).toEqual([
      ["S1", "Jan 5–16", "current"],
      ["S2", "Jan 19–30", "next"],
    ]);
    const saturday = sprintCalendar(program(), at("2026-01-17T10:00", zone));
    expect(saturday.slice(0, 2).map((s) => s.status)).toEqual(["closed", "next"]);
    const lastDay = sprintCalendar(program(), at("2026-01-16T10:00", zone))[0]!;
    expect([lastDay.status, lastDay.daysLeft]).toEqual(["current", 0]);
    expect(sprintCalendar(program(), at("2026-01-14T10:00", zone))[0]!.daysLeft).toBe(2);
  });

  it("writes dates across months with both months and leaves an unreadable start undated", () => {
    const s = sprintCalendar(program({ start: "2026-01-26" }), at("2026-01-20T09:00"));
    expect(s[0]!.dates).toBe("Jan 26 – Feb 6");
    expect(s[0]!.startsIn).toBe(6);
    const bad = sprintCalendar(program({ start: "soon" }), at("2026-01-20T09:00"));
    expect(bad.map((x) => [x.status, x.dates])).toEqual(Array(4).fill(["next", ""]));
  });
});

describe("autoPlanSprints", () => {
  const now = at("2026-01-06T09:00");
  const plan = (capacity: number, sprintLoads: number[], waiting: RoadmapTask[], ms = "S2") =>
    autoPlanSprints(
      program({
        capacity,
        dimensions: [dim("D1", ms)],
        tasks: [...sprintLoads.map((pts, i) => task(`T-${90 + i}`, { pts, sprint: `S${i + 1}` })), ...waiting],
      }),
      now,
    );
  const sprintOf = (r: ReturnType<typeof plan>, id: string) => r.program?.tasks?.find((t) => t.id === id)?.sprint;

  it.each([
    ["fits before the milestone", 12, [10, 4], 5, "S2", " Everything fits."],
    ["the milestone sprint over capacity", 12, [10, 9], 5, "S2", " S2 lands at 14 of 12 pts — move something or add a sprint."],
    ["capacity exactly full", 12, [7, 12], 5, "S1", " Everything fits."],
    ["one point over in every candidate", 12, [8, 8], 5, "S2", " S2 lands at 13 of 12 pts — move something or add a sprint."],
    ["sprints with no capacity", 0, [0, 0], 3, "S2", " S2 lands at 3 of 0 pts — move something or add a sprint."],
  ])("%s", (_name, capacity, loads, pts, expected, tail) => {
    const r = plan(capacity, loads, [task("T-01", { pts })]);
    expect(sprintOf(r, "T-01")).toBe(expected);
    expect(r.toast).toBe(`1 task placed into sprints.${tail}`);
  });

  it("places the nearest deadline first, bigger tasks first, and counts a task without an estimate as 0", () => {
    const r = autoPlanSprints(
      program({
        capacity: 8,
        dimensions: [dim("D1", "S3"), dim("D2", "S1")],
        tasks: [
          task("T-01", { pts: 2 }),
          task("T-02", { pts: 5 }),
          task("T-03", { dim: "D2", pts: 8 }),
          task("T-04", { pts: undefined }),
          task("T-05", { status: "proposed" }),
        ],
      }),
      now,
    );
    expect(r.program?.tasks?.map((t) => t.sprint)).toEqual(["S2", "S2", "S1", "S1", null]);
    expect(r.toast).toBe("4 tasks placed into sprints. Everything fits.");
  });

  it("says so when nothing waits or every sprint is closed", () => {
    expect(plan(12, [1], [task("T-01", { status: "proposed" })]).toast).toBe(
      "Nothing unassigned to plan. Accept the proposed tasks first.",
    );
    const closed = autoPlanSprints(program({ tasks: [task("T-01")] }), at("2026-04-01T09:00"));
    expect(closed.program).toBeNull();
  });
});

describe("sprint settings", () => {
  it("sends tasks past the new count back to the backlog and moves later milestones to the last sprint", () => {
    const p = program({
      dimensions: [dim("D1", "S4"), dim("D2", "S2")],
      tasks: [task("T-01", { sprint: "S4" }), task("T-02", { sprint: "S3" })],
    });
    const r = applyCadence(p, { start: "2026-01-07", weeks: "2", count: "3", capacity: "10" }, "America/New_York");
    expect(r.program?.start).toBe("2026-01-05");
    expect(r.program?.tasks?.map((t) => t.sprint)).toEqual([null, "S3"]);
    expect(r.program?.dimensions?.map((d) => d.milestone?.sprint)).toEqual(["S3", "S2"]);
    expect(r.toast).toBe("3 sprints of 2 weeks from Jan 5, 10 points each. 1 task went back to the backlog.");
    const clamped = applyCadence(p, { start: "nope", weeks: "9", count: "0", capacity: "0" }, "UTC");
    expect([clamped.program?.start, clamped.program?.weeks, clamped.program?.count, clamped.program?.capacity]).toEqual([
      "2026-01-05",
      6,
      4,
      1,
    ]);
  });
});

describe("milestones and figures", () => {
  it.each([
    [[], "done", "Reached"],
    [[], "off-track", "At risk"],
    [[], "mystery", "On track"],
    [[task("T-01", { status: "done" })], "at-risk", "Reached"],
    [[task("T-01", { status: "done" }), task("T-02", { status: "proposed" })], "on-track", "Reached"],
    [[task("T-01", { status: "proposed" })], "on-track", "On track"],
  ])("%j with status %s reads %s", (tasks, status, label) => {
    expect(milestoneLabel(tasks, status)).toBe(label);
  });

  it("derives loads, attention items and the current sprint, never dividing by a missing capacity", () => {
    const core = buildPlanCore(
      program({
        capacity: undefined,
        dimensions: [dim("D1", "S2")],
        tasks: [
          task("T-01", { sprint: "S1", status: "risk", deliverable: "Proof", art: ["doc", "mystery"] }),
          task("T-02"),
          task("T-03", { status: "proposed" }),
        ],
      }),
      true,
      at("2026-01-06T09:00"),
      false,
    );
    expect(core.sprintCols[0]).toMatchObject({ pts: 3, over: true, pct: 0, capLabel: "3/0 pts", overLabel: "Over capacity" });
    expect(core.attentionItems.map((a) => a.title)).toEqual([
      "T-01 · T-01",
      "S1 · Over capacity",
      "1 task without a sprint",
      "1 proposed task",
    ]);
    expect(core.attentionItems[1]!.text).toBe("3 of 0 points assigned. Move 3 points to S2.");
    expect(core.currentSprint).toMatchObject({
      title: "Sprint 1",
      badge: "Current",
      review: "Jan 16, 15:00 · with the team",
      demo: "T-01",
    });
    expect(core.artifacts.map((a) => [a.id, a.status, a.ref])).toEqual([["T-01-doc", "In progress", "T-01 · S1 · D1"]]);
    expect(core.decorated[0]).toMatchObject({ artCount: 2, nextLabel: "→ S2", canPrev: true });
    expect(core.decorated[1]).toMatchObject({ nextLabel: "→ S1", canPrev: false, canNext: true });
  });
});

describe("deleteProgramCascade", () => {
  const NOW = Date.parse("2026-01-06T12:00:00Z");
  const live = (id: string, title: string) => ({ id, roadmapId: "rm-a", title, expiresAt: "2026-02-01T00:00:00+00:00" });
  const workspace = ws({
    roadmaps: [program()],
    risks: [{ id: "rk-1", roadmapId: "rm-a" }],
    program_docs: [
      { id: "pd-1", roadmapId: "rm-a" },
      { id: "pd-other", roadmapId: "rm-b" },
    ],
    publications: [
      live("pub-1", "Roadmap page"),
      live("pub-2", "Update page"),
      { id: "pub-old", roadmapId: "rm-a", revokedAt: "2026-01-01" },
    ],
  });
  const deps = (fail: { revoke?: string; remove?: string } = {}) => {
    const calls: string[] = [];
    return {
      calls,
      toast: vi.fn(),
      nowIso: () => "2026-01-06T07:00:00-05:00",
      revoke: async (id: string) => {
        calls.push(`revoke ${id}`);
        if (id === fail.revoke) throw new Error("The cloud did not answer.");
      },
      patch: async (c: string, id: string) => void calls.push(`patch ${c} ${id}`),
      remove: async (c: string, id: string) => {
        calls.push(`remove ${c} ${id}`);
        if (id === fail.remove) throw new Error("no");
      },
    };
  };

  it.each([
    [
      "everything goes, the program last",
      {},
      true,
      [
        "revoke pub-1",
        "patch publications pub-1",
        "revoke pub-2",
        "patch publications pub-2",
        "remove publications pub-1",
        "remove publications pub-2",
        "remove publications pub-old",
        "remove risks rk-1",
        "remove program_docs pd-1",
        "remove roadmaps rm-a",
      ],
      "Alpha deleted. 2 shared links withdrawn.",
    ],
    [
      "a failed withdrawal deletes nothing",
      { revoke: "pub-2" },
      false,
      ["revoke pub-1", "patch publications pub-1", "revoke pub-2"],
      "Alpha was not deleted: “Update page” could not be withdrawn. The cloud did not answer.",
    ],
    [
      "a failed delete stops the rest and keeps the program",
      { remove: "rk-1" },
      false,
      [
        "revoke pub-1",
        "patch publications pub-1",
        "revoke pub-2",
        "patch publications pub-2",
        "remove publications pub-1",
        "remove publications pub-2",
        "remove publications pub-old",
        "remove risks rk-1",
      ],
      null,
    ],
  ])("%s", async (_name, fail, ok, calls, toast) => {
    const d = deps(fail);
    expect(await deleteProgramCascade(d, workspace, program(), NOW)).toBe(ok);
    expect(d.calls).toEqual(calls);
    if (toast) expect(d.toast).toHaveBeenCalledWith(toast);
    else expect(d.toast).not.toHaveBeenCalled();
  });

  it("lists what goes with the program", () => {
    expect(deleteSummary(workspace, program({ tasks: [task("T-01")] }), NOW)).toEqual({
      title: "Delete Alpha?",
      text: "1 task, 1 context document, 1 risk go with it. This cannot be undone.",
      links:
        "2 links you shared are still live. They are withdrawn first, so nobody is left holding a page for a plan that no longer exists. If that fails, nothing is deleted.",
    });
    expect(deleteSummary(ws(), program(), NOW)).toMatchObject({
      text: "This cannot be undone.",
      links: "Nothing you have shared points at this program.",
    });
  });
});
