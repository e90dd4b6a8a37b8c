import { describe, expect, it } from "vitest";
import { mirrorDecisionKey } from "../../src/model/calendar/mirror";
import type { EventDoc, Settings } from "../../src/model/core/records";
import { at, meetingOf, model } from "../fixtures/model";
import { COMPANIES, ws } from "../fixtures/workspace";

const MON = "2026-09-14";
const key = mirrorDecisionKey("acme", "x-review");
const review = meetingOf(MON, "review", "acme", 1, 10, 11.5, {
  title: "Architecture review",
  calendarId: "cal-acme-1",
  people: 6,
  tool: "Meet",
  project: "prj-1",
  response: "tentative",
});

function drawer(events: EventDoc[], settings: Settings = {}, eventId = "review") {
  const workspace = ws({
    companies: [COMPANIES.acme],
    projects: [{ id: "prj-1", name: "Platform migration" }],
    sources: [
      {
        id: "src-acme",
        co: "acme",
        cals: [
          { id: "cal-acme-0", n: "Acme" },
          { id: "cal-acme-1", n: "Acme · Platform" },
        ],
      },
    ],
    events,
    settings,
  });
  return model(workspace, { eventId }, "2026-09-16T12:00");
}

describe("the event drawer", () => {
  it("is drawn only for an event that exists", () => {
    expect(drawer([review], {}, "gone").vm.drawer).toBeNull();
    expect(model(ws({ events: [review] }), {}, "2026-09-16T12:00").vm.drawer).toBeNull();
  });

  it("shows the event in the profile's zone with its mirror verdict and copies", () => {
    const { vm } = drawer([review, { id: "copy", kind: "hub", tag: `zdx:${key}` }], { rules: { skip: [] } });
    expect(vm.drawer).toMatchObject({ headLine: "Acme · Meeting", title: "Architecture review", color: "#3d8f7c" });
    expect(vm.drawer?.rows).toEqual([
      { label: "When", value: "Tuesday, September 15 · 10:00–11:30 (1h 30m)" },
      { label: "People", value: "6 people · Meet" },
      { label: "Your answer", value: "Maybe" },
      { label: "Calendar", value: "Acme · Platform" },
      { label: "Project", value: "Platform migration" },
      { label: "Sync", value: "Kept · no rule: kept" },
    ]);
    expect(vm.drawer?.copies).toBe("1 copy on your other calendars right now.");
    expect(vm.drawer?.answers.map((a) => [a.label, a.chosen])).toEqual([
      ["Keep on other calendars", false],
      ["Skip this meeting", false],
    ]);
  });

  it("reads only the stored skip words, and offers to follow the rules once answered", () => {
    const lunch = { ...review, title: "Team lunch" };
    expect(drawer([lunch], {}).vm.drawer?.rows.at(-1)?.value).toBe("Kept · no rule: kept");
    expect(drawer([lunch], { rules: { skip: ["lunch"] } }).vm.drawer?.rows.at(-1)?.value).toBe("Skipped · skip word “lunch”");
    const answered = drawer([lunch], { mirror_decisions: { [key]: "skip" } }).vm.drawer!;
    expect(answered.rows.at(-1)?.value).toBe("Skipped · you answered skip");
    expect(answered.answers.map((a) => [a.label, a.chosen])).toEqual([
      ["Keep on other calendars", false],
      ["Skip this meeting", true],
      ["Follow the rules", false],
    ]);
    expect(answered.copies).toBe("No copies written yet.");
  });

  it("never offers answers for a Busy placeholder", () => {
    const { vm } = drawer([{ ...review, title: "Busy – Bolt", organizer: true }]);
    expect(vm.drawer?.rows.find((r) => r.label === "Sync")?.value).toBe("Skipped · a Busy placeholder, never copied");
    expect(vm.drawer?.rows.find((r) => r.label === "Your answer")?.value).toBe("You organise it");
    expect(vm.drawer?.answers).toEqual([]);
  });

  it("shows an event as long as the grid draws it, and the tool only beside a count", () => {
    const when = (start: number, end: number) =>
      drawer([{ ...review, start: at(MON, 1, start), end: at(MON, 1, end) }]).vm.drawer?.rows.find((r) => r.label === "When")?.value;
    expect(when(11, 10)).toBe("Tuesday, September 15 · 11:00–11:15 (15m)");
    expect(when(10, 10)).toBe("Tuesday, September 15 · 10:00–10:15 (15m)");
    expect(when(10, 10.5)).toBe("Tuesday, September 15 · 10:00–10:30 (30m)");
    const people = (fields: Partial<EventDoc>) =>
      drawer([{ ...review, people: undefined, tool: undefined, ...fields }]).vm.drawer?.rows.find((r) => r.label === "People")?.value;
    expect(people({ tool: "Meet" })).toBeUndefined();
    expect(people({ people: 1 })).toBe("1 person");
    expect(people({ people: 3, tool: "Meet" })).toBe("3 people · Meet");
  });

  it("keeps a personal event to its own rows", () => {
    const mine = meetingOf(MON, "dentist", null, 2, 8, 9, { kind: "focus" });
    const { vm } = drawer([mine], {}, "dentist");
    expect(vm.drawer).toMatchObject({ headLine: "Personal · Focus block", copies: null, answers: [], onOpenProject: null });
    expect(vm.drawer?.rows.map((r) => r.label)).toEqual(["When"]);
  });

  it("records an answer, opens the project and asks Quenby", async () => {
    const { vm, act } = drawer([review], { mirror_decisions: { other: "keep" } });
    await vm.drawer!.answers[0]!.onPick();
    expect(act.setSetting).toHaveBeenCalledWith("mirror_decisions", { other: "keep", [key]: "keep" });
    expect(act.request).toHaveBeenCalledWith({ service: "Calendar", reason: "you chose to keep “Architecture review”" });
    vm.drawer!.onOpenProject!();
    expect(act.setUi).toHaveBeenCalledWith({ view: "project", projectId: "prj-1", eventId: null });
    vm.drawer!.onAskQuenby();
    expect(act.sendToQuenby).toHaveBeenCalledWith("Tell me what I need for “Architecture review” on Tue 15 10:00.");
    vm.drawer!.onClose();
    expect(act.setUi).toHaveBeenLastCalledWith({ eventId: null });
  });
});
