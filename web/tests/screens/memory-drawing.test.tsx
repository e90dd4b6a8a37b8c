// @vitest-environment jsdom
// A large graph draws only what the view shows, and fills that in a few hundred nodes a frame,
// so no frame holds the page for the whole picture.
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { modelFrame } from "../../src/model/frame";
import { fitTransform, pointInView, viewBounds } from "../../src/model/memory-graph";
import { layoutKey } from "../../src/model/memory-layout";
import { buildMemoryScreen, type MemoryMemo } from "../../src/model/memory-screen";
import type { WorkspaceState } from "../../src/model/records";
import { MemoryScreen } from "../../src/screens/memory/MemoryScreen";

afterEach(cleanup);

const nowMs = Date.parse("2026-09-16T09:00:00Z");

describe("drawing a large memory graph", () => {
  it("mounts the nodes in view only, at most 200 in a frame", async () => {
    const commitments = Array.from({ length: 2400 }, (_, i) => ({ id: `c${i}`, co: "tv", text: `Item ${i}`, status: "confirmed" }));
    const ws = { companies: [{ id: "tv", name: "Tolvane" }], commitments, running: [], agents: [], settings: {} } as unknown as WorkspaceState;
    const memo: MemoryMemo = {};
    const model = () =>
      buildMemoryScreen({ workspace: ws, ui: {}, frame: modelFrame(ws, {}, { nowMs, systemZone: "UTC" }), actions: { setUi: () => undefined, sendToQuenby: async () => undefined }, memo });
    const first = model();
    // Laid out already, on a grid far wider than the drawing.
    const positions = new Map(first.visible.nodes.map((n, i) => [n.id, { x: (i % 60) * 100, y: Math.floor(i / 60) * 100, r: 5 }]));
    first.layout!.laid = { key: layoutKey(first.visible.nodes, first.visible.edges), positions };
    const view = fitTransform([...positions.values()], 320, 560);
    const bounds = viewBounds(view, 320, 560);
    const inView = [...positions.values()].filter((p) => pointInView(p, bounds)).length;
    expect(inView).toBeGreaterThan(200);
    expect(inView).toBeLessThan(positions.size / 2);

    render(<MemoryScreen model={model()} />);
    const counts: number[] = [document.querySelectorAll(".mem-node").length];
    while (counts[counts.length - 1]! < inView && counts.length < 100) {
      await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
      counts.push(document.querySelectorAll(".mem-node").length);
    }
    expect(counts[counts.length - 1]).toBe(inView);
    counts.forEach((n, i) => expect(n - (counts[i - 1] ?? 0)).toBeLessThanOrEqual(200));
    expect(document.querySelectorAll(".mem-edge").length).toBe(1);
    expect(document.querySelector(".mem-edge")!.getAttribute("d")!.split("M").length - 1).toBeLessThan(first.visible.edges.length);
  });
});
