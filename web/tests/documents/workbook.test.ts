import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { exportName, programWorkbook, workbookName, type DocumentExportKind, type WorkbookSheet } from "../../src/documents";
import { NOW, smallWorkspace } from "./program";

// The native test hands this file to the real workbook writer; ZARN_UPDATE_GOLDEN=1 rewrites it.
const FIXTURE = fileURLToPath(new URL("../../../tests/fixtures/program_workbook.json", import.meta.url));

describe("export names", () => {
  const late = new Date("2026-01-05T23:30:00-05:00"); // already 6 January in UTC
  it.each([
    ["Q4 Launch!", "deck", "html", "q4-launch-deck-2026-01-06.html", "q4-launch-2026-01-06.xlsx"],
    ["!!!", "deck", "html", "-deck-2026-01-06.html", "program-2026-01-06.xlsx"],
    ["  Ñandú / Año 2 ", "update", "md", "and-a-o-2-update-2026-01-06.md", "and-a-o-2-2026-01-06.xlsx"],
    ["", "roadmap", "html", "-roadmap-2026-01-06.html", "program-2026-01-06.xlsx"],
  ])("%j", (name, kind, ext, file, book) => {
    expect(exportName(name, kind as DocumentExportKind, late, ext as "html" | "md")).toBe(file);
    expect(workbookName(name, late)).toBe(book);
  });
});

const sheetOf = (book: WorkbookSheet[], name: string) => book.find((s) => s.name === name)!;
const weekday = (cell: unknown) => new Date(`${(cell as { date: string }).date}T00:00:00Z`).getUTCDay();

describe("the program workbook", () => {
  it("has the seven sheets with their headers and widths", () => {
    const book = programWorkbook(smallWorkspace("en"), "rm-1", NOW);
    expect(book.map((s) => `${s.name}: ${s.columns.map((c) => `${c.title} ${c.width}`).join(", ")}`)).toMatchInlineSnapshot(`
      [
        "Program: Field 22, Value 48",
        "Tasks: ID 10, Dimension 10, Dimension name 22, Title 48, Deliverable 48, Points 10, Sprint 10, Sprint starts 22, Sprint ends 22, Status 10, Owner 22, Artifacts 22, Replaces 10",
        "Dimensions: ID 10, Name 22, Goal 48, Milestone 48, Milestone sprint 22, Milestone due 22, State 10, Tasks 10, Done 10, Points 10",
        "Sprints: Sprint 10, Starts 22, Ends 22, Tasks 10, Points 10, Capacity 10, Over by 10",
        "Risks: Title 48, Impact 10, Likelihood 10, Status 10, Mitigation 48, Owner 22, Raised 22",
        "Team: Name 22, Role 22, Points per sprint 22, Tasks 10",
        "Artifacts: Task 10, Task title 48, Artifact 22, Code 10, Dimension 10, Sprint 10, Status 10",
      ]
    `);
    for (const s of book) for (const row of s.rows) expect(row.length).toBe(s.columns.length);
    expect(programWorkbook(smallWorkspace("en"), "missing", NOW)).toEqual([]);
  });

  it("keeps the plan's Mondays and Fridays in a zone east of UTC", () => {
    const book = programWorkbook(smallWorkspace("en", "Pacific/Kiritimati"), "rm-1", new Date("2026-01-19T11:00:00Z"));
    const sprints = sheetOf(book, "Sprints").rows;
    expect(sprints.map((r) => [r[1], r[2]])).toEqual([
      [{ date: "2026-01-05" }, { date: "2026-01-16" }],
      [{ date: "2026-01-19" }, { date: "2026-01-30" }],
      [{ date: "2026-02-02" }, { date: "2026-02-13" }],
      [{ date: "2026-02-16" }, { date: "2026-02-27" }],
    ]);
    for (const row of sheetOf(book, "Tasks").rows.filter((r) => r[7] !== null)) expect([weekday(row[7]), weekday(row[8])]).toEqual([1, 5]);
    expect(sheetOf(book, "Program").rows.find((r) => r[0] === "Starts")![1]).toEqual({ date: "2026-01-05" });
  });

  it("reads tasks, milestones, risks and the team as the app does", () => {
    const book = programWorkbook(smallWorkspace("en"), "rm-1", NOW);
    const tasks = sheetOf(book, "Tasks").rows;
    expect(tasks.map((r) => [r[0], r[6], r[9], r[10], r[11], r[12]])).toEqual([
      ["T-01", "Sprint 1", "Done", "Ana Ruiz", "Document, Repository", ""],
      ["T-02", "Sprint 2", "Active", "", "Test evidence", ""],
      ["T-03", "Sprint 2", "At risk", "Bo Chen", "", ""],
      ["T-04", "", "Proposed", "", "", ""],
      ["T 05", "", "Planned", "", "Diagram", "T-03"],
    ]);
    expect(tasks[3]!.slice(7, 9)).toEqual([null, null]);
    expect(sheetOf(book, "Dimensions").rows.map((r) => r.slice(4))).toEqual([
      ["Sprint 2", { date: "2026-01-30" }, "On track", 2, 1, 8],
      ["Sprint 4", { date: "2026-02-27" }, "At risk", 2, 0, 10],
    ]);
    expect(sheetOf(book, "Sprints").rows[1]).toEqual(["Sprint 2", { date: "2026-01-19" }, { date: "2026-01-30" }, 2, 13, 12, 1]);
    expect(sheetOf(book, "Risks").rows.map((r) => [r[0], r[3], r[5], r[6]])).toEqual([
      ["Vendor slips", "open", "Ana Ruiz", { date: "2026-01-11" }],
      ["Closed one", "closed", "", { date: "2026-01-02" }],
      ["PCI audit <late>", "watching", "", null],
    ]);
    expect(sheetOf(book, "Team").rows).toEqual([
      ["Ana Ruiz", "Tech lead", 8, 1],
      ["Bo Chen", "", null, 1],
    ]);
    const program = Object.fromEntries(sheetOf(book, "Program").rows.map((r) => [r[0], r[1]]));
    expect(program).toMatchObject({
      Company: "Acme Corp",
      "Plan language": "English",
      Tasks: 4,
      Points: 18,
      "Plan version": 3,
      Exported: { date: "2026-01-21" },
    });
    // A dimension without tasks is not reached by the task rule; its stored reached status counts.
    const ws = smallWorkspace("en");
    ws.roadmaps[0]!.tasks = [];
    ws.roadmaps[0]!.dimensions![1]!.milestone!.status = "reached";
    expect(sheetOf(programWorkbook(ws, "rm-1", NOW), "Dimensions").rows.map((r) => r[6])).toEqual(["On track", "Reached"]);
  });

  it("matches the committed fixture the native read-back test writes", () => {
    const ws = smallWorkspace("en");
    const fixture = `${JSON.stringify({ name: workbookName(ws.roadmaps[0]!.name!, NOW), sheets: programWorkbook(ws, "rm-1", NOW) }, null, 1)}\n`;
    if (process.env.ZARN_UPDATE_GOLDEN === "1" || !existsSync(FIXTURE)) {
      writeFileSync(FIXTURE, fixture);
      if (process.env.ZARN_UPDATE_GOLDEN !== "1") throw new Error(`${FIXTURE} was missing and has been written; commit it`);
    }
    expect(readFileSync(FIXTURE, "utf8")).toBe(fixture);
  });
});
