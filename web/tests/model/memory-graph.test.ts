import { describe, expect, it } from "vitest";
import {
  centreOn,
  edgeStyle,
  fitTransform,
  focusSet,
  isPersonName,
  memoryGraph,
  nodeLabel,
  nodeOpacity,
  nodeRadius,
  normalizeName,
  personNodeId,
  pulses,
  searchText,
  searchTexts,
  wheelZoom,
  type MemoryGraph,
} from "../../src/model/memory/memory-graph";
import { layoutTicks, startMemoryLayout } from "../../src/model/memory/memory-layout";
import { layOutWhole } from "../fixtures/memory-layout";
import { modelFrame } from "../../src/model/core/frame";
import { buildMemoryScreen } from "../../src/model/memory/memory-screen";
import type { WorkspaceState } from "../../src/model/core/records";

const small: Partial<WorkspaceState> = {
  companies: [
    { id: "tv", name: "Tolvane Labs", short: "Tolvane", role: "Fractional CTO" },
    { id: "du", name: "Dunsey", role: "Advisor" },
  ],
  projects: [
    { id: "mig", co: "tv", name: "Platform migration", kind: "Architecture", people: ["José Pérez", "them"], decisions: ["Queue first."] },
    { id: "hire", co: "tv", name: "Hiring", kind: "Hiring", people: [], decisions: [] },
  ],
  events: [
    { id: "e1", co: "tv", kind: "meeting", title: "Weekly sync", start: "2026-09-14T09:00:00+02:00", people: 4, project: "hire" },
    { id: "e2", co: "tv", kind: "meeting", title: "weekly  sync", start: "2026-09-21T09:00:00+02:00" },
    { id: "e3", co: "tv", kind: "meeting", title: "Weekly sync!", start: "2026-09-15T09:00:00+02:00" },
    { id: "e4", co: "tv", kind: "meeting", title: "Busy", start: "2026-09-15T10:00:00+02:00" },
    { id: "e5", co: "tv", kind: "meeting", title: "Copy", tag: "zdx:tv:abc", start: "2026-09-15T10:00:00+02:00" },
    { id: "e6", co: "tv", kind: "meeting", title: "Gone", status: "cancelled", start: "2026-09-15T10:00:00+02:00" },
    { id: "e7", co: "tv", kind: "meeting", title: "No thanks", response: "declined", start: "2026-09-15T10:00:00+02:00" },
    { id: "e8", co: "tv", kind: "focus", title: "Deep work", start: "2026-09-15T10:00:00+02:00" },
    { id: "e9", co: null, kind: "meeting", title: "Dentist", start: "2026-09-15T10:00:00+02:00" },
  ],
  notes: [
    {
      id: "n1",
      co: "tv",
      projectId: "mig",
      title: "Weekly sync",
      date: "2026-09-14",
      lines: 12,
      people: ["Jose Perez", "Speaker 2", "Ана Петрова", "Іван Коваль"],
      decisions: ["Ship Friday."],
    },
    { id: "n2", co: "du", title: "Intro", date: "2026-09-10", summary: "They want pricing help.", people: ["someone"] },
  ],
  commitments: [
    { id: "c1", co: "tv", noteId: "n1", project: "hire", kind: "Follow-up", owner: "Lia Tamsin", text: "Send the deck", status: "waiting" },
    {
      id: "c2",
      co: "tv",
      noteId: "gone",
      project: "hire",
      kind: "Commitment",
      text: "Draft offer",
      status: "confirmed",
      dueDate: "2026-09-20",
    },
    { id: "c3", co: "du", kind: "Follow-up", owner: "someone", text: "Share numbers", status: "candidate" },
    { id: "c4", co: "du", noteId: "n2", text: "Dropped", status: "dismissed" },
  ],
};

const edgeSet = (g: MemoryGraph) => g.edges.map((e) => `${e.from} -${e.verb}-> ${e.to}`).sort();

describe("memoryGraph over a small workspace", () => {
  const graph = memoryGraph(small);
  const node = (id: string) => graph.nodes.find((n) => n.id === id);

  it("makes the nodes with their kinds, labels and weights", () => {
    expect(graph.nodes.map((n) => `${n.id} ${n.kind} ${n.weight}`)).toEqual([
      "co:tv company 3",
      "co:du company 3",
      "pr:mig project 2",
      "pe:jose-perez person 2",
      "de:mig:0 decision 1",
      "pr:hire project 2",
      "se:tv:weekly-sync series 2",
      "se:tv:weekly-sync- series 1",
      "no:n1 note 2",
      "pe:ана-петрова person 1",
      "pe:іван-коваль person 1",
      "de:n1:0 decision 1",
      "no:n2 note 2",
      "cm:c1 commitment 1",
      "pe:lia-tamsin person 1",
      "cm:c2 commitment 1",
      "cm:c3 commitment 1",
    ]);
    // the first spelling and company stay
    expect(node("pe:jose-perez")).toMatchObject({ label: "José Pérez", co: "tv" });
    expect(node("co:tv")).toMatchObject({ label: "Tolvane", detail: "Fractional CTO", ref: { collection: "companies", id: "tv" } });
    expect(node("se:tv:weekly-sync")).toMatchObject({ label: "Weekly sync", date: "2026-09-14", detail: "4 people" });
    expect(node("no:n1")?.detail).toBe("12 lines");
    expect(node("no:n2")?.detail).toBe("They want pricing help.");
    expect(node("de:n1:0")).toMatchObject({ label: "Ship Friday.", date: "2026-09-14" });
    expect(node("cm:c2")).toMatchObject({ date: "2026-09-20", detail: "yours · confirmed" });
    expect(node("cm:c1")?.detail).toBe("follow-up · waiting");
  });

  it("links them, a note tied to two projects through its meeting series", () => {
    expect(edgeSet(graph)).toEqual(
      [
        "pr:mig -belongs to-> co:tv",
        "pr:hire -belongs to-> co:tv",
        "pe:jose-perez -works on-> pr:mig",
        "de:mig:0 -decided for-> pr:mig",
        "se:tv:weekly-sync -held at-> co:tv",
        "se:tv:weekly-sync -about-> pr:hire",
        "se:tv:weekly-sync- -held at-> co:tv",
        "no:n1 -about-> pr:mig",
        "pe:jose-perez -attended-> no:n1",
        "pe:ана-петрова -attended-> no:n1",
        "pe:іван-коваль -attended-> no:n1",
        "de:n1:0 -decided in-> no:n1",
        "no:n1 -notes of-> se:tv:weekly-sync",
        "no:n2 -for-> co:du",
        "cm:c1 -from-> no:n1",
        "cm:c1 -owed by-> pe:lia-tamsin",
        // its note is gone, so it hangs on its project
        "cm:c2 -for-> pr:hire",
        // a follow-up owed by "someone" has no owner edge
        "cm:c3 -for-> co:du",
      ].sort(),
    );
  });

  it("leaves out dismissed commitments and words that are no people", () => {
    expect(node("cm:c4")).toBeUndefined();
    for (const name of ["Speaker 2", "them", "someone", "The Team", " me ", "x", "speaker"]) expect(isPersonName(name)).toBe(false);
    for (const name of ["Speaker Two", "Bo", "Speaker 2b"]) expect(isPersonName(name)).toBe(true);
    expect(normalizeName("  Jösé  ")).toBe("jose");
    expect(personNodeId("Mary-Jane  O'Neil")).toBe("pe:mary-jane-o-neil");
  });

  it("gives an empty workspace no nodes", () => {
    expect(memoryGraph({})).toEqual({ nodes: [], edges: [] });
  });
});

describe("meeting series against the plain rule", () => {
  // The rule as stated: NFD, marks dropped, lower case, trimmed; runs of anything but letters
  // and digits as "-"; cut to 60; one node per company and key, dated by its first meeting.
  const plainSlug = (name: string) =>
    name
      .normalize("NFD")
      .replace(/\p{M}/gu, "")
      .toLowerCase()
      .trim()
      .replace(/[^\p{L}\p{N}]+/gu, "-");
  const plainKey = (title: string) => plainSlug(title).slice(0, 60);
  const titles = [
    "Weekly sync",
    "  weekly   SYNC ",
    "Weekly sync!",
    "José’s 1:1",
    "Jose's 1:1",
    "Ｗeekly",
    "Ωμέγα review",
    "Straße",
    "ΣΟΦΊΑ",
    "",
    "---",
    "a".repeat(70),
    `${"b".repeat(59)} c`,
  ];
  const starts = [
    "2026-09-14T09:00:00+02:00",
    "2026-09-14",
    "2026-9-14T09:00",
    "20260914T090000Z",
    "２０２６-09-14",
    "2026-0x-14T09:00",
    "",
    "2026-12-31T23:30:00-11:00",
    "abcd-ef-gh",
  ];
  const events = titles.flatMap((title, i) =>
    starts.map((start, j) => ({
      id: `e${i}-${j}`,
      co: j % 2 ? "tv" : "du:x",
      kind: "meeting",
      title,
      start: starts[(i + j) % starts.length]!,
      people: j % 3 ? j : undefined,
    })),
  );

  it("groups, names, dates and weighs every series as the plain rule does", () => {
    const want = new Map<string, { label: string; date: string; weight: number; detail?: string }>();
    for (const e of events) {
      const id = `se:${e.co}:${plainKey(e.title)}`;
      const held = want.get(id);
      if (held) held.weight += 1;
      else
        want.set(id, {
          label: e.title,
          date: e.start.slice(0, 10),
          weight: 1,
          ...(e.people === undefined ? {} : { detail: `${e.people} people` }),
        });
    }
    const graph = memoryGraph({ companies: [{ id: "tv", name: "Tolvane" }], events });
    const series = graph.nodes.filter((n) => n.kind === "series");
    expect(series.map((n) => n.id)).toEqual([...want.keys()]);
    for (const n of series)
      expect({ label: n.label, date: n.date, weight: n.weight, ...(n.detail === undefined ? {} : { detail: n.detail }) }).toEqual(
        want.get(n.id),
      );
    expect(graph.edges.filter((e) => e.verb === "held at").map((e) => e.from)).toEqual(
      series.filter((n) => n.co === "tv").map((n) => n.id),
    );
  });

  it("names people by the same rule", () => {
    for (const name of titles) expect(personNodeId(name)).toBe(`pe:${plainSlug(name)}`);
  });
});

describe("search texts made for many nodes", () => {
  const labels = [
    "Weekly sync",
    "  Padded  ",
    "\tTabbed",
    "Ends in tab\t",
    "",
    " ",
    "José Pérez",
    "ÅSA",
    "Straße",
    "\u00a0Nbsp",
    "MiXeD 42",
  ];
  const details = [undefined, "", "4 people", "4 people", "Summary. ", " lead", "Été", "\n", "x\u2028"];

  it("gives each node the text the single rule gives it", () => {
    const textOf = searchTexts();
    for (const label of labels)
      for (const detail of details) {
        const node = { id: "x", kind: "series" as const, label, co: null, weight: 1, ...(detail === undefined ? {} : { detail }) };
        expect([label, detail, textOf(node)]).toEqual([label, detail, searchText(node)]);
      }
  });
});

describe("what the screen shows", () => {
  const graph = memoryGraph(small);
  // The screen's model of the small workspace under the filters of `ui`.
  const screen = (ui: Record<string, unknown>) => {
    const ws = { ...small, running: [], agents: [], settings: {} } as unknown as WorkspaceState;
    const model = buildMemoryScreen({
      workspace: ws,
      ui,
      frame: modelFrame(ws, {}, { nowMs: 0, systemZone: "UTC" }),
      actions: { setUi: () => undefined, sendToQuenby: async () => undefined },
    });
    const count = (kind: string) => model.kinds.find((k) => k.kind === kind)!.count;
    return { ...model.visible, count };
  };
  it("hiding People removes every person and their works on, attended and owed by edges", () => {
    const shown = screen({ memoryHidden: ["person"] });
    expect(shown.nodes.some((n) => n.kind === "person")).toBe(false);
    expect(shown.edges.some((e) => ["works on", "attended", "owed by"].includes(e.verb))).toBe(false);
    expect(shown.edges.length).toBe(graph.edges.length - 5);
    // counts stay for the hidden kind
    expect(shown.count("person")).toBe(4);
  });

  it("filters by company, counting only that company's nodes, and matches the normalised search", () => {
    const shown = screen({ memoryCo: "du", memoryQuery: "PRICING" });
    expect(shown.nodes.map((n) => n.id)).toEqual(["co:du", "no:n2", "cm:c3"]);
    expect(shown.count("company")).toBe(1);
    expect([...shown.matches!]).toEqual(["no:n2"]);
    expect([...screen({ memoryQuery: "jose" }).matches!]).toEqual(["pe:jose-perez"]);
    expect(screen({ memoryQuery: "  " }).matches).toBeNull();
  });

  it("emphasises the focus and its neighbours", () => {
    const focused = focusSet(graph.edges, "pr:hire")!;
    expect([...focused].sort()).toEqual(["cm:c2", "co:tv", "pr:hire", "se:tv:weekly-sync"]);
    expect(nodeOpacity(focused.has("co:du"), null)).toBe(0.18);
    expect(nodeOpacity(focused.has("co:tv"), false)).toBe(1);
    expect(nodeOpacity(null, false)).toBe(0.18);
    expect(nodeOpacity(null, null)).toBe(1);
    const lit = { from: "pr:hire", to: "co:tv", verb: "belongs to" };
    const other = { from: "pr:mig", to: "co:tv", verb: "belongs to" };
    expect(edgeStyle(lit, "pr:hire", false)).toMatchObject({ width: 1.8, highlighted: true });
    expect(edgeStyle(other, "pr:hire", true).opacity).toBe(0.25);
    expect(edgeStyle(other, null, true).opacity).toBe(0.35);
    expect(edgeStyle(other, null, false).opacity).toBe(0.9);
  });

  it("labels companies, projects, the focus set and matches, everything past zoom 1.3, cutting long ones", () => {
    const long = { id: "cm:x", kind: "commitment" as const, label: "Send the revised pricing deck to Mara", co: null, weight: 1 };
    expect(nodeLabel(long, null, false, 1)).toBeNull();
    expect(nodeLabel(long, null, false, 1.31)).toBe("Send the revised pricing…");
    // the focus, in its own focus set
    expect(nodeLabel(long, "cm:x", true, 1)).toBe(long.label);
    // a match
    expect(nodeLabel(long, null, true, 1)).toBe("Send the revised pricing…");
    expect(nodeLabel({ ...long, kind: "project", label: "Hiring" }, null, false, 0.5)).toBe("Hiring");
    // characters, not code units: 26 emoji are not cut
    expect(nodeLabel({ ...long, label: "😀".repeat(26) }, null, true, 1)).toBe("😀".repeat(26));
    expect(nodeRadius({ kind: "person", weight: 100 })).toBe(13);
    expect(nodeRadius({ kind: "series", weight: 4 })).toBe(9);
    expect(nodeRadius({ kind: "company", weight: 9 })).toBe(20);
  });
});

describe("marks", () => {
  it("pulse notes made in the last two days (a day ahead at most) and commitments created in the last two", () => {
    const now = Date.parse("2026-09-16T12:00:00Z");
    const day = 86_400_000;
    const at = new Map([
      ["n-new", now - 2 * day],
      ["n-old", now - 2 * day - 1],
      ["n-ahead", now + day + 1],
      ["c-new", now - day],
    ]);
    const look = (id: string) => at.get(id) ?? null;
    const mark = (kind: "note" | "commitment" | "person", id: string) =>
      pulses(
        { id, kind, label: id, co: null, weight: 1, ref: { collection: kind === "note" ? "notes" : "commitments", id } },
        now,
        look,
        look,
      );
    expect([
      mark("note", "n-new"),
      mark("note", "n-old"),
      mark("note", "n-ahead"),
      mark("commitment", "c-new"),
      mark("commitment", "c-none"),
      mark("person", "n-new"),
    ]).toEqual([true, false, false, true, false, false]);
  });
});

describe("layout", () => {
  const graph = memoryGraph(small);
  it("is the same for the same input, and a relayout with few new nodes runs 80 ticks", () => {
    const first = layOutWhole(graph.nodes, graph.edges, new Map());
    const again = layOutWhole(graph.nodes, graph.edges, new Map());
    expect(first.ticks).toBe(300);
    expect(again.nodes.map((n) => [n.x, n.y])).toEqual(first.nodes.map((n) => [n.x, n.y]));
    for (const n of first.nodes) expect(Number.isFinite(n.x) && Number.isFinite(n.y)).toBe(true);
    const remembered = new Map(first.nodes.map((n) => [n.node.id, { x: n.x, y: n.y }]));
    remembered.delete("cm:c3");
    expect(layOutWhole(graph.nodes, graph.edges, remembered).ticks).toBe(80);
  });

  it("gives the same positions when its ticks run in slices", () => {
    const whole = layOutWhole(graph.nodes, graph.edges, new Map());
    const run = startMemoryLayout(graph.nodes, graph.edges, new Map());
    let t = 0;
    let slices = 0;
    // every tick spends the whole budget of one slice
    while (!run.step(1, () => (t += 1))) slices += 1;
    expect(slices).toBe(299);
    expect(run.result().nodes.map((n) => [n.x, n.y])).toEqual(whole.nodes.map((n) => [n.x, n.y]));
  });

  it.each([
    [10, 0, 300, 1],
    [10, 10, 80, 0.1],
    [9, 7, 80, 0.4],
    [9, 6, 300, 0.4],
  ])("%i nodes with %i remembered run %i ticks from alpha %d", (total, known, ticks, alpha) => {
    expect(layoutTicks(total, known)).toEqual({ ticks, alpha });
  });
});

describe("pan and zoom", () => {
  it("zooms around the pointer within 0.2 to 3", () => {
    const t = wheelZoom({ x: 0, y: 0, k: 1 }, -100, 100, 50);
    expect(t.k).toBeCloseTo(Math.exp(0.15));
    // the graph point under the pointer stays there
    expect((100 - t.x) / t.k).toBeCloseTo(100);
    expect(wheelZoom({ x: 0, y: 0, k: 1 }, 1e5, 0, 0).k).toBe(0.2);
    expect(wheelZoom({ x: 0, y: 0, k: 2.9 }, -1e5, 0, 0).k).toBe(3);
  });

  it("fits every node with a 40 px margin within 0.25 to 2, and centres a selection at 1.5 or more", () => {
    const fit = fitTransform(
      [
        { x: -100, y: -50 },
        { x: 100, y: 50 },
      ],
      480,
      280,
    );
    expect(fit).toEqual({ k: 2, x: 240, y: 140 });
    expect(
      fitTransform(
        [
          { x: -1e4, y: 0 },
          { x: 1e4, y: 0 },
        ],
        480,
        280,
      ).k,
    ).toBe(0.25);
    expect(
      fitTransform(
        [
          { x: -180, y: 0 },
          { x: 20, y: 0 },
        ],
        280,
        280,
      ),
    ).toEqual({ k: 1, x: 220, y: 140 });
    expect(centreOn({ x: 0, y: 0, k: 1 }, 10, 20, 400, 300)).toEqual({ k: 1.5, x: 185, y: 120 });
    expect(centreOn({ x: 0, y: 0, k: 2.5 }, 0, 0, 400, 300).k).toBe(2.5);
  });
});
