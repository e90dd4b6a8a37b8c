// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { AppServicesContext } from "../../src/app/services-context";
import { memoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import type { WorkspaceState } from "../../src/model/core/records";
import type { Notifier } from "../../src/notices/post-notices";
import { InboxMenu } from "../../src/screens/notices/InboxMenu";
import { TEST_BASES } from "../fixtures/bases";

const NOW = Date.UTC(2027, 2, 3, 10, 0, 0);
vi.setConfig({ testTimeout: 30_000 });
afterEach(cleanup);

function withWorkspace(
  workspace: WorkspaceState,
  setUi = vi.fn(),
  load: () => Promise<Notifier | null> = async () => null,
  toast: (text: string) => void = () => undefined,
) {
  const services = { api: memoryApi(), toast, now: () => NOW, settings: workspace.settings, workspace, setUi };
  render(
    <AppServicesContext.Provider value={services}>
      <InboxMenu load={load} />
    </AppServicesContext.Provider>,
  );
  return setUi;
}

const proposals = (n: number) =>
  Array.from({ length: n }, (_, k) => ({
    id: `p${k}`,
    agent: "Scout",
    text: `<img src=x onerror=alert(1)> ${k}`,
    createdAt: new Date(NOW - (k + 1) * 120_000).toISOString(),
  }));

describe("inbox menu", () => {
  it("counts to 9+, lists the items as text and opens an item's place", () => {
    const setUi = withWorkspace({ settings: {}, running: [], proposals: proposals(10) } as unknown as WorkspaceState);
    const bell = screen.getByRole("button", { name: "10 waiting for you" });
    expect(document.querySelector(".zdx-inbox-badge")?.textContent).toBe("9+");
    fireEvent.click(bell);
    expect(screen.getByRole("menu", { name: "Waiting for you" })).toBeTruthy();
    const first = screen.getAllByRole("menuitem")[0]!;
    expect(first.textContent).toContain("Needs you");
    expect(first.textContent).toContain("2m ago");
    expect(first.textContent).toContain("<img src=x onerror=alert(1)> 0");
    expect(document.querySelector(".zdx-inbox-menu img")).toBeNull();
    fireEvent.click(first);
    expect(setUi).toHaveBeenCalledWith({ view: "flow" });
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("is empty with nothing waiting, says banners are unavailable and closes on Escape", async () => {
    withWorkspace({ settings: {}, running: [] } as unknown as WorkspaceState);
    fireEvent.click(screen.getByRole("button", { name: "Nothing waiting" }));
    expect(screen.getByText(/^Nothing is waiting\./)).toBeTruthy();
    await screen.findByText("Banners are not available in this window.");
    expect(screen.queryByRole("menuitem", { name: /Send a test|Turn on/ })).toBeNull();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("sends a test once banners are granted", async () => {
    const notify = vi.fn(async () => undefined);
    const notifier: Notifier = { isPermissionGranted: async () => true, requestPermission: async () => "granted", notify };
    const toast = vi.fn();
    withWorkspace({ settings: {}, running: [] } as unknown as WorkspaceState, vi.fn(), async () => notifier, toast);
    fireEvent.click(screen.getByRole("button", { name: "Nothing waiting" }));
    await screen.findByText("Banners are on when Zarn is in the background.");
    fireEvent.click(screen.getByRole("menuitem", { name: "Send a test" }));
    await waitFor(() => expect(notify).toHaveBeenCalledWith("Zarn", "This is what a notice looks like. Nothing is waiting for you."));
    // In the window itself the banner does not show, so the button says what it did.
    await waitFor(() => expect(toast).toHaveBeenCalledWith("Test notice sent. It shows as a banner while Zarn is in the background."));
  });
});

describe("notices step", () => {
  it("stores the current ids on a first run and then stops", async () => {
    const api = memoryApi(sampleWorkspace(DateTime.fromMillis(NOW, { zone: "UTC" })), { now: () => NOW });
    const setSetting = vi.spyOn(api, "setSetting");
    render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW} />);
    await waitFor(() => expect(Array.isArray(api.ws.settings?.notified)).toBe(true), { timeout: 15_000 });
    await new Promise((r) => setTimeout(r, 300));
    expect(setSetting.mock.calls.filter(([key]) => key === "notified")).toHaveLength(1);
    expect(api.ws.settings?.notified?.length).toBeGreaterThan(0);
  });
});
