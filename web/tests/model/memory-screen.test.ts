// The memory screen's model on a redraw: what it reuses, and what it builds again.
import { describe, expect, it } from "vitest";
import { modelFrame } from "../../src/model/core/frame";
import { memoryGraph, memoryGraphBuild } from "../../src/model/memory/memory-graph";
import { layoutKey } from "../../src/model/memory/memory-layout";
import { buildMemoryScreen, type MemoryMemo } from "../../src/model/memory/memory-screen";
import type { WorkspaceState } from "../../src/model/core/records";

const nowMs = Date.parse("2026-09-16T09:00:00Z");
const actions = { setUi: () => undefined, sendToQuenby: async () => undefined };

function workspace(): WorkspaceState {
  return {
    companies: [
      { id: "tv", name: "Tolvane" },
      { id: "du", name: "Dunsey" },
    ],
    projects: [{ id: "mig", co: "tv", name: "Platform migration", people: ["Oren Pask"] }],
    events: [{ id: "e1", co: "tv", kind: "meeting", title: "Weekly sync", start: "2026-09-14T09:00:00+02:00" }],
    notes: [
      { id: "n1", co: "tv", projectId: "mig", title: "Weekly sync", date: "2026-09-14", sort: nowMs - 3_600_000, people: ["Lia Tamsin"] },
    ],
    commitments: [{ id: "c1", co: "du", text: "Send the deck", status: "confirmed", createdAt: "2026-09-01T10:00:00Z" }],
    agents: [],
    runs: [],
    running: [],
    settings: {},
  } as unknown as WorkspaceState;
}

/** The screen once what its slices left over is done: a loaded machine may not finish a build in one. */
function build(ws: WorkspaceState, ui: Record<string, unknown>, memo: MemoryMemo, at = nowMs) {
  const make = () => buildMemoryScreen({ workspace: ws, ui, frame: modelFrame(ws, {}, { nowMs: at, systemZone: "UTC" }), actions, memo });
  let screen = make();
  while (screen.graphPending) {
    while (!screen.graphPending.step()) continue;
    screen = make();
  }
  return screen;
}

describe("the memory screen's memo", () => {
  it("keeps the graph through a reload that left what it reads, and builds it again when a note changes", () => {
    const memo: MemoryMemo = {};
    const ws = workspace();
    const before = build(ws, {}, memo).visible;
    // A reload in which only agents and runs changed.
    const reloaded = { ...ws, agents: [{ id: "a", co: "tv" }], runs: [{ id: "r" }] } as unknown as WorkspaceState;
    expect(build(reloaded, {}, memo).visible).toBe(before);
    const withNote = {
      ...reloaded,
      notes: [...reloaded.notes, { id: "n2", co: "du", title: "Intro", date: "2026-09-15" }],
    } as WorkspaceState;
    const after = build(withNote, {}, memo).visible;
    expect(after).not.toBe(before);
    expect(after.nodes.map((n) => n.id)).toContain("no:n2");
  });

  it("searching keeps the shown nodes and edges, so the layout's key stands; only the matches change", () => {
    const memo: MemoryMemo = {};
    const ws = workspace();
    const plain = build(ws, {}, memo).visible;
    const searched = build(ws, { memoryQuery: "lia" }, memo).visible;
    expect(searched.nodes).toBe(plain.nodes);
    expect(searched.edges).toBe(plain.edges);
    expect([...searched.matches!]).toEqual(["pe:lia-tamsin"]);
    expect(build(ws, {}, memo).visible.matches).toBeNull();
  });

  it("a moment later finds the same pulses without reading the notes again, and they stop two days on", () => {
    const memo: MemoryMemo = {};
    const ws = workspace();
    expect([...build(ws, {}, memo).pulsing]).toEqual(["no:n1"]);
    expect([...build(ws, {}, memo, nowMs + 1000).pulsing]).toEqual(["no:n1"]);
    expect([...build(ws, {}, memo, nowMs + 2 * 86_400_000).pulsing]).toEqual([]);
  });

  it("hands on the same marks and colours through redraws that leave them, so the drawing need not repaint", () => {
    const memo: MemoryMemo = {};
    const ws = workspace();
    const first = build(ws, {}, memo);
    // A keystroke, the clock's tick and a reload of agents that are not at work change none of them.
    for (const again of [
      build(ws, { memoryQuery: "lia" }, memo),
      build(ws, {}, memo, nowMs + 30_000),
      build({ ...ws, agents: [{ id: "a", co: "du" }] } as unknown as WorkspaceState, {}, memo),
    ]) {
      expect(again.ringed).toBe(first.ringed);
      expect(again.pulsing).toBe(first.pulsing);
      expect(again.companyColours).toBe(first.companyColours);
    }
    // Each changes when what it shows does.
    const busy = build({ ...ws, agents: [{ id: "a", co: "du", busy: true }] } as unknown as WorkspaceState, {}, memo);
    expect([...busy.ringed]).toEqual(["co:du"]);
    expect(busy.pulsing).toBe(first.pulsing);
    expect([...build(ws, {}, memo, nowMs + 2 * 86_400_000).pulsing]).toEqual([]);
    const recoloured = build(
      { ...ws, companies: [{ id: "tv", name: "Tolvane", color: "#123456" }, ws.companies[1]!] } as unknown as WorkspaceState,
      {},
      memo,
    );
    expect(recoloured.companyColours.get("tv")).toBe("#123456");
  });

  it("marks the chosen company in the picker after a redraw over the same companies", () => {
    const memo: MemoryMemo = {};
    const ws = workspace();
    const active = (ui: Record<string, unknown>) =>
      build(ws, ui, memo)
        .companies.filter((c) => c.active)
        .map((c) => c.value);
    expect(active({})).toEqual(["all"]);
    expect(active({ memoryCo: "du" })).toEqual(["du"]);
    expect(active({ memoryCo: "gone" })).toEqual(["all"]);
  });

  it("rings a company when its agent starts or the company arrives, whichever of the three collections changed", () => {
    const memo: MemoryMemo = {};
    const ws = workspace();
    const agents = [
      { id: "a", co: "du" },
      { id: "b", co: "zz", busy: true },
    ];
    const idle = { ...ws, agents } as unknown as WorkspaceState;
    expect([...build(idle, {}, memo).ringed]).toEqual([]);
    // Only `running` changes: the agents and companies are the same arrays.
    const started = { ...idle, running: ["a"] } as unknown as WorkspaceState;
    expect([...build(started, {}, memo).ringed]).toEqual(["co:du"]);
    // Only the companies change: the busy agent's company arrives.
    const arrived = { ...started, companies: [...ws.companies, { id: "zz", name: "Zell" }] } as unknown as WorkspaceState;
    expect([...build(arrived, {}, memo).ringed]).toEqual(["co:du", "co:zz"]);
    expect([...build({ ...arrived, running: [] } as unknown as WorkspaceState, {}, memo).ringed]).toEqual(["co:zz"]);
  });
});

describe("a graph too large for one frame", () => {
  // Many meetings, many notes with people and decisions, and commitments tied to them.
  function large(n: number): WorkspaceState {
    const ws = workspace();
    const events = Array.from({ length: n }, (_, i) => ({
      id: `e${i}`,
      co: i % 2 ? "tv" : "du",
      kind: "meeting",
      title: `Review ${i % 700}`,
      start: "2026-09-14T09:00:00Z",
    }));
    const notes = Array.from({ length: n / 4 }, (_, i) => ({
      id: `n${i}`,
      co: "tv",
      title: `Review ${i}`,
      date: "2026-09-14",
      people: [`Person ${i % 90}`],
      decisions: [`Decision ${i}`],
    }));
    const commitments = Array.from({ length: n / 4 }, (_, i) => ({
      id: `c${i}`,
      co: "tv",
      noteId: `n${i}`,
      kind: "Follow-up",
      owner: `Person ${i % 50}`,
      text: `Send ${i}`,
      status: "confirmed",
    }));
    return { ...ws, events, notes, commitments } as unknown as WorkspaceState;
  }

  it("is built in slices to the same nodes, weights and edges as in one go", () => {
    const ws = large(8000);
    const whole = memoryGraph(ws);
    const build = memoryGraphBuild(ws);
    let clock = 0;
    let slices = 0;
    // Every look at the clock moves it on a millisecond: slices of a few chunks each.
    while (!build.step(3, () => clock++)) slices += 1;
    expect(slices).toBeGreaterThan(5);
    expect(build.graph).toEqual(whole);
  });

  it("gives, built in slices as the page builds it, the model built in one go without a memo", () => {
    const ws = large(4000);
    const ui = { memoryQuery: "review 1", memoryCo: "tv", memoryHidden: ["decision"] };
    const parts = (m: ReturnType<typeof build>) => ({
      nodes: m.visible.nodes,
      edges: m.visible.edges,
      kinds: m.kinds.map((k) => [k.kind, k.count, k.on]),
      matches: [...m.visible.matches!],
      layoutKey: m.layoutKey,
      foot: m.foot,
      pulsing: [...m.pulsing],
    });
    // Filtered, and every node shown, whose layout key comes from the hash made while building.
    for (const shown of [ui, { memoryQuery: "review 1" }]) {
      const cold = buildMemoryScreen({ workspace: ws, ui: shown, frame: modelFrame(ws, {}, { nowMs, systemZone: "UTC" }), actions });
      const sliced = build(ws, shown, {});
      expect(parts(sliced)).toEqual(parts(cold));
      expect(sliced.visible.matches!.size).toBeGreaterThan(100);
    }
  });

  it("keys the layout on the visible ids in order and the number of edges", () => {
    const node = (id: string) => ({ id, kind: "person" as const, label: id, co: null, weight: 1 });
    const edge = { from: "ab", to: "c", verb: "for" };
    const key = (ids: string[], edges = [edge]) => layoutKey(ids.map(node), edges);
    expect(key(["ab", "c"])).toBe(key(["ab", "c"]));
    const others = [key(["c", "ab"]), key(["a", "bc"]), key(["abc"]), key(["ab", "c"], []), key(["ab", "c", ""])];
    expect(new Set([key(["ab", "c"]), ...others]).size).toBe(others.length + 1);
  });

  it("is built after the frame that shows the screen, not in it, however small", () => {
    const memo: MemoryMemo = {};
    const ws = large(8);
    const at = () => buildMemoryScreen({ workspace: ws, ui: {}, frame: modelFrame(ws, {}, { nowMs, systemZone: "UTC" }), actions, memo });
    const first = at();
    expect([first.graphPending !== null, first.visible.nodes]).toEqual([true, []]);
    expect(first.graphPending!.step()).toBe(true);
    expect(at().visible.nodes).toEqual(memoryGraph(ws).nodes);
  });

  it("shows nothing on a first visit until it is whole, and the graph before it while a changed one is built", () => {
    const memo: MemoryMemo = {};
    let redraws = 0;
    const redrawing = { setUi: () => void (redraws += 1), sendToQuenby: async () => undefined };
    const at = (ws: WorkspaceState) =>
      buildMemoryScreen({ workspace: ws, ui: {}, frame: modelFrame(ws, {}, { nowMs, systemZone: "UTC" }), actions: redrawing, memo });
    const ws = large(60000);
    const first = at(ws);
    expect(first.graphPending).not.toBeNull();
    expect(first.visible.nodes).toEqual([]);
    // Not the empty state's text: the graph is on its way.
    expect(first.onlyCompanies).toBe(false);
    while (!first.graphPending!.step()) continue;
    first.graphPending!.done();
    expect(redraws).toBe(1);
    const whole = at(ws);
    // What is left is making the search texts ahead of the first keystroke; no redraw follows.
    while (!whole.graphPending!.step()) continue;
    expect(at(ws).graphPending).toBeNull();
    expect(redraws).toBe(1);
    expect(whole.visible.nodes).toEqual(memoryGraph(ws).nodes);

    const changed = { ...ws, notes: [...ws.notes, { id: "late", co: "du", title: "Late", date: "2026-09-15" }] } as WorkspaceState;
    const during = at(changed);
    expect(during.graphPending).not.toBeNull();
    expect(during.visible).toBe(whole.visible);
    while (!during.graphPending!.step()) continue;
    expect(at(changed).visible.nodes.map((n) => n.id)).toContain("no:late");
  });
});
