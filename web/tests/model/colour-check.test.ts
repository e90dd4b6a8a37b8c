// One colour check for what reaches a style: the exported documents' and the page's program
// dimensions, over the shared case table.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { DateTime } from "luxon";
import { describe, expect, it } from "vitest";
import { pageColour, safeColour } from "../../src/documents/escape";
import { darkenWorkspaceColours } from "../../src/model/core/colours";
import { buildPlanCore } from "../../src/model/plans/plan";
import type { RoadmapDoc } from "../../src/model/core/records";

type Case = { name: string; value: unknown; fallback: string; colour: string };
const cases = JSON.parse(readFileSync(join(__dirname, "../../../tests/cases/colour_check.json"), "utf8")) as Case[];

const program = (color: unknown): RoadmapDoc =>
  ({
    id: "rm-a",
    name: "Alpha",
    start: "2026-01-05",
    weeks: 2,
    count: 4,
    capacity: 12,
    dimensions: [{ id: "D1", name: "One", color }],
    tasks: [{ id: "T-01", dim: "D1", title: "First", pts: 3, sprint: "S1", status: "planned" }],
  }) as RoadmapDoc;
const now = DateTime.fromISO("2026-01-06T09:00", { zone: "UTC", locale: "en-US" });

describe("the colour check", () => {
  it.each(cases)("documents: $name", ({ value, fallback, colour }) => {
    expect(safeColour(value, fallback)).toBe(colour);
  });

  it.each(cases)("program dimensions on the page: $name", ({ value, fallback, colour }) => {
    const core = buildPlanCore(program(value), true, now, false);
    const refused = colour === fallback;
    const shown = refused ? "" : pageColour(value, "");
    expect(core.dims[0]!.color).toBe(shown);
    expect(core.decorated[0]!.dimColor).toBe(shown);
    // What the page shows passes the documents' check too.
    if (!refused) expect(safeColour(shown, fallback)).toBe(colour);
  });

  it.each(
    cases.filter(
      (c) => c.colour !== c.fallback && typeof c.value === "string" && c.value === c.value.trim() && !c.value.includes("light-dark"),
    ),
  )("the dark theme's pair of $name passes as a pair", ({ value, colour }) => {
    const dark = darkenWorkspaceColours({ roadmaps: [program(value)] } as never) as { roadmaps: RoadmapDoc[] };
    const core = buildPlanCore(dark.roadmaps[0]!, true, now, true);
    expect(core.dims[0]!.color).toMatch(new RegExp(`^light-dark\\(${colour}, #[0-9a-f]+\\)$`));
  });
});
