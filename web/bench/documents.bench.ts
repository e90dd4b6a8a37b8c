// The program documents for a program of 600 tasks in 16 sprints, with 80 risks and 40
// people, inside the large workspace. The baseline is building the context alone; each
// template is printed beside it. Figures are printed, not asserted.
import { bench, describe } from "vitest";
import {
  documentContext,
  programPage,
  programWorkbook,
  roadmapPage,
  stakeholderUpdateMarkdown,
  updateDeck,
  updateOnePager,
} from "../src/documents";
import type { RoadmapDoc, RoadmapTask } from "../src/model/core/records";
import { bigWorkspace } from "./big-workspace";

const STATUSES = ["planned", "active", "done", "risk", "proposed"];
const ARTS = ["repo", "test", "doc", "adr", "diagram", "demo", "env"];
const IMPACTS = ["high", "medium", "low"];

function program(): RoadmapDoc {
  const dimensions = Array.from({ length: 10 }, (_, i) => ({
    id: `D${i + 1}`, name: `Dimension ${i + 1}`, goal: "Closes a thing", color: "#5b7fa6",
    milestone: { title: `Milestone ${i + 1}`, sprint: `S${(i % 16) + 1}`, status: "on-track" },
  }));
  const tasks: RoadmapTask[] = Array.from({ length: 600 }, (_, i) => ({
    id: `T-${String(i + 1).padStart(3, "0")}`, dim: `D${(i % 10) + 1}`, title: `Task <${i + 1}> & more`, deliverable: "Something a reviewer can check.",
    pts: [1, 2, 3, 5, 8][i % 5], sprint: i % 9 === 0 ? null : `S${(i % 16) + 1}`, status: STATUSES[i % 5], art: [ARTS[i % 7]!, ARTS[(i + 2) % 7]!], owner: `pe-${i % 40}`,
  }));
  return { id: "rm-big", co: "co-0", name: "Big program", outcome: "Ship it", start: "2026-07-06", weeks: 2, count: 16, capacity: 40, dimensions, tasks, sort: 0 };
}

const base = bigWorkspace({ zone: "Europe/Berlin" });
const workspace = JSON.parse(
  JSON.stringify({
    ...base,
    roadmaps: [program()],
    people: Array.from({ length: 40 }, (_, i) => ({ id: `pe-${i}`, co: "co-0", name: `Person ${i}`, capacity: 8 })),
    risks: Array.from({ length: 80 }, (_, i) => ({ id: `rk-${i}`, roadmapId: "rm-big", title: `Risk ${i}`, impact: IMPACTS[i % 3], status: i % 4 ? "open" : "closed", mitigation: "Watch it" })),
  }),
);
const now = new Date("2026-09-16T09:00:00Z");
const ctx = documentContext(workspace, "rm-big", null, now)!;
console.log(`documents of ${ctx.roadmap.tasks!.length} tasks, ${ctx.risks.length} risks, ${ctx.people.length} people; roadmap page ${roadmapPage(ctx).length} characters`);

describe("program documents", () => {
  bench("baseline: the document context", () => {
    documentContext(workspace, "rm-big", null, now);
  });
  bench("Markdown update", () => {
    stakeholderUpdateMarkdown(ctx);
  });
  bench("one-pager", () => {
    updateOnePager(ctx);
  });
  bench("deck", () => {
    updateDeck(ctx);
  });
  bench("program page", () => {
    programPage(ctx);
  });
  bench("roadmap page", () => {
    roadmapPage(ctx);
  });
  bench("program workbook", () => {
    programWorkbook(workspace, "rm-big", now);
  });
});
