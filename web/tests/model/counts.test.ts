// Counts of one read in the singular, and a list of names names each once.
import { describe, expect, it } from "vitest";
import { modelFrame } from "../../src/model/core/frame";
import { noteMetaLine } from "../../src/model/notes/notes";
import { PLAN_TEXT } from "../../src/model/plans/plan-text";
import { deleteSummary } from "../../src/model/plans/program-delete";
import { okTexts } from "../../src/model/commitments/queue";
import { SETUP_ROW_TEXT } from "../../src/model/setup/setup";
import { zoneLabel } from "../../src/model/calendar/today";
import { NOTES_UI } from "../../src/screens/notes/strings";
import { PLAN_UI } from "../../src/screens/plan/strings";
import { ws } from "../fixtures/workspace";

describe("a count of one", () => {
  it.each<[string, () => string, string]>([
    [
      "a note's lines",
      () => noteMetaLine({ id: "n", date: "2026-03-02", lines: 1 }, undefined, undefined, "UTC"),
      "Mar 2 · ● Personal · 1 line",
    ],
    ["the notes to show", () => NOTES_UI.showText(1), "Show the notes (1 line)"],
    ["points to move", () => PLAN_TEXT.attentionOverText(13, 12, "S3"), "13 of 12 points assigned. Move 1 point to S3."],
    ["closed sprints", () => PLAN_UI.overview.across(1), "across 1 closed sprint"],
    ["a task's one piece", () => PLAN_TEXT.deleteTaskText("Pricing", 1), "“Pricing” leaves the plan. Its 1 proposed piece goes with it."],
    [
      "two pieces stay plural",
      () => PLAN_TEXT.deleteTaskText("Pricing", 2),
      "“Pricing” leaves the plan. Its 2 proposed pieces go with it.",
    ],
  ])("%s", (_what, text, expected) => {
    expect(text()).toBe(expected);
  });

  it("one dimension goes with its program; more go", () => {
    const dim = (id: string) => ({ id, name: id, color: "#306950" });
    const program = (n: number) => ({
      id: "rm-a",
      name: "Alpha",
      dimensions: Array.from({ length: n }, (_, i) => dim(`D${i + 1}`)),
      tasks: [],
    });
    expect(deleteSummary(ws(), program(1), 0).text).toBe("1 dimension goes with it. This cannot be undone.");
    expect(deleteSummary(ws(), program(2), 0).text).toBe("2 dimensions go with it. This cannot be undone.");
  });

  it("a zone whose name is its city is named once", () => {
    const label = (zone: string) => {
      const frame = modelFrame({ settings: { profile: { timeZone: zone } } }, {}, { nowMs: Date.UTC(2026, 6, 1, 12), systemZone: "UTC" });
      return zoneLabel(frame);
    };
    expect(label("UTC")).toBe("UTC");
    expect(label("Europe/Berlin")).toMatch(/^Berlin \(.+\)$/);
  });
});

describe("a list of names", () => {
  it("names each agent and calendar once", () => {
    const entries = ["Quenby", "Quenby", "Calendar agent"].map((agent) => ({ agent }));
    expect(okTexts(entries).okSub).toBe("Quenby, Calendar agent. Each one waits for you — nothing happens on its own.");
    expect(okTexts(entries).okHeadline).toBe("3 changes from your agents");
    expect(SETUP_ROW_TEXT.runs(["Fennick calendar", "Fennick calendar"])).toBe("runs Fennick calendar");
  });
});
