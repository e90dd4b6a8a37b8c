// @vitest-environment jsdom
// The keys over the whole window: Escape closes the dialog or panel opened last, the palette's
// arrows move its highlight, the focus comes back where it was, and Ctrl+J lands in Quenby's input.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { movePick } from "../../src/app/keys";
import { memoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import { TEST_BASES } from "../fixtures/bases";

const NOW = DateTime.fromISO("2026-09-16T11:00", { zone: "Europe/Berlin" });

afterEach(cleanup);

async function openApp() {
  const api = memoryApi(sampleWorkspace(NOW), { now: () => NOW.toMillis() });
  render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW.toMillis()} />);
  return within(await screen.findByRole("navigation", { name: "Navigation" }));
}

const press = (key: string, extra: Record<string, unknown> = {}) =>
  act(() => void fireEvent.keyDown(document.activeElement ?? window, { key, ...extra }));
const picked = () => screen.getAllByRole("option").findIndex((o) => o.getAttribute("aria-selected") === "true");

describe("movePick", () => {
  it.each([
    [0, 3, "ArrowDown", 1],
    [2, 3, "ArrowDown", 0],
    [0, 3, "ArrowUp", 2],
    [1, 3, "ArrowUp", 0],
    [0, 0, "ArrowDown", null],
    [0, 3, "Enter", null],
  ])("from %s of %s entries, %s gives %s", (index, count, key, next) => {
    expect(movePick(index, count, key)).toBe(next);
  });
});

describe("keys over the window", () => {
  it("closes Import notes with Escape and gives the focus back to its button", async () => {
    const nav = await openApp();
    fireEvent.click(nav.getByRole("button", { name: /Meeting notes/ }));
    const opener = await screen.findByRole("button", { name: "+ Import notes" });
    opener.focus();
    fireEvent.click(opener);
    const dialog = await screen.findByRole("dialog", { name: "Give your notes a next step." });
    // Typing in a field of the dialog, as a person would be.
    within(dialog).getAllByRole("textbox")[0]!.focus();
    press("Escape");
    expect(screen.queryByRole("dialog", { name: "Give your notes a next step." })).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it("closes an open add form with Escape, and only the one opened last", async () => {
    const nav = await openApp();
    fireEvent.click(nav.getByRole("button", { name: /Companies/ }));
    const [first, second] = await screen.findAllByRole("button", { name: "+ Add project" });
    fireEvent.click(first!);
    fireEvent.click(second!);
    expect(document.querySelectorAll(".co-project-form")).toHaveLength(2);
    press("Escape");
    expect(document.querySelectorAll(".co-project-form")).toHaveLength(1);
    press("Escape");
    expect(document.querySelectorAll(".co-project-form")).toHaveLength(0);
  });

  it("moves the palette's highlight with the arrows, runs it on Enter and returns the focus on Escape", async () => {
    const nav = await openApp();
    const calendar = nav.getByRole("button", { name: /Calendar/ });
    calendar.focus();
    press("k", { ctrlKey: true });
    const input = await screen.findByRole("textbox", { name: "Type a command or search" });
    fireEvent.change(input, { target: { value: "go" } });
    expect(picked()).toBe(0);
    press("ArrowDown");
    press("ArrowDown");
    expect(screen.getAllByRole("option")[picked()]!.textContent).toContain("Calendar");
    press("ArrowUp");
    expect(screen.getAllByRole("option")[picked()]!.textContent).toContain("Today");
    // Up from the first wraps to the last; a new query starts at the first again.
    press("ArrowUp");
    press("ArrowUp");
    expect(picked()).toBe(screen.getAllByRole("option").length - 1);
    fireEvent.change(input, { target: { value: "go t" } });
    expect(picked()).toBe(0);
    press("Escape");
    expect(screen.queryByRole("dialog", { name: "Command palette" })).toBeNull();
    expect(document.activeElement).toBe(calendar);

    press("k", { ctrlKey: true });
    fireEvent.change(await screen.findByRole("textbox", { name: "Type a command or search" }), { target: { value: "go" } });
    press("ArrowDown");
    press("Enter");
    await waitFor(() => expect(document.querySelector("main")?.dataset.view).toBe("today"));
  });

  it("puts the cursor in Quenby's input on Ctrl+J and gives it back on closing", async () => {
    const nav = await openApp();
    const setup = nav.getByRole("button", { name: /Setup/ });
    setup.focus();
    press("j", { ctrlKey: true });
    await waitFor(() => expect(document.activeElement).toBe(document.querySelector(".ch-panel .ch-input-field")));
    press("Escape");
    expect(document.querySelector(".ch-panel")).toBeNull();
    expect(document.activeElement).toBe(setup);
  });
});
