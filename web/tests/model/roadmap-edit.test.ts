import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { RoadmapDoc, RoadmapTask } from "../../src/model/core/records";
import {
  acceptAllPieces,
  acceptTask,
  addDimension,
  addTask,
  deleteTask,
  discardTask,
  dropTask,
  keepSplitTask,
  moveToSprint,
  nextSequentialId,
  nextTaskId,
  removeDimension,
  setPoints,
  stepMove,
} from "../../src/model/plans/roadmap-edit";

// The task-id rule every side shares, from one case table.
const taskIdCases = JSON.parse(readFileSync(join(__dirname, "../../../tests/cases/next_task_id.json"), "utf8")) as {
  name: string;
  tasks: unknown[];
  next: string;
}[];

const task = (id: string, fields: Partial<RoadmapTask> = {}): RoadmapTask => ({
  id,
  dim: "D1",
  title: id,
  pts: 3,
  sprint: null,
  status: "planned",
  ...fields,
});
const program = (tasks: RoadmapTask[], fields: Partial<RoadmapDoc> = {}): RoadmapDoc => ({
  id: "rm-a",
  name: "Alpha",
  count: 3,
  dimensions: [
    { id: "D1", name: "One" },
    { id: "D2", name: "Two" },
  ],
  tasks,
  ...fields,
});
const ids = (p: RoadmapDoc | null) => p?.tasks?.map((t) => `${t.id}:${t.sprint ?? "-"}:${t.status}:${t.dim}`);

describe("nextSequentialId", () => {
  it.each([
    ["T-", ["T-07", "T-x"], 2, "T-08"],
    ["T-", ["T-99"], 2, "T-100"],
    ["T-", [], 2, "T-01"],
    ["T-", ["T-+4"], 2, "T-05"],
    ["T-", ["T-4294967296", "T-3"], 2, "T-04"],
    ["D", ["D2"], 0, "D3"],
    ["D", ["D09", "Dx", null], 0, "D10"],
  ])("%s after %j is %s", (prefix, existing, digits, next) => {
    expect(nextSequentialId(prefix, existing, digits)).toBe(next);
  });
});

describe("nextTaskId", () => {
  it.each(taskIdCases)("$name", ({ tasks, next }) => {
    expect(nextTaskId({ id: "rm", tasks: tasks as RoadmapTask[] })).toBe(next);
  });
});

describe("moving tasks", () => {
  it("steps along backlog, S1 … S{count}, clamped, and makes a proposed task planned", () => {
    const p = program([task("T-01", { status: "proposed" }), task("T-02", { sprint: "S3", status: "risk" })]);
    expect(ids(stepMove(p, "T-01", 1).program)).toEqual(["T-01:S1:planned:D1", "T-02:S3:risk:D1"]);
    expect(stepMove(p, "T-01", -1).program).toBeNull();
    expect(stepMove(p, "T-02", 1).program).toBeNull();
    expect(ids(stepMove(p, "T-02", -1).program)?.[1]).toBe("T-02:S2:risk:D1");
    expect(ids(moveToSprint(p, "T-02", null).program)?.[1]).toBe("T-02:-:risk:D1");
  });

  it("drops keep the status, name a new dimension, and do nothing on the task's own place", () => {
    const p = program([task("T-01", { sprint: "S1", status: "active" }), task("T-02", { status: "proposed" })]);
    expect(dropTask(p, "T-01", { sprint: "S1", dim: "D1" }).program).toBeNull();
    expect(dropTask(p, "T-01", { sprint: "S1" }).program).toBeNull();
    const under = dropTask(p, "T-01", { sprint: "S1", dim: "D2" });
    expect([ids(under.program)?.[0], under.toast]).toEqual(["T-01:S1:active:D2", "T-01 moved to Sprint 1 under D2."]);
    expect(dropTask(p, "T-01", { sprint: null }).toast).toBe("T-01 moved to the backlog.");
    expect(dropTask(p, "T-02", { sprint: "S2" }).program).toBeNull();
    expect(dropTask(p, "nope", { sprint: "S2" }).program).toBeNull();
  });

  it("keeps the points when the new value is not a number", () => {
    const p = program([task("T-01")]);
    expect(setPoints(p, "T-01", "").program).toBeNull();
    expect(setPoints(p, "T-01", "5").program?.tasks?.[0]?.pts).toBe(5);
  });
});

describe("break-downs", () => {
  const split = () =>
    program([task("T-01"), task("T-02", { status: "proposed", replaces: "T-01" }), task("T-03", { status: "proposed", replaces: "T-01" })]);

  it("removes the split task once its last proposed piece is settled with one accepted", () => {
    const first = acceptTask(split(), "T-02").program!;
    expect(first.tasks?.map((t) => t.id)).toEqual(["T-01", "T-02", "T-03"]);
    expect(discardTask(first, "T-03").program?.tasks?.map((t) => `${t.id}:${t.status}`)).toEqual(["T-02:planned"]);
    const none = discardTask(discardTask(split(), "T-02").program!, "T-03").program!;
    expect(none.tasks?.map((t) => t.id)).toEqual(["T-01"]);
  });

  it("accepts all pieces, keeps the split task, and deletes a task with its pieces", () => {
    const all = acceptAllPieces(split(), "T-01");
    expect([ids(all.program), all.toast]).toEqual([["T-02:-:planned:D1", "T-03:-:planned:D1"], "T-01 is now 2 smaller tasks."]);
    const kept = keepSplitTask(split(), "T-01");
    expect([kept.program?.tasks?.map((t) => t.id), kept.toast]).toEqual([["T-01"], "Pieces discarded. T-01 stays as it was."]);
    expect(deleteTask(split(), "T-01").program?.tasks).toEqual([]);
  });
});

describe("adding and removing", () => {
  it("adds a task with the next id, refusing without a dimension or title", () => {
    const form = { dim: "D2", sprint: "S2", title: "  Ship it ", deliverable: "", pts: 5, art: ["repo"] };
    const added = addTask(program([task("T-07")]), form);
    expect(added.program?.tasks?.[1]).toEqual({
      id: "T-08",
      dim: "D2",
      title: "Ship it",
      deliverable: "Name what a reviewer can check.",
      pts: 5,
      owner: null,
      sprint: "S2",
      status: "planned",
      art: ["repo"],
    });
    expect(added.toast).toBe("T-08 added to D2 in S2.");
    expect(addTask(program([]), { ...form, sprint: null }).toast).toBe("T-01 added to D2 with no sprint yet.");
    expect(addTask(program([], { dimensions: [] }), form).toast).toBe("Add a dimension first — every task belongs to one.");
    expect(addTask(program([]), { ...form, title: " " })).toEqual({ program: null, toast: "Give the task a title." });
  });

  it("adds dimensions under the name asked, in the colour order with the last sprint's milestone", () => {
    const d = addDimension(program([], { dimensions: [] }), "  Data platform ").program!.dimensions![0];
    expect(d).toEqual({
      id: "D1",
      name: "Data platform",
      goal: "Name the outcome it closes",
      color: "#3d8f7c",
      milestone: { title: "Closing milestone", sprint: "S3", status: "on-track" },
    });
    expect(addDimension(program([]), "Third").program!.dimensions![2]!.color).toBe("#c0903a");
    expect(addDimension(program([]), " ")).toEqual({ program: null, toast: "A dimension needs a name." });
  });

  it.each([
    ["moves the tasks to another dimension", "D2", ["T-01:-:planned:D2", "T-02:-:planned:D2"], "D1 removed. Its 2 tasks moved to D2."],
    ["deletes them with it", null, [], "D1 and its 2 tasks removed."],
  ])("removing a dimension %s", (_name, target, tasks, toast) => {
    const r = removeDimension(program([task("T-01"), task("T-02")]), "D1", target);
    expect([ids(r.program), r.toast]).toEqual([tasks, toast]);
  });

  it("removes the last dimension's tasks with it", () => {
    const r = removeDimension(program([task("T-01")], { dimensions: [{ id: "D1" }] }), "D1", "D1");
    expect([r.program?.dimensions, r.program?.tasks, r.toast]).toEqual([[], [], "D1 and its task removed."]);
  });
});
