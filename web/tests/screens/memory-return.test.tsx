// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { memoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import { TEST_BASES } from "../fixtures/bases";

const layouts = vi.hoisted(() => ({ count: 0 }));
vi.mock("../../src/model/memory/memory-layout", async (original) => {
  const real = await original<typeof import("../../src/model/memory/memory-layout")>();
  return {
    ...real,
    startMemoryLayout: (...args: Parameters<typeof real.startMemoryLayout>) => {
      layouts.count += 1;
      return real.startMemoryLayout(...args);
    },
  };
});

const NOW = DateTime.fromISO("2026-09-15T10:30", { zone: "Europe/Berlin" });

// A busy machine lays the graph out slowly.
const SLOW = { timeout: 8000 };

afterEach(cleanup);

describe("the memory graph", () => {
  it("is laid out once for a graph: a return to the screen reuses it, a new node lays it out again", { timeout: 30000 }, async () => {
    const api = memoryApi(sampleWorkspace(NOW), { now: () => NOW.toMillis() });
    render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW.toMillis()} />);
    const sidebar = await screen.findByRole("navigation", { name: "Navigation" });
    const go = (name: RegExp) => fireEvent.click(within(sidebar).getByRole("button", { name }));
    go(/^Memory/);
    await waitFor(() => expect(document.querySelectorAll(".mem-node").length).toBeGreaterThan(4), SLOW);
    const first = layouts.count;
    expect(first).toBeGreaterThan(0);
    const drawn = document.querySelector(".mem-node")?.getAttribute("transform");

    go(/^Flow/);
    await waitFor(() => expect(document.querySelector(".mem-node")).toBeNull(), SLOW);
    go(/^Memory/);
    await waitFor(() => expect(document.querySelectorAll(".mem-node").length).toBeGreaterThan(4), SLOW);
    expect(layouts.count).toBe(first);
    expect(document.querySelector(".mem-node")?.getAttribute("transform")).toBe(drawn);

    await api.put("people", { id: "pe-new", co: "tolvane", name: "Ada Quist" });
    await api.put("projects", { id: "prj-new", co: "tolvane", name: "New project", people: ["Ada Quist"] });
    await waitFor(() => expect(layouts.count).toBeGreaterThan(first), SLOW);
  });
});
