// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { memoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import { mirrorDecisionKey } from "../../src/model/calendar/mirror";
import { TEST_BASES } from "../fixtures/bases";

// Wednesday of a sample week, in the sample's zone.
const NOW = DateTime.fromISO("2026-09-16T11:00", { zone: "Europe/Berlin" });

afterEach(cleanup);

async function openCalendar(edit?: (ws: ReturnType<typeof sampleWorkspace>) => void) {
  const ws = sampleWorkspace(NOW);
  edit?.(ws);
  const api = memoryApi(ws, { now: () => NOW.toMillis() });
  render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW.toMillis()} />);
  const sidebar = await screen.findByRole("navigation", { name: "Navigation" });
  fireEvent.click(within(sidebar).getByRole("button", { name: /Calendar/ }));
  await screen.findByText("Every calendar, one week.");
  return api;
}

const blockEl = (id: string) => document.querySelector(`[data-block="${id}"]`) as HTMLElement | null;

describe("the calendar screen", () => {
  it("draws the sample week from the model, with its head, lenses and sync chips", async () => {
    await openCalendar();
    expect(screen.getByText("Week of Sep 14")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "September 14–18" })).toBeTruthy();
    expect(screen.getAllByRole("radio", { name: /^Hub · all titles$|^As / }).map((r) => r.textContent)).toEqual([
      "Hub · all titles",
      "As Tolvane sees it",
      "As Dunsey sees it",
      "As Quorrin sees it",
      "As Fennick sees it",
    ]);
    expect(screen.getByText("Quorrin · stale since Mon 18:00")).toBeTruthy();
    // lunch and holds are skipped by the default words, briefs are never drawn
    expect(blockEl("ev-du-kickoff")?.textContent).toContain("Pricing kickoff");
    expect(blockEl("ev-fe-lunch-mon")).toBeNull();
    expect(blockEl("ev-brief-mon")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Show 2 skipped by rules" }));
    expect(blockEl("ev-fe-lunch-mon")?.textContent).toBe("Skipped · Lunch");
    // the overlap of Tuesday morning carries its mark
    expect(blockEl("ev-tv-arch")?.dataset.mark).toBe("!");
    expect(blockEl("ev-tv-arch")?.title).toMatch(/^Overlaps .+ · .+/);
    // positions reach the style sheet as custom properties
    expect(blockEl("ev-tv-arch")?.style.getPropertyValue("--top")).toBe(`${4 * 56 + 1}px`);
    expect(document.querySelector(".cal-column.is-today .cal-now")).not.toBeNull();
  });

  it("shows a company plain Busy blocks for the others, without a drawer", async () => {
    await openCalendar();
    fireEvent.click(screen.getByRole("radio", { name: "As Dunsey sees it" }));
    // the overlap mark stays, the other company's title does not
    expect(blockEl("ev-tv-arch")?.textContent).toBe("Busy");
    expect(blockEl("ev-tv-arch")?.dataset.mark).toBe("!");
    expect(blockEl("ev-tv-arch")?.hasAttribute("title")).toBe(false);
    expect(blockEl("ev-tv-arch")?.tagName).toBe("DIV");
    expect(blockEl("ev-du-interviews")?.textContent).toContain("Customer interviews");
    expect(screen.getByText(/^Dunsey’s calendar only sees plain Busy blocks/)).toBeTruthy();
  });

  it("renders event titles as text, never as markup", async () => {
    await openCalendar((ws) => {
      ws.events![2]!.title = '<img src=x onerror="alert(1)">Pricing kickoff';
    });
    expect(blockEl("ev-du-kickoff")?.textContent).toContain('<img src=x onerror="alert(1)">Pricing kickoff');
    expect(document.querySelector("img")).toBeNull();
  });

  it("opens the drawer, stores the user's answer and closes on Escape", async () => {
    const api = await openCalendar();
    fireEvent.click(blockEl("ev-du-kickoff")!);
    const drawer = await screen.findByRole("dialog", { name: "Pricing kickoff" });
    expect(within(drawer).getByText("Dunsey · Meeting")).toBeTruthy();
    expect(within(drawer).getByText("Monday, September 14 · 10:30–11:30 (1h)")).toBeTruthy();
    fireEvent.click(within(drawer).getByRole("button", { name: "Skip this meeting" }));
    const key = mirrorDecisionKey("dunsey", "ext-ev-du-kickoff");
    await waitFor(() => expect(api.ws.settings?.mirror_decisions).toEqual({ [key]: "skip" }));
    await screen.findByText("“Pricing kickoff” will be left off your other calendars. The next plan shows the change.");
    await waitFor(() =>
      expect(within(drawer).getByRole("button", { name: "Skip this meeting" }).getAttribute("aria-pressed")).toBe("true"),
    );
    expect(within(drawer).getByText("Skipped · you answered skip")).toBeTruthy();
    act(() => void fireEvent.keyDown(window, { key: "Escape" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    // skipped now, so only the switch brings it back
    expect(blockEl("ev-du-kickoff")).toBeNull();
  });
});

describe("the shell", () => {
  it("runs the palette's first entry on Enter", async () => {
    await openCalendar();
    act(() => void fireEvent.keyDown(window, { key: "k", ctrlKey: true }));
    const input = await screen.findByRole("textbox", { name: "Type a command or search" });
    fireEvent.change(input, { target: { value: "memory" } });
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual([
      "GoMemoryEverything connected: people, projects, meetings, decisions",
    ]);
    fireEvent.keyDown(input, { key: "Enter" });
    await screen.findByText("Everything, connected.");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("region", { name: "Memory" })).toBeTruthy();
  });

  it("focuses a company from the sidebar and dims the others in the week", async () => {
    await openCalendar();
    fireEvent.click(within(screen.getByRole("list", { name: "Companies" })).getByRole("button", { name: "Dunsey" }));
    await screen.findByText("Focused on Dunsey — the other companies are dimmed and their items are held.");
    expect(blockEl("ev-tv-arch")?.style.getPropertyValue("--opacity")).toBe("0.35");
    expect(blockEl("ev-du-kickoff")?.style.getPropertyValue("--opacity")).toBe("1");
    fireEvent.click(screen.getByRole("button", { name: "Show all companies" }));
    await screen.findByText("Showing all companies");
    expect(blockEl("ev-tv-arch")?.style.getPropertyValue("--opacity")).toBe("1");
  });

  it("switches to the dark mode and draws company colours as pairs", async () => {
    const api = await openCalendar();
    fireEvent.click(screen.getByRole("radio", { name: "Dark mode" }));
    await waitFor(() => expect(document.documentElement.dataset.theme).toBe("dark"));
    expect(api.ws.settings?.appearance).toEqual({ mode: "dark" });
    expect(blockEl("ev-du-kickoff")?.style.getPropertyValue("--co")).toBe("light-dark(#c0903a, #c5a56d)");
    expect(api.ws.companies?.[1]?.color).toBe("#c0903a");
  });
});
