// The layout worker's protocol: what the page posts, cloned and its buffers handed over as a
// real postMessage does, lays out to the very positions of the layout run in the page.
import { describe, expect, it } from "vitest";
import { memoryGraph } from "../../src/model/memory-graph";
import { jobWire, memoryLayout, wireTransfer } from "../../src/model/memory-layout";

describe("the layout worker", () => {
  it("lays out what the page posts to the positions of the page's own run, remembered ones included", async () => {
    const events = Array.from({ length: 60 }, (_, i) => ({ id: `e${i}`, co: i % 2 ? "tv" : "du", kind: "meeting", title: `Review ${i % 20}`, start: "2026-09-14T09:00:00Z" }));
    const notes = Array.from({ length: 20 }, (_, i) => ({ id: `n${i}`, co: "tv", title: `Review ${i}`, date: "2026-09-14", people: [`Person ${i % 7}`] }));
    const graph = memoryGraph({ companies: [{ id: "tv", name: "Tolvane" }, { id: "du", name: "Dunsey" }], events, notes } as never);
    // Half the nodes known from an earlier layout.
    const remembered = new Map(graph.nodes.filter((_, i) => i % 2 === 0).map((n, i) => [n.id, { x: i * 7 - 50, y: 30 - i * 3 }]));

    const answers: { x: Float64Array; y: Float64Array }[] = [];
    const scope = globalThis as unknown as { self?: unknown };
    const before = scope.self;
    const worker: { onmessage?: (e: MessageEvent) => void; postMessage(data: unknown): void } = { postMessage: (data) => void answers.push(data as never) };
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

    const page = memoryLayout(graph.nodes, graph.edges, remembered);
    expect(answers).toHaveLength(1);
    expect(Array.from(answers[0]!.x)).toEqual(page.nodes.map((n) => n.x));
    expect(Array.from(answers[0]!.y)).toEqual(page.nodes.map((n) => n.y));
    expect(page.ticks).toBe(300);
  });
});
