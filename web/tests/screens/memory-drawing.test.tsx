// @vitest-environment jsdom
// A large graph is painted on a canvas, only what the view shows, with no element per node;
// a click on the canvas still takes the node under the pointer.
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { modelFrame } from "../../src/model/core/frame";
import { DIMMED, fitTransform, pointInView, viewBounds } from "../../src/model/memory/memory-graph";
import { buildMemoryScreen, type MemoryMemo } from "../../src/model/memory/memory-screen";
import type { WorkspaceState } from "../../src/model/core/records";
import { FADED_AHEAD_MS } from "../../src/screens/memory/kept-picture";
import { MemoryScreen } from "../../src/screens/memory/MemoryScreen";
import { PULSE_FRAME_MS, PULSE_RUN_MS } from "../../src/screens/memory/paint";
import { laidAt } from "../fixtures/memory-layout";

const nowMs = Date.parse("2026-09-16T09:00:00Z");

// What the screen paints on its layers: each disc and each label, in canvas calls, and how
// often each layer was painted.
// Each layer's calls in order, with the strength and colours each fill and stroke used: two
// layers with the same calls hold the same picture.
const painted = {
  arcs: 0,
  labels: [] as string[],
  texts: [] as { text: string; x: number; y: number; font: string; transform: string }[],
  paints: new Map<HTMLCanvasElement, number>(),
  fills: new Map<HTMLCanvasElement, number>(),
  images: [] as CanvasImageSource[],
  calls: new Map<HTMLCanvasElement, string[]>(),
};
beforeEach(() =>
  Object.assign(painted, { arcs: 0, labels: [], texts: [], paints: new Map(), fills: new Map(), images: [], calls: new Map() }),
);
function fakeContext(canvas: HTMLCanvasElement): Partial<CanvasRenderingContext2D> {
  const nothing = () => undefined;
  const calls = painted.calls.get(canvas) ?? [];
  painted.calls.set(canvas, calls);
  const ctx: Partial<CanvasRenderingContext2D> = {
    setTransform: ((...m: number[]) => void calls.push(`transform ${m.join(" ")}`)) as CanvasRenderingContext2D["setTransform"],
    clearRect: () => {
      painted.paints.set(canvas, (painted.paints.get(canvas) ?? 0) + 1);
      calls.push("clear");
    },
    beginPath: nothing,
    moveTo: (x, y) => void calls.push(`move ${x} ${y}`),
    lineTo: (x, y) => void calls.push(`line ${x} ${y}`),
    closePath: nothing,
    arc: (x, y, r) => {
      painted.arcs += 1;
      calls.push(`arc ${x} ${y} ${r}`);
    },
    fill: () => {
      painted.fills.set(canvas, (painted.fills.get(canvas) ?? 0) + 1);
      calls.push(`fill ${ctx.globalAlpha} ${String(ctx.fillStyle)}`);
    },
    stroke: () => void calls.push(`stroke ${ctx.globalAlpha} ${String(ctx.strokeStyle)} ${ctx.lineWidth}`),
    setLineDash: (dash) => void calls.push(`dash ${[...dash].join(",")}`),
    strokeText: nothing,
    measureText: (text: string) => ({ width: text.length * 6 }) as TextMetrics,
    drawImage: (image: CanvasImageSource) => {
      painted.images.push(image);
    },
    fillText: (text: string, x: number, y: number) => {
      painted.labels.push(text);
      painted.texts.push({
        text,
        x,
        y,
        font: String(ctx.font),
        transform: [...calls].reverse().find((c) => c.startsWith("transform")) ?? "",
      });
      calls.push(`text ${text} ${x} ${y} ${ctx.globalAlpha}`);
    },
  };
  return ctx;
}

// Frames run when the test says so, so what one frame paints is exact.
let frames = new Map<number, FrameRequestCallback>();
let nextId = 1;
const runFrame = () =>
  act(() => {
    const due = [...frames.values()];
    frames = new Map();
    for (const run of due) run(performance.now());
  });
// The canvases join the page a frame apart, each painted in the frame after it joins.
const joinLayers = () => {
  for (let frame = 0; frame < 4; frame++) runFrame();
};

beforeEach(() => {
  frames = new Map();
  vi.stubGlobal("requestAnimationFrame", (run: FrameRequestCallback) => {
    frames.set(nextId, run);
    return nextId++;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => frames.delete(id));
  const contexts = new Map<HTMLCanvasElement, Partial<CanvasRenderingContext2D>>();
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
    if (!contexts.has(this)) contexts.set(this, fakeContext(this));
    return contexts.get(this) as CanvasRenderingContext2D;
  });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

/** The screen's model of `ws` under a memo of its own, and the first once its graph is whole. */
function screenOf(ws: WorkspaceState) {
  const memo: MemoryMemo = {};
  const model = (ui: Record<string, unknown> = {}) =>
    buildMemoryScreen({
      workspace: ws,
      ui,
      frame: modelFrame(ws, {}, { nowMs, systemZone: "UTC" }),
      actions: { setUi: () => undefined, sendToQuenby: async () => undefined },
      memo,
    });
  let first = model();
  while (first.graphPending) {
    first.graphPending.step();
    first = model();
  }
  return { model, first };
}

describe("drawing a large memory graph", () => {
  it("paints the nodes in view only, once for a burst of changes, adds no element per node, and a click takes the node under it", async () => {
    const commitments = Array.from({ length: 2400 }, (_, i) => ({ id: `c${i}`, co: "tv", text: `Item ${i}`, status: "confirmed" }));
    const ws = {
      companies: [{ id: "tv", name: "Tolvane" }],
      commitments,
      running: [],
      agents: [],
      settings: {},
    } as unknown as WorkspaceState;
    const memo: MemoryMemo = {};
    const picked: (string | null)[] = [];
    const model = (ui: Record<string, unknown> = {}) =>
      buildMemoryScreen({
        workspace: ws,
        ui,
        frame: modelFrame(ws, {}, { nowMs, systemZone: "UTC" }),
        actions: { setUi: (patch) => void picked.push(patch.memorySelected as string | null), sendToQuenby: async () => undefined },
        memo,
      });
    // A graph this large may be built over a few slices: here they all run at once.
    let first = model();
    while (first.graphPending) {
      first.graphPending.step();
      first = model();
    }
    // Laid out already, on a grid far wider than the drawing.
    const positions = new Map(first.visible.nodes.map((n, i) => [n.id, { x: (i % 60) * 100, y: Math.floor(i / 60) * 100, r: 5 }]));
    // The company in the middle of the picture.
    positions.set("co:tv", { x: 2950, y: 1950, r: 20 });
    first.layout!.laid = laidAt(first.visible, positions);
    const view = fitTransform([...positions.values()], 320, 560);
    const bounds = viewBounds(view, 320, 560);
    const inView = first.visible.nodes.filter((n) => pointInView(positions.get(n.id)!.x, positions.get(n.id)!.y, bounds));
    expect(inView.length).toBeGreaterThan(200);
    expect(inView.length).toBeLessThan(positions.size / 2);

    const { rerender } = render(<MemoryScreen model={model()} />);
    // The canvases join the page a frame after the screen, one a frame, and each is painted
    // in the frame after it joins: no frame makes the buffers of two.
    const canvases = () => document.querySelectorAll("canvas").length;
    runFrame();
    expect([painted.paints.size, canvases()]).toEqual([0, 1]);
    runFrame();
    expect([[...painted.paints.values()], canvases()]).toEqual([[1], 2]);
    runFrame();
    expect([[...painted.paints.values()], canvases()]).toEqual([[1, 1], 3]);
    runFrame();
    // The lines and the nodes, each once; the pulse layer, with nothing to show, is cleared.
    expect([...painted.paints.values()]).toEqual([1, 1, 1]);
    expect(painted.arcs).toBe(inView.length);
    // The company is labelled; at this zoom the commitments are not.
    expect(painted.labels).toEqual(["Tolvane"]);
    expect(document.querySelectorAll(".mem-node")).toHaveLength(1);

    // Once the picture has stood a moment, what a search paints from is made ahead, in tasks
    // of its own, on canvases of its own: the nodes all faded, and the lines as a search shows
    // them. Each task queues the next; on a loaded machine they are all due at once, and a
    // wait queued before the second would end before it.
    const [linesLayer, nodesLayer] = [...painted.paints.keys()];
    await act(() => new Promise((done) => setTimeout(done, FADED_AHEAD_MS)));
    for (let task = 0; task < 2; task++) await act(() => new Promise((done) => setTimeout(done, 10)));
    const kept = [...painted.paints.keys()].filter((c) => !c.isConnected);
    expect(kept).toHaveLength(2);
    const under = kept.find((c) => painted.calls.get(c)!.some((call) => call.startsWith("arc")))!;
    const searchLines = kept.find((c) => c !== under)!;
    const underPaints = painted.paints.get(under);
    expect(painted.arcs).toBe(2 * inView.length);

    // Each keystroke of a search, the first too, paints over that picture only the nodes that
    // match; the lines take the search's style once, copied, then stay as they are.
    const linesBefore = painted.paints.get(linesLayer!)!;
    const linesCalls = painted.calls.get(linesLayer!)!.length;
    for (const [i, query] of ["item 12", "item 11"].entries()) {
      const arcsBefore = painted.arcs;
      const next = model({ memoryQuery: query });
      rerender(<MemoryScreen model={next} />);
      runFrame();
      expect(painted.paints.get(nodesLayer!)).toBe(2 + i);
      expect(painted.paints.get(linesLayer!)).toBe(linesBefore + 1);
      const matching = inView.filter((n) => next.visible.matches!.has(n.id));
      expect(matching.length).toBeGreaterThan(0);
      expect(matching.length).toBeLessThan(inView.length / 4);
      expect(painted.images).toEqual([searchLines, ...Array(i + 1).fill(under)]);
      expect(painted.arcs - arcsBefore).toBe(matching.length);
    }
    expect(
      painted.calls
        .get(linesLayer!)!
        .slice(linesCalls)
        .filter((call) => call.startsWith("line")),
    ).toEqual([]);
    await act(() => new Promise((done) => setTimeout(done, FADED_AHEAD_MS + 10)));
    expect(painted.paints.get(under)).toBe(underPaints);
    rerender(<MemoryScreen model={model()} />);
    runFrame();

    // A click on a commitment's disc, in the drawing's own pixels, selects it.
    const target = inView.find((n) => n.kind === "commitment")!;
    const at = positions.get(target.id)!;
    const svg = document.querySelector(".mem-svg")!;
    const sx = at.x * view.k + view.x;
    const sy = at.y * view.k + view.y;
    act(() => {
      fireEvent.pointerDown(svg, { clientX: sx, clientY: sy, pointerId: 1 });
      fireEvent.pointerUp(svg, { clientX: sx + 1, clientY: sy, pointerId: 1 });
    });
    expect(picked).toEqual([target.id]);
    // And one on the background clears the selection.
    act(() => {
      fireEvent.pointerDown(svg, { clientX: sx + 50 * view.k, clientY: sy + 50 * view.k, pointerId: 1 });
      fireEvent.pointerUp(svg, { clientX: sx + 50 * view.k, clientY: sy + 50 * view.k, pointerId: 1 });
    });
    expect(picked).toEqual([target.id, null]);
  });

  it("paints the pulses with the other layers after a change, then at their own pace rather than every frame", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    // Commitments made an hour ago pulse.
    const createdAt = new Date(nowMs - 3_600_000).toISOString();
    const commitments = Array.from({ length: 6 }, (_, i) => ({ id: `c${i}`, co: "tv", text: `Item ${i}`, status: "confirmed", createdAt }));
    const ws = {
      companies: [{ id: "tv", name: "Tolvane" }],
      commitments,
      running: [],
      agents: [],
      settings: {},
    } as unknown as WorkspaceState;
    const { model, first } = screenOf(ws);
    expect(first.pulsing.size).toBe(6);
    const positions = new Map(first.visible.nodes.map((n, i) => [n.id, { x: i * 40, y: 0, r: 6 }]));
    first.layout!.laid = laidAt(first.visible, positions);

    const { rerender } = render(<MemoryScreen model={model()} />);
    joinLayers();
    const layers = [...painted.paints.keys()];
    expect(layers).toHaveLength(3);
    const pulseLayer = layers[2]!;
    const pulsePaints = () => painted.paints.get(pulseLayer) ?? 0;
    expect(pulsePaints()).toBe(1);
    // Frames go by: no pulse until its pace says so.
    runFrame();
    runFrame();
    expect(pulsePaints()).toBe(1);
    act(() => void vi.advanceTimersByTime(PULSE_FRAME_MS));
    runFrame();
    expect(pulsePaints()).toBe(2);
    // A keystroke repaints them in the next frame with the nodes, not while React commits.
    rerender(<MemoryScreen model={model({ memoryQuery: "item 1" })} />);
    expect(pulsePaints()).toBe(2);
    runFrame();
    expect(pulsePaints()).toBe(3);
    vi.useRealTimers();
  });

  it("stops the pulses after a few beats, grown, so a picture standing still schedules no frame and no timer", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
    const createdAt = new Date(nowMs - 3_600_000).toISOString();
    const commitments = Array.from({ length: 3 }, (_, i) => ({ id: `c${i}`, co: "tv", text: `Item ${i}`, status: "confirmed", createdAt }));
    const ws = {
      companies: [{ id: "tv", name: "Tolvane" }],
      commitments,
      running: [],
      agents: [],
      settings: {},
    } as unknown as WorkspaceState;
    const { model, first } = screenOf(ws);
    const positions = new Map(first.visible.nodes.map((n, i) => [n.id, { x: i * 40, y: 0, r: 6 }]));
    first.layout!.laid = laidAt(first.visible, positions);
    render(<MemoryScreen model={model()} />);
    joinLayers();
    const [, nodesLayer, pulseLayer] = [...painted.paints.keys()] as [HTMLCanvasElement, HTMLCanvasElement, HTMLCanvasElement];
    // The nodes and their labels lie over the pulses, so a grown disc never covers a label.
    expect(pulseLayer.compareDocumentPosition(nodesLayer) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    const settle = () => {
      let steps = 0;
      while ((frames.size > 0 || vi.getTimerCount() > 0) && steps < 1000) {
        act(() => void vi.advanceTimersByTime(PULSE_FRAME_MS));
        runFrame();
        steps += 1;
      }
      return steps;
    };
    const steps = settle();
    expect(steps).toBeGreaterThan(PULSE_RUN_MS / PULSE_FRAME_MS - 2);
    expect(steps).toBeLessThan(PULSE_RUN_MS / PULSE_FRAME_MS + 5);
    expect([frames.size, vi.getTimerCount()]).toEqual([0, 0]);
    // The last picture holds the pulsing discs grown by a quarter, and stays.
    const calls = painted.calls.get(pulseLayer)!;
    expect(
      calls
        .slice(calls.lastIndexOf("clear"))
        .filter((c) => c.startsWith("arc"))
        .map((c) => Number(c.split(" ")[3])),
    ).toEqual([7.5, 7.5, 7.5]);
    const paints = painted.paints.get(pulseLayer);
    act(() => void vi.advanceTimersByTime(60_000));
    runFrame();
    expect(painted.paints.get(pulseLayer)).toBe(paints);
    // A zoom changes the picture: the pulses beat again, then stop again.
    act(() => void fireEvent.click(document.querySelector('[aria-label="Zoom in"]')!));
    runFrame();
    expect(painted.paints.get(pulseLayer)).toBe(paints! + 1);
    expect(settle()).toBeGreaterThan(PULSE_RUN_MS / PULSE_FRAME_MS - 2);
    expect([frames.size, vi.getTimerCount()]).toEqual([0, 0]);
    vi.useRealTimers();
  });

  it("makes the same faded nodes and search lines ahead of a search as after its first keystroke", async () => {
    const decisions = Array.from({ length: 40 }, (_, i) => `Decision ${i}`);
    const commitments = Array.from({ length: 80 }, (_, i) => ({
      id: `c${i}`,
      co: i % 2 ? "tv" : "mk",
      text: `Item ${i}`,
      status: "confirmed",
    }));
    const ws = {
      companies: [
        { id: "tv", name: "Tolvane", color: "#3a7bd5" },
        { id: "mk", name: "Marrow", color: "#d5803a" },
      ],
      notes: [{ id: "n1", co: "tv", title: "Review", date: "2026-09-01", decisions }],
      commitments,
      running: [],
      agents: [{ id: "a1", co: "mk", busy: true }],
      settings: {},
    } as unknown as WorkspaceState;
    const { model, first } = screenOf(ws);
    // The clock stands, so every painting fits its share whatever the machine's load: this test
    // compares pictures, the one below how they are shared out.
    vi.spyOn(performance, "now").mockReturnValue(1000);
    const positions = new Map(first.visible.nodes.map((n, i) => [n.id, { x: (i % 12) * 30, y: Math.floor(i / 12) * 30, r: 4 + (i % 3) }]));
    first.layout!.laid = laidAt(first.visible, positions);
    const tasks = async () => {
      for (let task = 0; task < 2; task++) await act(() => new Promise((done) => setTimeout(done, 10)));
    };
    // The calls on the kept faded nodes and on the kept lines.
    const keptCalls = () => {
      const kept = [...painted.calls.entries()].filter(([c]) => !c.isConnected).map(([, calls]) => calls);
      expect(kept).toHaveLength(2);
      const nodes = kept.find((calls) => calls.some((call) => call.startsWith("arc")))!;
      return { nodes, lines: kept.find((calls) => calls !== nodes)! };
    };

    // Made ahead: the picture stands a moment with no search.
    render(<MemoryScreen model={model()} />);
    joinLayers();
    await act(() => new Promise((done) => setTimeout(done, FADED_AHEAD_MS)));
    await tasks();
    const ahead = keptCalls();
    // Every disc, the ring of the company at work and the diamonds, all faded.
    expect(ahead.nodes.filter((c) => c.startsWith("arc")).length).toBe(first.visible.nodes.length + 1);
    expect(ahead.nodes).toContain("dash 4,3");
    expect(ahead.nodes.filter((c) => c.startsWith("fill")).every((c) => c.startsWith(`fill ${DIMMED} `))).toBe(true);
    cleanup();

    // Made after the first keystroke, which came before the picture stood long enough.
    painted.calls = new Map();
    const { rerender } = render(<MemoryScreen model={model()} />);
    joinLayers();
    const linesLayer = [...painted.calls.keys()][0]!;
    const linesCalls = painted.calls.get(linesLayer)!.length;
    rerender(<MemoryScreen model={model({ memoryQuery: "item 1" })} />);
    runFrame();
    // With nothing kept yet, the lines are drawn in the search's style, as the kept ones are
    // (after the clear that makes their canvas).
    const searched = painted.calls.get(linesLayer)!.slice(linesCalls);
    expect(searched.filter((c) => c.startsWith("line")).length).toBeGreaterThan(0);
    await tasks();
    expect(keptCalls()).toEqual(ahead);
    expect(ahead.lines).toEqual(["clear", ...searched]);
  });

  it("paints a large picture and a keystroke's matches over as many frames as their budget takes, to the same picture as in one frame", () => {
    // Decisions and commitments, labelled when they match: more discs, diamonds and labels
    // than a step paints.
    const decisions = Array.from({ length: 700 }, (_, i) => `Decision ${i}`);
    const commitments = Array.from({ length: 1400 }, (_, i) => ({ id: `c${i}`, co: "tv", text: `Item ${i}`, status: "confirmed" }));
    const ws = {
      companies: [{ id: "tv", name: "Tolvane" }],
      notes: [{ id: "n1", co: "tv", title: "Review", date: "2026-09-01", decisions }],
      commitments,
      running: [],
      agents: [],
      settings: {},
    } as unknown as WorkspaceState;
    const { model, first } = screenOf(ws);
    const positions = new Map(first.visible.nodes.map((n, i) => [n.id, { x: (i % 50) * 12, y: Math.floor(i / 50) * 12, r: 5 }]));
    first.layout!.laid = laidAt(first.visible, positions);
    // What the nodes layer is handed for the plain picture, or after a keystroke, and in how
    // many frames. On a slow page every look at the clock finds the frame's share spent.
    let slowClock: { mockRestore(): void } | null = null;
    const slowly = () => {
      let clock = performance.now();
      slowClock = vi.spyOn(performance, "now").mockImplementation(() => (clock += 50));
    };
    const framesUntilStill = () => {
      let count = 0;
      for (; frames.size > 0 && count < 500; count++) runFrame();
      return count;
    };
    const paint = (query: string, slow: boolean) => {
      cleanup();
      painted.calls = new Map();
      if (slow && !query) slowly();
      const { rerender } = render(<MemoryScreen model={model()} />);
      let frameCount = framesUntilStill();
      const nodesLayer = [...painted.calls.keys()][1]!;
      const before = painted.calls.get(nodesLayer)!.length;
      if (query) {
        if (slow) slowly();
        rerender(<MemoryScreen model={model({ memoryQuery: query })} />);
        frameCount = framesUntilStill();
      }
      slowClock?.mockRestore();
      slowClock = null;
      return { calls: painted.calls.get(nodesLayer)!.slice(query ? before : 0), frameCount };
    };
    for (const query of ["", "1"]) {
      const once = paint(query, false);
      const sliced = paint(query, true);
      // The layers join a frame apart; then the painting itself took one frame, or many.
      expect(sliced.frameCount).toBeGreaterThan(once.frameCount + 4);
      expect(sliced.calls).toEqual(once.calls);
      expect(once.calls.filter((c) => c.startsWith("arc")).length).toBeGreaterThan(600);
    }
  });

  it("builds a graph too large for one frame one slice after each frame, not several between two", async () => {
    const ws = { companies: [{ id: "tv", name: "Tolvane" }], running: [], agents: [], settings: {} } as unknown as WorkspaceState;
    const model = buildMemoryScreen({
      workspace: ws,
      ui: {},
      frame: modelFrame(ws, {}, { nowMs, systemZone: "UTC" }),
      actions: { setUi: () => undefined, sendToQuenby: async () => undefined },
    });
    // The frame each slice ran after; -1 once the graph is whole.
    const slices: number[] = [];
    let frame = 0;
    const graphPending = { step: () => slices.push(frame) === 3, done: () => void slices.push(-1) };
    render(<MemoryScreen model={{ ...model, graphPending }} />);
    const task = () => act(() => new Promise((done) => setTimeout(done, 10)));
    await task();
    expect(slices).toEqual([]);
    for (frame = 1; frame <= 4; frame++) {
      runFrame();
      await task();
    }
    expect(slices).toEqual([1, 2, 3, -1]);
  });

  it("gives a slice of the graph what the frame's painting left of its share, and the least after a long one", async () => {
    const ws = { companies: [{ id: "tv", name: "Tolvane" }], running: [], agents: [], settings: {} } as unknown as WorkspaceState;
    const model = buildMemoryScreen({
      workspace: ws,
      ui: {},
      frame: modelFrame(ws, {}, { nowMs, systemZone: "UTC" }),
      actions: { setUi: () => undefined, sendToQuenby: async () => undefined },
    });
    const budgets: number[] = [];
    const graphPending = { step: (budget?: number) => budgets.push(budget ?? NaN) === 3, done: () => undefined };
    render(<MemoryScreen model={{ ...model, graphPending }} />);
    let now = 1000;
    const clock = vi.spyOn(performance, "now").mockImplementation(() => now);
    const task = () => act(() => new Promise((done) => setTimeout(done, 10)));
    // The frame begins at `now`; its painting takes `painting` ms before the slice's task.
    for (const painting of [2, 20, 5]) {
      runFrame();
      now += painting;
      await task();
    }
    clock.mockRestore();
    expect(budgets).toEqual([6, 2, 3]);
  });

  it("paints the marks of hundreds of decisions in a few calls", () => {
    const decisions = Array.from({ length: 300 }, (_, i) => `Decision ${i}`);
    const ws = {
      companies: [{ id: "tv", name: "Tolvane" }],
      notes: [{ id: "n1", co: "tv", title: "Review", date: "2026-09-01", decisions }],
      running: [],
      agents: [],
      settings: {},
    } as unknown as WorkspaceState;
    const { model, first } = screenOf(ws);
    const positions = new Map(first.visible.nodes.map((n, i) => [n.id, { x: (i % 20) * 30, y: Math.floor(i / 20) * 30, r: 5 }]));
    first.layout!.laid = laidAt(first.visible, positions);
    render(<MemoryScreen model={model()} />);
    joinLayers();
    const nodesLayer = [...painted.paints.keys()][1]!;
    expect(painted.arcs).toBe(302);
    // A fill for each look of disc and one for the diamonds, not one a diamond.
    expect(painted.fills.get(nodesLayer)).toBeLessThan(6);
  });

  it("paints labels at the page's small text size whatever the zoom, leaving out those that would overlap", () => {
    const projects = Array.from({ length: 8 }, (_, i) => ({ id: `p${i}`, co: "tv", name: `Project number ${i}` }));
    const ws = { companies: [{ id: "tv", name: "Tolvane" }], projects, running: [], agents: [], settings: {} } as unknown as WorkspaceState;
    const { model, first } = screenOf(ws);
    // Projects a line of 30 px apart in the graph's plane, the company above them.
    const positions = new Map(
      first.visible.nodes.map((n, i) => [n.id, n.kind === "company" ? { x: 105, y: -80, r: 20 } : { x: (i - 1) * 30, y: 0, r: 12 }]),
    );
    first.layout!.laid = laidAt(first.visible, positions);
    render(<MemoryScreen model={model()} />);
    joinLayers();
    const shown = painted.texts.map((t) => t.text);
    expect(shown).toContain("Tolvane");
    expect(shown.length).toBeGreaterThan(2);
    expect(shown.length).toBeLessThan(9);
    for (const t of painted.texts) {
      expect(t.font.startsWith("12px ")).toBe(true);
      // On the screen's own scale, not the graph's zoomed one.
      expect(t.transform).toBe("transform 1 0 0 1 0 0");
    }
    const boxes = painted.texts.map((t) => [t.x, t.y - 12, t.x + t.text.length * 6, t.y] as const);
    boxes.forEach((a, i) =>
      boxes.slice(i + 1).forEach((b) => expect(a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3]).toBe(false)),
    );
  });
});
