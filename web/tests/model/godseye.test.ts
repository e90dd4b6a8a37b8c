import { DateTime } from "luxon";
import { describe, expect, it } from "vitest";
import { censusKey, pickAgentFor, sceneCaption, type SceneAgent } from "../../src/model/godseye/godseye";
import { fillPolygon, insidePolygon, shapePolygon } from "../../src/model/godseye/godseye-geometry";
import { godFooterHint, godKeyAction, leavingAppearance, nextFocusForKey2, voiceBarSpecs } from "../../src/model/godseye/godseye-keys";
import { createSceneMemo } from "../../src/model/godseye/godseye-memo";
import { godsEyeProgram } from "../../src/model/godseye/godseye-program";
import { godsEyeToday } from "../../src/model/godseye/godseye-today";
import { mulberry32 } from "../../src/model/godseye/godseye";
import type { EventDoc, WorkspaceState } from "../../src/model/core/records";
import { COMPANIES, ws } from "../fixtures/workspace";

const ZONE = "Europe/Berlin";
const DAY = "2026-09-16";
const at = (hhmm: string) => DateTime.fromISO(`${DAY}T${hhmm}`, { zone: ZONE }).toMillis();
const iso = (hhmm: string) => `${DAY}T${hhmm}:00+02:00`;

function meeting(id: string, start: string, end: string, extra: Partial<EventDoc> = {}): EventDoc {
  return { id, co: "acme", title: `Meeting ${id}`, kind: "meeting", start: iso(start), end: iso(end), ...extra };
}

function small(): WorkspaceState {
  return ws({
    companies: [COMPANIES.acme, COMPANIES.bolt],
    events: [
      meeting("a", "09:00", "10:00", { people: 2 }),
      meeting("b", "13:00", "16:00", { people: 15, co: "bolt" }),
      meeting("lunch", "12:00", "13:00", { title: " Lunch " }),
      meeting("busy", "11:00", "12:00", { kind: "busy" }),
      meeting("gone", "11:00", "12:00", { co: "nope" }),
      meeting("tomorrow", "09:00", "10:00", { start: "2026-09-17T09:00:00+02:00" }),
    ],
    commitments: [
      { id: "c1", co: "acme", status: "waiting", dueDate: DAY, due: "today 15:30", owner: "Ana", text: "Send the deck", evidence: "x" },
      { id: "c2", co: "bolt", status: "confirmed", dueDate: DAY, text: "Reply to Bo" },
      { id: "c3", co: "acme", status: "candidate", text: "Maybe" },
    ],
    attention: [{ id: "at1", co: "bolt", status: "new" }],
    agents: [
      { id: "quenby", name: "Quenby", status: "idle" },
      { id: "cal-acme", name: "Calendar", co: "acme", status: "running", last: "09:10" },
      { id: "cal-gone", name: "Calendar", co: "gone", status: "stale" },
    ],
    settings: { profile: { timeZone: ZONE } },
  });
}

describe("the day axis", () => {
  it("draws today's meetings and due commitments with their state at a given time", () => {
    const model = godsEyeToday(small(), at("09:30"), "UTC");
    const byId = Object.fromEntries(model.shapes.map((s) => [s.id, s]));
    expect(model.shapes.map((s) => s.id)).toEqual(["ev-a", "ev-b", "cm-c1", "cm-c2"]);
    expect(byId["ev-a"]).toMatchObject({
      status: "forming",
      progress: 0.5,
      meta: "09:00–10:00 · 2 people",
      n: 14,
      type: "timeline",
      at: 9,
      dim: "Acme",
    });
    expect(byId["ev-b"]).toMatchObject({ status: "ahead", n: 60, dim: "Bolt" });
    expect(byId["cm-c1"]).toMatchObject({ status: "risk", progress: 0.5, at: 15.5, n: 18, meta: "15:30 · waiting on Ana" });
    expect(byId["cm-c2"]).toMatchObject({ status: "ahead", at: 18, n: 12, meta: "due 18:00" });
    expect(model.loose).toEqual([
      { co: "bolt", dim: "Unsorted", agent: "quenby" },
      { co: "acme", dim: "Unsorted", agent: "cal-acme" },
    ]);
    expect(model.dims).toEqual(["Acme", "Bolt", "Unsorted"]);
    expect(model.agents.map((a) => [a.name, a.color, a.running, a.stale, a.status])).toEqual([
      ["Quenby", "#7FBF99", false, false, "not run yet"],
      ["Calendar · Acme", "#3d8f7c", true, false, "checked 09:10"],
      ["Calendar · gone", "#8C9A90", false, true, "stale · needs sign-in"],
    ]);
    expect(model.nowLabel).toBe("now · 09:30");
    expect(model.dayLabel).toBe("Wednesday, September 16 · 09:30");
    expect([model.t0, model.t1]).toEqual([6.5, 21.2]);
    expect(model.ticks[0]).toEqual({ at: 7, label: "07" });

    const later = godsEyeToday(small(), at("10:00"), "UTC").shapes.find((s) => s.id === "ev-a");
    expect(later).toMatchObject({ status: "done", progress: 1, meta: "done 10:00" });
  });

  it("keeps the eight largest of ten meetings and turns the others into loose pieces of their company", () => {
    const events = Array.from({ length: 10 }, (_, i) =>
      meeting(`m${i}`, `${String(8 + i).padStart(2, "0")}:00`, `${String(8 + i).padStart(2, "0")}:30`, {
        people: i === 3 || i === 7 ? 1 : 5,
        co: i === 7 ? "bolt" : "acme",
      }),
    );
    const model = godsEyeToday(
      ws({ companies: [COMPANIES.acme, COMPANIES.bolt], events, settings: { profile: { timeZone: ZONE } } }),
      at("07:00"),
      "UTC",
    );
    expect(model.shapes).toHaveLength(8);
    expect(model.shapes.map((s) => s.id)).not.toContain("ev-m3");
    expect(model.loose.map((l) => [l.co, l.dim])).toEqual([
      ["acme", "Acme"],
      ["bolt", "Bolt"],
    ]);
    expect(model.companies.find((c) => c.id === "bolt")?.color).toBe("#c0903a");
  });

  it("is empty without companies, and draws the same shapes and points twice", () => {
    for (const zone of ["UTC", ZONE]) {
      const empty = godsEyeToday(ws(), at("09:30"), zone);
      expect(empty).toMatchObject({ empty: true, shapes: [], loose: [], dims: [] });
    }
    const a = godsEyeToday(small(), at("09:30"), "UTC");
    const b = godsEyeToday(small(), at("09:30"), "UTC");
    expect(a).toEqual(b);
    for (let i = 0; i < a.shapes.length; i += 1) expect(shapePolygon(a.shapes[i]!, 9)).toEqual(shapePolygon(b.shapes[i]!, 9));
  });

  it("handles many companies without mixing their pieces", () => {
    const companies = Array.from({ length: 40 }, (_, i) => ({ id: `co${i}`, short: `C${i}`, color: `#10${String(i % 10)}0ab` }));
    const events = companies.map((c, i) => meeting(`e${i}`, "14:00", "15:00", { co: c.id }));
    const model = godsEyeToday(ws({ companies, events, settings: { profile: { timeZone: ZONE } } }), at("09:00"), "UTC");
    expect(model.shapes).toHaveLength(8);
    expect(model.loose).toHaveLength(32);
    for (const piece of model.loose) expect(piece.dim).toBe(companies.find((c) => c.id === piece.co)!.short);
    expect(model.dims).toHaveLength(40);
  });
});

describe("the program axis", () => {
  const program = (tasks: object[], extra: object = {}) =>
    ws({
      companies: [COMPANIES.acme],
      roadmaps: [
        {
          id: "p1",
          co: "acme",
          name: "Platform",
          start: "2026-09-01",
          weeks: 2,
          count: 6,
          dimensions: [
            { id: "d1", name: "Payments", milestone: { title: "Beta", sprint: "S4", status: "on-track" } },
            { id: "d2", name: "Search", milestone: { title: "GA", sprint: "S2", status: "at-risk" } },
            { id: "d3", name: "Empty" },
          ],
          tasks: tasks as never,
          ...extra,
        },
      ],
    });

  it("places each dimension at its first open sprint with its progress and status", () => {
    const model = godsEyeProgram(
      program([
        { id: "t1", dim: "d1", pts: 3, status: "done", sprint: "S1" },
        { id: "t2", dim: "d1", pts: 1, status: "planned", sprint: "S3" },
        { id: "t3", dim: "d2", status: "done", sprint: "S1" },
        { id: "t4", dim: "d2", pts: 2, status: "done", sprint: "S2" },
      ]),
      DateTime.fromISO("2026-09-22T12:00", { zone: "UTC" }).toMillis(),
      "UTC",
    );
    expect(model.shapes.map((s) => [s.id, s.at, s.status, s.progress, s.n])).toEqual([
      ["ep-p1-d1", 2, "forming", 0.75, 9],
      ["ep-p1-d2", 1, "done", 1, 8],
    ]);
    expect(model.shapes[0]!.meta).toBe("Platform · 75% · 3 of 4 points · Beta (S4)");
    expect(model.ticks.map((t) => t.label)).toEqual(["S1", "S2", "S3", "S4", "S5", "S6"]);
    expect([model.t0, model.t1, model.nowLabel, model.dayLabel]).toEqual([-0.5, 5.5, "now · S3", "Platform · 2 epics"]);
  });

  it("reads the program's start in the profile's zone, whatever the machine's", () => {
    const inLosAngeles = (tasks: object[]) => {
      const w = program(tasks);
      return { ...w, settings: { ...w.settings, profile: { timeZone: "America/Los_Angeles" } } } as WorkspaceState;
    };
    const ws1 = inLosAngeles([{ id: "t1", dim: "d1", pts: 1, status: "planned", sprint: "S1" }]);
    // 20:00 on 7 September in Los Angeles: four hours short of the first sprint's halfway mark
    // there, though already past it in UTC and further east.
    const now = Date.parse("2026-09-08T03:00:00Z");
    for (const systemZone of ["UTC", "Pacific/Kiritimati", "America/Los_Angeles"]) {
      const model = godsEyeProgram(ws1, now, systemZone);
      expect([systemZone, model.nowLabel, model.now.toFixed(4)]).toEqual([systemZone, "now · S1", ((6 + 20 / 24) / 7 / 2).toFixed(4)]);
    }
    // without a profile zone, the machine's
    expect(godsEyeProgram(program([{ id: "t1", dim: "d1", status: "planned" }]), now, "America/Los_Angeles").nowLabel).toBe("now · S1");
    expect(godsEyeProgram(program([{ id: "t1", dim: "d1", status: "planned" }]), now, "UTC").nowLabel).toBe("now · S2");
  });

  it("is empty without roadmaps or without tasks", () => {
    expect(godsEyeProgram(ws(), 0, "UTC")).toMatchObject({ empty: true, now: 0, t1: 0.5, dayLabel: "0 programs · 0 epics" });
    expect(godsEyeProgram(program([]), 0, "UTC").empty).toBe(true);
  });
});

describe("geometry and helpers", () => {
  it("fills a polygon with at most n points, all inside", () => {
    const square = [
      { x: 0, y: 0 },
      { x: 100, y: 0 },
      { x: 100, y: 60 },
      { x: 0, y: 60 },
    ];
    for (const n of [1, 20, 60, 5000]) {
      const points = fillPolygon(square, n, 10, false, mulberry32(1));
      expect(points.length).toBeLessThanOrEqual(n);
      if (n <= 60) expect(points).toHaveLength(n);
      for (const p of points) expect(insidePolygon(p, square)).toBe(true);
    }
  });

  it("rotates pieces over the fitting agents", () => {
    const agents: SceneAgent[] = [
      { id: "q", name: "", co: null, color: "", status: "", running: false, stale: false },
      { id: "a1", name: "", co: "a", color: "", status: "", running: false, stale: false },
      { id: "a2", name: "", co: "a", color: "", status: "", running: false, stale: false },
    ];
    expect([0, 1, 2, 3, 4].map((i) => pickAgentFor(agents, "a", i))).toEqual(["q", "a2", "a1", "q", "a1"]);
    expect(pickAgentFor(agents, "zz", 1)).toBe("a1");
    expect(pickAgentFor([], "a", 4)).toBe("quenby");
  });

  it("writes the caption of every scene", () => {
    const model = godsEyeToday(small(), at("09:30"), "UTC");
    expect(sceneCaption(model, "today", null).line).toBe("0 done · 1 forming · 1 at risk · 2 ahead · 2 loose pieces in the current");
    expect(sceneCaption(model, "company", "acme")).toEqual({ title: "Acme", line: "Fractional CTO · 2 deliverables · 1 loose piece" });
    expect(sceneCaption(model, "company", null).line).toBe("4 deliverables · 2 loose pieces");
    expect(sceneCaption(model, "layers", null)).toEqual({
      title: "Where the work is going",
      line: "2 companies · 106 pieces · 2 not attached to any deliverable",
    });
    expect(sceneCaption(model, "orbit", null)).toEqual({ title: "Who is working", line: "3 agents · 1 running now · 1 stale agent" });
  });

  it("rebuilds the model only when the workspace, the axis or the minute changes", () => {
    const memo = createSceneMemo();
    const w = small();
    const first = memo.get(w, "today", at("09:30"), "UTC");
    expect(memo.get(w, "today", at("09:30") + 59_000, "UTC")).toBe(first);
    expect(memo.get(w, "today", at("09:31"), "UTC")).not.toBe(first);
    expect(memo.get(w, "program", at("09:31"), "UTC").axis).toBe("program");
    expect(censusKey(first)).toBe(censusKey(godsEyeToday(small(), at("09:30") + 1000, "UTC")));
  });
});

describe("keys", () => {
  const ctx = { scene: "today", axis: "today", focus: null, companyIds: ["acme", "bolt", "home"] };
  it("maps keys to actions and ignores them while typing or with modifiers", () => {
    const table: [Parameters<typeof godKeyAction>[0], unknown][] = [
      [{ key: "1" }, { kind: "scene", scene: "today" }],
      [{ key: "2" }, { kind: "scene", scene: "company", focus: "acme" }],
      [{ key: "3" }, { kind: "scene", scene: "layers" }],
      [{ key: "4" }, { kind: "scene", scene: "orbit" }],
      [{ key: "A" }, { kind: "axis", axis: "program" }],
      [{ key: " " }, { kind: "talk" }],
      [{ key: "Escape" }, { kind: "leave" }],
      [{ key: "1", ctrlKey: true }, null],
      [{ key: "a", altKey: true }, null],
      [{ key: " ", targetTag: "INPUT" }, null],
      [{ key: "x" }, null],
    ];
    for (const [press, action] of table) expect(godKeyAction(press, ctx)).toEqual(action);
  });

  it("cycles the focus with 2 once the company scene shows", () => {
    const ids = ["acme", "bolt", "home"];
    expect(nextFocusForKey2(ids, null, "today")).toBe("acme");
    expect(nextFocusForKey2(ids, "bolt", "today")).toBe("bolt");
    expect(nextFocusForKey2(ids, "bolt", "company")).toBe("home");
    expect(nextFocusForKey2(ids, "home", "company")).toBe("acme");
    expect(nextFocusForKey2(ids, "gone", "company")).toBe("bolt");
    expect(nextFocusForKey2([], null, "company")).toBeUndefined();
  });

  it("writes the hints, the bars and the way back", () => {
    expect(godFooterHint(true, "today")).toBe("Hold space and speak · 1–4 change the scene · a switches to the plan · esc leaves.");
    expect(godFooterHint(false, "program")).toBe(
      "Voice needs an ElevenLabs key in Setup · 1–4 change the scene · a switches to the day · esc leaves.",
    );
    const bars = voiceBarSpecs();
    expect(bars).toHaveLength(32);
    expect(bars[1]).toEqual({ height: 10, duration: "1.26s", delay: "0.04s" });
    expect(leavingAppearance({ mode: "god", back: "dark" })).toEqual({ mode: "dark" });
    expect(leavingAppearance({ mode: "god" })).toEqual({ mode: "light" });
  });
});
