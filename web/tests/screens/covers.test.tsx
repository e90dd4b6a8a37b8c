// @vitest-environment jsdom
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { memoryApi, type MemoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import { UNLOCKED_KEY } from "../../src/model/shell/lock";
import type { PublishingCheck } from "../../src/model/core/records";
import { TEST_BASES } from "../fixtures/bases";

const NOW = Date.UTC(2027, 2, 3, 10, 0, 0);
const MIN = 60_000;

// The whole shell renders in jsdom; a busy machine needs more than the default second.
configure({ asyncUtilTimeout: 8000 });
vi.setConfig({ testTimeout: 30_000 });

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

function workspaceApi(security: Record<string, unknown>, extra: Partial<MemoryApi> = {}): MemoryApi {
  const ws = sampleWorkspace(DateTime.fromMillis(NOW, { zone: "UTC" }));
  ws.settings = { ...ws.settings, security };
  const api = memoryApi(ws, { now: () => NOW });
  return Object.assign(api, extra);
}

const show = (api: MemoryApi) => render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW} />);
const navShown = () => document.querySelector("nav") !== null;

beforeEach(() => window.localStorage.clear());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("start lock", () => {
  it("covers the workspace from its first frame, prompts by itself and unlocks", async () => {
    window.localStorage.setItem(UNLOCKED_KEY, String(NOW - 6 * MIN));
    const available = deferred<boolean>();
    const answer = deferred<boolean>();
    const unlock = vi.fn(() => answer.promise);
    const api = workspaceApi({ lock: true }, { lockAvailable: () => available.promise, unlock });
    const seen: boolean[] = [];
    const observer = new MutationObserver(() => seen.push(navShown()));
    observer.observe(document.body, { childList: true, subtree: true });
    show(api);
    await waitFor(() => expect(document.querySelector("[data-lock=checking]")).not.toBeNull());
    await act(async () => available.resolve(true));
    await waitFor(() => expect(screen.getByRole("dialog", { name: "Zarn is locked" })).toBeTruthy());
    expect(unlock).toHaveBeenCalledWith("open Zarn");
    expect(screen.getByRole("button", { name: "Waiting for polkit confirmation…" })).toHaveProperty("disabled", true);
    expect(seen).not.toContain(true);
    await act(async () => answer.resolve(true));
    await waitFor(() => expect(navShown()).toBe(true));
    expect(window.localStorage.getItem(UNLOCKED_KEY)).toBe(String(NOW));
    observer.disconnect();
  });

  it("keeps the lock after a refusal and lets the user try again", async () => {
    // The first answer comes only once the cover is up and waiting, its button disabled.
    let refuse = () => {};
    const first = new Promise<boolean>((resolve) => (refuse = () => resolve(false)));
    const answers = [first, Promise.resolve(true)];
    const unlock = vi.fn(() => answers.shift() ?? Promise.resolve(false));
    const api = workspaceApi({ lock: true }, { lockAvailable: async () => true, unlock });
    show(api);
    await screen.findByText(/^Waiting for /);
    refuse();
    await screen.findByText(/That did not check out/);
    expect(screen.getByText(/^Zarn is locked\.$/)).toBeTruthy();
    // The button takes the focus back once it can be pressed again.
    await waitFor(() => expect(document.activeElement?.textContent).toBe("Unlock"));
    fireEvent.click(screen.getByRole("button", { name: "Unlock" }));
    await waitFor(() => expect(navShown()).toBe(true));
    expect(unlock).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["an unlock 4 minutes ago", { lock: true }, String(NOW - 4 * MIN), true],
    ["the lock off", { lock: false }, null, true],
    ["no owner check on this machine", { lock: true }, null, false],
  ])("opens unlocked with %s", async (_what, security, stored, available) => {
    if (stored) window.localStorage.setItem(UNLOCKED_KEY, stored);
    const unlock = vi.fn(async () => true);
    show(workspaceApi(security, { lockAvailable: async () => available, unlock }));
    await waitFor(() => expect(navShown()).toBe(true));
    await act(async () => undefined);
    expect(unlock).not.toHaveBeenCalled();
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("idle lock", () => {
  it("locks after the idle minutes; input restarts the timer", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    window.localStorage.setItem(UNLOCKED_KEY, String(NOW - MIN));
    const lockAvailable = vi.fn(async () => true);
    show(workspaceApi({ lock: true, idleMinutes: 5 }, { lockAvailable, unlock: async () => false }));
    await waitFor(() => expect(navShown()).toBe(true));
    await waitFor(() => expect(lockAvailable).toHaveBeenCalled());
    await act(async () => vi.advanceTimersByTime(4 * MIN));
    fireEvent.keyDown(window, { key: "a" });
    await act(async () => vi.advanceTimersByTime(4 * MIN));
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(async () => vi.advanceTimersByTime(1 * MIN + 10));
    expect(screen.getByRole("dialog", { name: "Zarn is locked" })).toBeTruthy();
  });

  it("never locks while idle with only when reopened", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    window.localStorage.setItem(UNLOCKED_KEY, String(NOW - MIN));
    show(workspaceApi({ lock: true, idleMinutes: 0 }, { lockAvailable: async () => true }));
    await waitFor(() => expect(navShown()).toBe(true));
    await act(async () => vi.advanceTimersByTime(120 * MIN));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("sign-in screen", () => {
  it("asks again after a lapse and goes away once the check passes", async () => {
    let check: PublishingCheck = { state: "signed-out", account: { email: "ada@x.io" }, configured: true };
    const publishSignIn = vi.fn(async () => {
      check = { state: "ok", account: { email: "ada@x.io", signedInAt: new Date(NOW).toISOString() }, configured: true };
      return {};
    });
    show(workspaceApi({}, { accountCheck: async () => check, publishSignIn }));
    await screen.findByRole("dialog", { name: "Sign in to Zarn" });
    expect(screen.getByText("Sign in again.")).toBeTruthy();
    expect(screen.getByText(/That sign-in has lapsed for ada@x\.io\. Your workspace is untouched on this computer\./)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: /Sign in with Google/ }));
    await waitFor(() => expect(navShown()).toBe(true));
    expect(publishSignIn).toHaveBeenCalledTimes(1);
    await screen.findByRole("button", { name: /ada@x\.io/ });
  });

  it("shows a failed sign-in under the button; a failed check never raises the screen", async () => {
    // Browsers drop the focus of an element that becomes disabled; jsdom does not.
    const fixup = new MutationObserver(() => {
      if (!(document.activeElement as HTMLButtonElement | null)?.disabled) return;
      const elsewhere = document.body.appendChild(document.createElement("input"));
      elsewhere.focus();
      elsewhere.remove();
    });
    fixup.observe(document.body, { attributes: true, attributeFilter: ["disabled"], subtree: true });
    show(
      workspaceApi(
        {},
        {
          accountCheck: async () => ({ state: "none", account: null, everSignedIn: true, configured: true }),
          publishSignIn: async () => Promise.reject(new Error("Error: Google did not answer.")),
        },
      ),
    );
    await screen.findByText("Sign in to Zarn.");
    fireEvent.click(screen.getByRole("button", { name: /Sign in with Google/ }));
    expect(await screen.findByText("Google did not answer.")).toBeTruthy();
    // The button takes the focus back once it can be pressed again.
    await waitFor(() => expect(document.activeElement?.textContent).toBe("Sign in with Google"));
    fixup.disconnect();

    cleanup();
    show(workspaceApi({}, { accountCheck: async () => Promise.reject(new Error("offline")) }));
    await waitFor(() => expect(navShown()).toBe(true));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("account chip", () => {
  it("signs out from its menu and toasts", async () => {
    let check: PublishingCheck = {
      state: "ok",
      account: { email: "ada@x.io", name: "Ada", signedInAt: new Date(NOW - 2 * 3_600_000).toISOString() },
      configured: true,
    };
    // After a sign-in the native side always remembers one, so signing out raises the sign-in screen.
    const publishSignOut = vi.fn(async () => {
      check = { state: "none", account: null, everSignedIn: true, configured: true };
    });
    show(workspaceApi({}, { accountCheck: async () => check, publishSignOut }));
    fireEvent.click(await screen.findByRole("button", { name: /ada@x\.io/ }));
    expect(screen.getByText("Signed in 2h ago")).toBeTruthy();
    fireEvent.click(screen.getByRole("menuitem", { name: "Sign out" }));
    await screen.findByRole("dialog", { name: /sign/i });
    // The toast is still drawn, over the cover.
    expect(screen.getByText("Signed out. Published links keep working until you withdraw them.")).toBeTruthy();
    expect(publishSignOut).toHaveBeenCalledTimes(1);
  });

  it("shows the initial when the photo cannot be drawn", async () => {
    const check: PublishingCheck = {
      state: "ok",
      account: { email: "ada@x.io", name: "Ada", photo: "data:image/png;base64,broken" },
      configured: true,
    };
    show(workspaceApi({}, { accountCheck: async () => check }));
    const chip = await screen.findByRole("button", { name: /ada@x\.io/ });
    fireEvent.error(chip.querySelector("img.zdx-user-photo") as HTMLImageElement);
    expect(chip.querySelector("img")).toBeNull();
    expect(chip.querySelector(".zdx-user-initial")?.textContent).toBe("A");
  });
});
