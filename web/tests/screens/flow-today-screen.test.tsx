// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { memoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import type { RequestDoc } from "../../src/model/core/records";
import { TEST_BASES } from "../fixtures/bases";

// Tuesday of a sample week, inside the architecture review, which has a stored playbook.
const NOW = DateTime.fromISO("2026-09-15T10:30", { zone: "Europe/Berlin" });
const HOSTILE = `<img src=x onerror="window.__hit=1">`;

afterEach(cleanup);

async function open(view: "Flow" | "Today", edit?: (ws: ReturnType<typeof sampleWorkspace>) => void) {
  const ws = sampleWorkspace(NOW);
  edit?.(ws);
  const api = memoryApi(ws, { now: () => NOW.toMillis() });
  render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW.toMillis()} />);
  const sidebar = await screen.findByRole("navigation", { name: "Navigation" });
  fireEvent.click(within(sidebar).getByRole("button", { name: new RegExp(`^${view}`) }));
  return api;
}

describe("the Flow screen", () => {
  it("opens on the current block; the next-step button ticks a step into the stored playbook", async () => {
    const api = await open("Flow");
    const block = await waitFor(() => document.querySelector('[data-block="ev-tv-arch"]') as HTMLElement);
    expect(within(block).getByText("Architecture review")).toBeTruthy();
    expect(within(block).getByText("Now · 30 min left")).toBeTruthy();
    expect(within(block).getByText("Steps · 0 of 3 done")).toBeTruthy();
    expect(within(block).getByText("Read the retry notes from last week.")).toBeTruthy();
    fireEvent.click(within(block).getByRole("button", { name: "Done: Recap last review" }));
    await waitFor(() => expect(api.ws.playbooks?.find((p) => p.id === "ev-tv-arch")?.done).toEqual([0]));
    await within(block).findByText("Steps · 1 of 3 done");
    fireEvent.click(within(block).getAllByRole("checkbox")[2]!);
    await waitFor(() => expect(api.ws.playbooks?.find((p) => p.id === "ev-tv-arch")?.done).toEqual([0, 2]));
    expect(screen.getByText("Up next")).toBeTruthy();
    expect(screen.getByText("live")).toBeTruthy();
  });

  it("the clock arrows move the preview between blocks and Reset returns to now", async () => {
    await open("Flow");
    fireEvent.click(await screen.findByRole("button", { name: "Next block" }));
    await screen.findByText("previewing · Reset returns to now");
    expect(document.querySelector('[data-block="ev-qu-1on1"]')).not.toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Reset" }));
    await screen.findByText("live");
    expect(document.querySelector('[data-block="ev-tv-arch"]')).not.toBeNull();
  });
});

describe("the Today screen", () => {
  it("shows today's brief as text, the handoffs, and Switch now focuses the company", async () => {
    await open("Today", (ws) => {
      ws.settings = {
        ...ws.settings,
        brief: { date: NOW.toISODate()!, at: NOW.set({ hour: 7 }).toISO()!, headlines: [HOSTILE, "Second line"] },
      };
    });
    await waitFor(() => expect(document.querySelector(".td-brief")?.textContent).toBe("Quenby · 07:30 brief"));
    expect(screen.getByText(HOSTILE)).toBeTruthy();
    expect(document.querySelector("img")).toBeNull();
    const handoff = document.querySelector('[data-handoff="h-ev-du-interviews"]') as HTMLElement;
    expect(within(handoff).getByText("Switch · Tolvane → Dunsey")).toBeTruthy();
    fireEvent.click(within(handoff).getByRole("button", { name: "Switch now" }));
    await screen.findByText("Focused on Dunsey");
  });

  it("without events offers a calendar check, which writes a run request", async () => {
    const api = await open("Today", (ws) => {
      ws.events = [];
    });
    fireEvent.click(await screen.findByRole("button", { name: "Run a calendar check" }));
    await screen.findByText("Checking every calendar now.");
    const requests = (api.ws as { requests?: RequestDoc[] }).requests ?? [];
    expect(requests.map((r) => [r.service, r.reason])).toEqual([["Calendar", "you asked from Today"]]);
  });
});

describe("empty panels", () => {
  it.each([
    ["Flow", "No open commitment of this block's company or project."],
    ["Today", "Nothing due today or soon. Kept commitments show here as their dates come near."],
  ] as const)("on %s say in a sentence that nothing is there", async (view, sentence) => {
    await open(view, (ws) => (ws.commitments = []));
    await screen.findByText(sentence);
  });
});
