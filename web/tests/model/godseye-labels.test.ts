import { describe, expect, it } from "vitest";
import { shapeLabelLine, type SceneShape } from "../../src/model/godseye/godseye";
import {
  fitText,
  layoutLabels,
  orbitLabelAnchor,
  type LabelRequest,
  type MeasureText,
  type ShapeLabel,
} from "../../src/model/godseye/godseye-geometry";

// A fixed width per character: 7 px in the title face, 5 px in the line face.
const measure: MeasureText = (text, face) => Array.from(text).length * (face === "title" ? 7 : 5);
const SIZE = { width: 1280, height: 800, top: 104, bottom: 586 };

const label = (id: string, cx: number, cy: number, above: boolean, title = `Shape ${id}`, line = "Co · 09:00–10:00"): LabelRequest => ({
  id,
  title,
  line,
  cx,
  cy,
  half: 20,
  above,
});

function clashes(labels: ShapeLabel[]): string[] {
  const out: string[] = [];
  labels.forEach((a, i) =>
    labels.slice(i + 1).forEach((b) => {
      const apart = Math.abs(a.x - b.x) >= (a.width + b.width) / 2 + 14 || Math.abs(a.y - b.y) >= 35;
      if (!apart) out.push(`${a.id}/${b.id}`);
    }),
  );
  return out;
}

const inside = (l: ShapeLabel, size = SIZE) =>
  l.x - l.width / 2 >= 8 && l.x + l.width / 2 <= size.width - 8 && l.y - 12 >= size.top && l.y + 19 <= size.bottom;

describe("shape labels", () => {
  it.each<[string, LabelRequest[]]>([
    ["two shapes at one sprint on the same side", [label("a", 600, 300, true), label("b", 600, 300, true)]],
    ["a label pushed against the band's bottom", [label("a", 600, 500, false), label("b", 620, 520, false), label("c", 610, 540, false)]],
    ["a crowded afternoon", Array.from({ length: 8 }, (_, i) => label(`m${i}`, 700 + i * 30, i % 2 ? 380 : 260, i % 2 === 0))],
    [
      "a long title beside a short one",
      [
        label("long", 760, 420, false, "Write the migration runbook for the queue cut-over."),
        label("short", 820, 430, false, "Hiring panel"),
      ],
    ],
  ])("never overlap and stay inside the band: %s", (_name, requests) => {
    const labels = layoutLabels(requests, SIZE, measure);
    expect(labels).toHaveLength(requests.length);
    expect(clashes(labels)).toEqual([]);
    for (const l of labels) expect(inside(l), l.id).toBe(true);
  });

  it("leave labels that do not meet where their shapes put them", () => {
    const [a, b] = layoutLabels([label("a", 200, 300, true), label("b", 900, 400, false)], SIZE, measure);
    expect([a!.x, a!.y, b!.x, b!.y]).toEqual([200, 300 - 42, 900, 400 + 42]);
  });

  it("cut a title longer than the canvas and keep it off both edges", () => {
    const narrow = { width: 320, height: 320, top: 60, bottom: 300 };
    const title = "A program epic whose name is far longer than anything this narrow canvas can hold";
    const [left] = layoutLabels([label("x", 12, 200, true, title)], narrow, measure);
    expect(left!.title.endsWith("…")).toBe(true);
    expect(measure(left!.title, "title")).toBeLessThanOrEqual(304);
    expect(inside(left!, narrow)).toBe(true);
  });
});

describe("label texts", () => {
  const shape = (status: SceneShape["status"], meta: string): SceneShape => ({
    id: "s",
    co: "acme",
    title: "Queue",
    type: "deck",
    at: 1,
    n: 20,
    dim: "Queue",
    status,
    progress: 0.19,
    meta,
  });

  it.each<[string, SceneShape, "today" | "program", string]>([
    [
      "an epic names its share once",
      shape("forming", "Platform · 19% · 3 of 16 points · Live (S2)"),
      "program",
      "Acme · Platform · 19% · 3 of 16 points · Live (S2)",
    ],
    [
      "an epic at risk too",
      shape("risk", "Platform · 19% · 3 of 16 points · Live (S2)"),
      "program",
      "Acme · Platform · 19% · 3 of 16 points · Live (S2)",
    ],
    [
      "a meeting under way adds how far it has come",
      shape("forming", "11:00–12:00 · 5 people"),
      "today",
      "Acme · 19% · 11:00–12:00 · 5 people",
    ],
    ["a meeting ahead does not", shape("ahead", "13:00–14:00"), "today", "Acme · 13:00–14:00"],
  ])("%s", (_name, s, axis, line) => {
    expect(shapeLabelLine(s, "Acme", axis)).toBe(line);
  });

  it.each<[string, string, number, string]>([
    ["fits as it is", "Queue", 100, "Queue"],
    ["cut with an ellipsis", "Platform migration", 60, "Platfor…"],
    ["never splits a character made of two code units", "Plan 😀😀😀", 50, "Plan 😀…"],
    ["drops the blank before the ellipsis", "Ab cd", 28, "Ab…"],
  ])("fitText %s", (_name, text, max, cut) => {
    expect(fitText(text, max, "title", measure)).toBe(cut);
  });

  it.each<[string, number, { x: number; align: "left" | "right"; max: number }]>([
    ["left of You, up to the canvas edge", 0, { x: 70, align: "right", max: 62 }],
    ["right of You, up to the canvas edge", 1, { x: 1130, align: "left", max: 142 }],
    ["right of You, up to the next ring level with it", 2, { x: 680, align: "left", max: 800 - 30 - 14 - 680 }],
    ["past a ring behind it and one well below", 3, { x: 840, align: "left", max: 1280 - 8 - 840 }],
  ])("gives an orbit label the room %s", (_name, i, anchor) => {
    const you = { x: 640, y: 400 };
    const agents = [
      { x: 100, y: 300, ring: 20 },
      { x: 1100, y: 300, ring: 20 },
      { x: 640, y: 660, ring: 30 },
      { x: 800, y: 640, ring: 30 },
      { x: 1000, y: 740, ring: 20 },
    ];
    expect(orbitLabelAnchor(agents, i, you, { width: 1280 })).toEqual(anchor);
  });
});
