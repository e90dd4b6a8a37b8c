// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { memoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import { TEST_BASES } from "../fixtures/bases";

// Tuesday of the sample week, inside the architecture review.
const NOW = DateTime.fromISO("2026-09-15T10:30", { zone: "Europe/Berlin" });

afterEach(cleanup);

async function open(view: string) {
  const api = memoryApi(sampleWorkspace(NOW), { now: () => NOW.toMillis() });
  render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW.toMillis()} />);
  const sidebar = await screen.findByRole("navigation", { name: "Navigation" });
  fireEvent.click(within(sidebar).getByRole("button", { name: new RegExp(`^${view}`) }));
  return api;
}

const drawer = () => screen.queryByRole("dialog", { name: /.+/ });

describe("the event drawer over the screens that show events", () => {
  it.each([
    ["Flow", () => document.querySelector('[data-block="ev-tv-arch"] .fl-title-open'), "Architecture review"],
    ["Flow", () => document.querySelector('[data-event="ev-qu-1on1"] button'), "1:1 with the data lead"],
    ["Today", () => document.querySelector('.td-event[data-event="ev-qu-1on1"]'), "1:1 with the data lead"],
  ])("opens from %s and closes by Escape and by a click outside", async (view, target, title) => {
    await open(view);
    const el = await waitFor(() => {
      const found = target();
      expect(found).not.toBeNull();
      return found as HTMLElement;
    });
    fireEvent.click(el);
    const dialog = await screen.findByRole("dialog", { name: title });
    expect(within(dialog).getByText("When")).toBeTruthy();
    expect(within(dialog).getByRole("button", { name: "Ask Quenby" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    await waitFor(() => expect(drawer()).toBeNull());
    fireEvent.click(el);
    await screen.findByRole("dialog", { name: title });
    fireEvent.click(document.querySelector(".zdx-backdrop")!);
    await waitFor(() => expect(drawer()).toBeNull());
  });

  it("goes away when its event is removed while it is open", async () => {
    const api = await open("Today");
    const el = await waitFor(() => document.querySelector('.td-event[data-event="ev-qu-1on1"]') as HTMLElement);
    fireEvent.click(el);
    await screen.findByRole("dialog", { name: "1:1 with the data lead" });
    await api.remove("events", "ev-qu-1on1");
    await waitFor(() => expect(drawer()).toBeNull());
  });
});
