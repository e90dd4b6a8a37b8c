// The layout worker's protocol: what the page posts, cloned and its buffers handed over as a
// real postMessage does, lays out to the very positions of the layout run in the page.
import { describe, expect, it, vi } from "vitest";
import { manyBodyShares, type ShareDone, type ShareJob } from "../../src/model/memory/memory-forces";
import { memoryGraph, type MemoryEdge, type MemoryNode } from "../../src/model/memory/memory-graph";
import { jobWire, jobWireBuild, wireTransfer } from "../../src/model/memory/memory-layout";
import { layOutWhole } from "../fixtures/memory-layout";

describe("the layout worker", () => {
  it("lays out what the page posts to the positions of the page's own run, remembered ones included", async () => {
    const events = Array.from({ length: 60 }, (_, i) => ({
      id: `e${i}`,
      co: i % 2 ? "tv" : "du",
      kind: "meeting",
      title: `Review ${i % 20}`,
      start: "2026-09-14T09:00:00Z",
    }));
    // Ids may hold any character, a NUL and a character beyond the first 65,536 among them.
    const notes = Array.from({ length: 20 }, (_, i) => ({
      id: i % 5 ? `n${i}` : `n\u0000${i}😀`,
      co: "tv",
      title: `Review ${i}`,
      date: "2026-09-14",
      people: [`Person ${i % 7}`],
    }));
    const graph = memoryGraph({
      companies: [
        { id: "tv", name: "Tolvane" },
        { id: "du", name: "Dunsey" },
      ],
      events,
      notes,
    } as never);
    // Half the nodes known from an earlier layout.
    const remembered = new Map(graph.nodes.filter((_, i) => i % 2 === 0).map((n, i) => [n.id, { x: i * 7 - 50, y: 30 - i * 3 }]));

    const answers: { x: Float64Array; y: Float64Array }[] = [];
    const scope = globalThis as unknown as { self?: unknown };
    const before = scope.self;
    const worker: { onmessage?: (e: MessageEvent) => void; postMessage(data: unknown): void } = {
      postMessage: (data) => void answers.push(data as never),
    };
    scope.self = worker;
    try {
      await import("../../src/screens/memory/layout-worker");
      const wire = jobWire(graph.nodes, graph.edges, remembered);
      const sent = structuredClone(wire, { transfer: wireTransfer(wire) });
      // Handed over, not copied: the page keeps nothing it could write to by mistake.
      expect(wire.x.length).toBe(0);
      worker.onmessage!({ data: sent } as MessageEvent);
    } finally {
      scope.self = before;
    }

    const page = layOutWhole(graph.nodes, graph.edges, remembered);
    expect(answers).toHaveLength(1);
    expect(Array.from(answers[0]!.x)).toEqual(page.nodes.map((n) => n.x));
    expect(Array.from(answers[0]!.y)).toEqual(page.nodes.map((n) => n.y));
    expect(page.ticks).toBe(300);
  });
});

describe("the layout's wire form", () => {
  it("is the same made in slices as at once, remembered positions and every id's text included", () => {
    const nodes: MemoryNode[] = Array.from({ length: 1500 }, (_, i) => ({
      id: i % 7 ? `n${i}` : `n\u0000${i}😀`,
      kind: i < 3 ? "company" : "person",
      label: `${i}`,
      co: null,
      weight: i % 5,
    }));
    const edges: MemoryEdge[] = nodes.slice(3).map((n, i) => ({ from: n.id, to: nodes[i % 3]!.id, verb: "for" }));
    const remembered = new Map(nodes.filter((_, i) => i % 3 === 0).map((n, i) => [n.id, { x: i, y: -i }]));
    const build = jobWireBuild(nodes, edges, remembered);
    let clock = 0;
    let slices = 0;
    while (!build.step(1, () => clock++)) slices += 1;
    expect(slices).toBeGreaterThan(5);
    expect(build.wire()).toEqual(jobWire(nodes, edges, remembered));
  });
});

/** Helper workers as the layout worker makes them: each works its shares out as the helper script does, or fails to load. */
function fakeWorkers(broken: (made: number) => boolean) {
  const urls: string[] = [];
  class FakeWorker {
    onmessage?: (event: { data: unknown }) => void;
    onerror?: (event: { preventDefault(): void }) => void;
    private share?: (job: ShareJob) => ShareDone;
    private readonly broken: boolean;
    constructor(url: URL) {
      this.broken = broken(urls.length);
      urls.push(url.href);
    }
    postMessage(data: { charge: Float64Array } | ShareJob, options: { transfer: ArrayBuffer[] } | undefined) {
      const copy = structuredClone(data, options);
      setTimeout(() => {
        if (this.broken) return this.onerror?.({ preventDefault() {} });
        if ("charge" in copy) this.share = manyBodyShares(copy.charge);
        else this.onmessage?.({ data: this.share!(copy) });
      }, 0);
    }
    terminate() {}
  }
  return { FakeWorker, urls };
}

describe("the layout worker on a large graph", () => {
  // Over 3,000 nodes, all remembered, each tied to two companies so none is a leaf placed
  // round its node: a short relayout of them all, still shared out with helpers.
  const nodes: MemoryNode[] = Array.from({ length: 3200 }, (_, i) =>
    i < 4
      ? { id: `co:${i}`, kind: "company", label: `${i}`, co: `${i}`, weight: 3 }
      : { id: `n${i}`, kind: "series", label: `${i}`, co: `${i % 4}`, weight: 1 },
  );
  const edges: MemoryEdge[] = nodes.slice(4).flatMap((n, i) => [
    { from: n.id, to: `co:${i % 4}`, verb: "held at" },
    { from: n.id, to: `co:${(i + 1) % 4}`, verb: "about" },
  ]);
  const remembered = new Map(nodes.map((n, i) => [n.id, { x: ((i * 37) % 900) - 450, y: ((i * 53) % 700) - 350 }]));

  it.each([
    ["helpers that work", () => false],
    ["a helper that fails to load", (k: number) => k === 1],
  ])("gives the positions of the page's own run with %s", async (_, broken) => {
    const { FakeWorker, urls } = fakeWorkers(broken);
    vi.stubGlobal("Worker", FakeWorker);
    vi.stubGlobal("navigator", { hardwareConcurrency: 5 });
    const scope = globalThis as unknown as { self?: unknown };
    const before = scope.self;
    const answer = new Promise<{ x: Float64Array; y: Float64Array }>((resolve) => {
      scope.self = { postMessage: resolve };
    });
    try {
      vi.resetModules();
      await import("../../src/screens/memory/layout-worker");
      const wire = jobWire(nodes, edges, remembered);
      (scope.self as { onmessage(e: unknown): void }).onmessage({ data: structuredClone(wire, { transfer: wireTransfer(wire) }) });
      const laid = await answer;
      const page = layOutWhole(nodes, edges, remembered);
      expect(urls.length).toBe(3);
      expect(urls.every((u) => u.endsWith("many-body-worker.ts"))).toBe(true);
      expect(Array.from(laid.x)).toEqual(page.nodes.map((n) => n.x));
      expect(Array.from(laid.y)).toEqual(page.nodes.map((n) => n.y));
    } finally {
      scope.self = before;
      vi.unstubAllGlobals();
    }
  });
});

describe("a layout of nothing", () => {
  it("is there at once and starts no worker, which the graph arriving would only stop", async () => {
    let made = 0;
    vi.stubGlobal(
      "Worker",
      class {
        constructor() {
          made += 1;
        }
        postMessage() {}
        terminate() {}
      },
    );
    try {
      const { layoutFor } = await import("../../src/screens/memory/layout-runner");
      const later = new Promise<null>((done) => setTimeout(() => done(null), 50));
      const laid = await Promise.race([layoutFor({ remembered: new Map() }, "", [], []), later]);
      await later;
      expect([laid?.x.length, made]).toEqual([0, 0]);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe("the page's part of a layout", () => {
  it("runs a slice after each frame, never slices back to back, and draws the worker's answer only after a frame more", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    let frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (run: FrameRequestCallback) => frames.push(run));
    vi.stubGlobal("cancelAnimationFrame", () => undefined);
    // Every look at the clock finds a slice's budget spent: each slice does one chunk.
    let now = 0;
    vi.spyOn(performance, "now").mockImplementation(() => (now += 4));
    const posted: unknown[] = [];
    let worker: { onmessage?: (event: { data: unknown }) => void } | undefined;
    vi.stubGlobal(
      "Worker",
      class {
        onmessage?: (event: { data: unknown }) => void;
        constructor() {
          worker = this;
        }
        postMessage(data: unknown) {
          posted.push(data);
        }
        terminate() {}
      },
    );
    const frame = () => {
      const due = frames;
      frames = [];
      for (const run of due) run(now);
      vi.runOnlyPendingTimers();
    };
    try {
      vi.resetModules();
      const { layoutFor } = await import("../../src/screens/memory/layout-runner");
      const nodes: MemoryNode[] = Array.from({ length: 2000 }, (_, i) => ({
        id: `n${i}`,
        kind: i < 2 ? "company" : "person",
        label: `${i}`,
        co: null,
        weight: 1,
      }));
      const edges: MemoryEdge[] = nodes.slice(2).map((n, i) => ({ from: n.id, to: nodes[i % 2]!.id, verb: "for" }));
      let laid: unknown = null;
      void layoutFor({ remembered: new Map() }, "k", nodes, edges).then((done) => (laid = done));

      // Without a frame nothing runs, however many timers come due.
      vi.runAllTimers();
      expect([posted.length, frames.length]).toEqual([0, 1]);
      // A slice a frame: the wire form takes several, then the worker starts in one of its own.
      let count = 0;
      while (posted.length === 0 && count < 50) {
        frame();
        count += 1;
        expect(frames.length).toBeLessThanOrEqual(1);
      }
      expect(posted).toHaveLength(1);
      expect(count).toBeGreaterThan(4);

      const answer = {
        x: new Float64Array(2000),
        y: new Float64Array(2000),
        r: new Float64Array(2000),
        from: new Int32Array(1998),
        to: new Int32Array(1998),
      };
      worker!.onmessage!({ data: answer });
      await Promise.resolve();
      vi.runAllTimers();
      await Promise.resolve();
      expect(laid).toBeNull();
      frame();
      await Promise.resolve();
      expect(laid).toMatchObject({ key: "k", x: answer.x, by: "worker" });
    } finally {
      vi.useRealTimers();
      vi.restoreAllMocks();
      vi.unstubAllGlobals();
    }
  });
});
