// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AppRoot, TOAST_MS } from "../../src/app/AppRoot";
import { startFirstLoad } from "../../src/app/first-load";
import type { ZarnApi } from "../../src/bridge/api-types";
import { emptyWorkspace } from "../../src/bridge/empty-workspace";
import { memoryApi, type MemoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import type { WorkspaceSnapshot } from "../../src/model/core/records";
import { TEST_BASES } from "../fixtures/bases";

const NOW = Date.UTC(2027, 2, 3, 10, 0, 0);

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** A memory workspace whose getState can be made to fail. */
function flaky(ws: WorkspaceSnapshot) {
  const inner = memoryApi(ws, { now: () => NOW });
  const control = { failing: false, loads: 0 };
  const api: MemoryApi = {
    ...inner,
    getState: () => {
      control.loads += 1;
      return control.failing ? Promise.reject(new Error("The workspace store could not be read.")) : inner.getState();
    },
  };
  return { api, inner, control };
}

function show(api: ZarnApi) {
  return render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW} />);
}

/** A workspace a first start has already written its defaults into, opened afresh. */
async function settledWorkspace() {
  const settled = flaky(emptyWorkspace());
  const { unmount } = show(settled.api);
  await waitFor(() => expect(settled.control.loads).toBe(2));
  unmount();
  return flaky(settled.inner.ws);
}

const view = () => document.querySelector(".zdx-content")?.getAttribute("data-view");
const held = (api: MemoryApi, name: "agents" | "companies" | "notes") => api.ws[name]?.length ?? 0;
/** The company names the sidebar lists. */
const sideCompanies = () => [...document.querySelectorAll(".zdx-side-cos .zdx-side-co-label")].map((e) => e.textContent).slice(1);

describe("AppRoot loading", () => {
  it("starts blank, then writes the defaults and the services into a fresh workspace and opens Setup", async () => {
    const api = memoryApi(emptyWorkspace(), { now: () => NOW });
    const { container } = show(api);
    expect(container.querySelector(".zdx-blank")).not.toBeNull();
    await waitFor(() => expect(view()).toBe("setup"));
    await waitFor(() => expect(held(api, "agents")).toBe(7));
    expect(api.ws.agents?.map((a) => a.id)).toEqual(["quenby", "notes", "commit", "attention", "today", "plan", "roadmap"]);
    // The first start records the inbox's seen list beside the defaults.
    expect(Object.keys(api.ws.settings ?? {}).sort()).toEqual(["notified", "profile", "rules", "runner"]);
    expect(api.ws.settings?.profile).toMatchObject({ name: "You", onboarded: false });
  });

  it("opens Flow on a workspace with companies and adds the missing agents once", async () => {
    const api = memoryApi(sampleWorkspace(DateTime.fromMillis(NOW, { zone: "UTC" })), { now: () => NOW });
    const puts = vi.spyOn(api, "put");
    show(api);
    await waitFor(() => expect(view()).toBe("flow"));
    await waitFor(() => expect(held(api, "agents")).toBe(14));
    expect(api.ws.agents?.slice(10).map((a) => a.id)).toEqual(["notes", "calw-tolvane", "calw-dunsey", "calw-quorrin"]);
    await waitFor(() => expect(sideCompanies()).toHaveLength(4));
    // later change events find nothing missing
    await act(() => api.put("companies", { id: "extra", short: "Extra" }));
    await waitFor(() => expect(sideCompanies()).toContain("Extra"));
    expect(puts.mock.calls.filter(([collection]) => collection === "agents")).toHaveLength(4);
  });

  it("keeps settings that exist and does not stop without agent bases", async () => {
    const ws = emptyWorkspace();
    ws.settings = { profile: { name: "Ada", timeZone: "Europe/Berlin" }, rules: { busyBlocks: false }, runner: { schedule: {} } };
    const api = memoryApi(ws);
    render(<AppRoot api={api} bases={[]} now={() => NOW} />);
    await waitFor(() => expect(view()).toBe("setup"));
    await waitFor(() => expect(api.ws.settings).toEqual({ ...ws.settings, notified: [] }));
    expect(api.ws.agents).toEqual([]);
  });

  it("settles a first start in two loads, and a start with nothing to write in one", async () => {
    const fresh = flaky(emptyWorkspace());
    const { unmount } = show(fresh.api);
    await waitFor(() => expect(held(fresh.inner, "agents")).toBe(7));
    await waitFor(() => expect(fresh.control.loads).toBe(2));
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(fresh.control.loads).toBe(2);
    unmount();

    const again = flaky(fresh.inner.ws);
    show(again.api);
    await waitFor(() => expect(view()).toBe("setup"));
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(again.control.loads).toBe(1);
    await act(() => again.api.put("companies", { id: "later" }));
    await waitFor(() => expect(again.control.loads).toBe(2));
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(again.control.loads).toBe(2);
  });

  it("opens with the load started before the first render, and a failed one shows the error page", async () => {
    const again = await settledWorkspace();
    startFirstLoad(again.api);
    expect(again.control.loads).toBe(1);
    show(again.api);
    await waitFor(() => expect(view()).toBe("setup"));
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(again.control.loads).toBe(1);
    cleanup();

    // Started for another api, the early load is not taken; a failed one is shown as such.
    const other = flaky(emptyWorkspace());
    startFirstLoad(other.api);
    const failing = flaky(emptyWorkspace());
    failing.control.failing = true;
    startFirstLoad(failing.api);
    show(failing.api);
    await waitFor(() => expect(screen.getByText("Zarn could not open its workspace.")).toBeTruthy());
    expect(failing.control.loads).toBe(1);
    expect(other.control.loads).toBe(1);
  });

  it("loads again when a change is announced between the early load and the page's own listener", async () => {
    const again = await settledWorkspace();
    startFirstLoad(again.api);
    // Another writer's change lands after the load read the workspace, before the page mounts.
    await again.inner.put("notes", { id: "n-late", title: "Written meanwhile", body: "" });
    show(again.api);
    await waitFor(() => expect(again.control.loads).toBe(2));
  });

  it("sends a first start's second load right behind its writes, before they are answered", async () => {
    const { api, inner, control } = flaky(emptyWorkspace());
    // Writes take effect in order at once, as the native side carries them out; their answers wait.
    let answer = () => {};
    const answered = new Promise<void>((resolve) => {
      answer = resolve;
    });
    api.setSetting = (key, value) => inner.setSetting(key, value).then(() => answered);
    api.put = (collection, doc) => inner.put(collection, doc).then(() => answered);
    const shownAgents: number[] = [];
    const getState = api.getState;
    api.getState = () =>
      getState().then((state) => {
        shownAgents.push(state.agents?.length ?? 0);
        return state;
      });
    show(api);
    await waitFor(() => expect(control.loads).toBe(2));
    expect(shownAgents).toEqual([0, 7]);
    await act(async () => answer());
    await waitFor(() => expect(view()).toBe("setup"));
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(control.loads).toBe(2);
  });

  it("opens from the first load, and a slow second load keeps the screen the user picked", async () => {
    const { api, inner, control } = flaky(sampleWorkspace(DateTime.fromMillis(NOW, { zone: "UTC" })));
    let release = () => {};
    const gate = new Promise<void>((resolve) => {
      release = resolve;
    });
    api.getState = async () => {
      control.loads += 1;
      if (control.loads > 1) await gate;
      return inner.getState();
    };
    show(api);
    await waitFor(() => expect(view()).toBe("flow"));
    fireEvent.click(within(screen.getByRole("navigation")).getByRole("button", { name: /Agents/ }));
    expect(view()).toBe("agents");
    await act(async () => release());
    await waitFor(() => expect(control.loads).toBeGreaterThan(1));
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(view()).toBe("agents");
  });

  it("redraws from every change event", async () => {
    const api = memoryApi(emptyWorkspace());
    show(api);
    await waitFor(() => expect(held(api, "agents")).toBe(7));
    await act(() => api.put("companies", { id: "standup", short: "Standup" }));
    await waitFor(() => expect(sideCompanies()).toEqual(["Standup"]));
    await act(() => api.remove("agents", "plan"));
    // the next load recreates the missing service agent
    await waitFor(() => expect(api.ws.agents?.some((a) => a.id === "plan")).toBe(true));
    expect(held(api, "agents")).toBe(7);
  });

  it("folds change events that arrive during a reload into one more reload", async () => {
    const { api, inner, control } = flaky(emptyWorkspace());
    show(api);
    await waitFor(() => expect(held(inner, "agents")).toBe(7));
    await waitFor(() => expect(control.loads).toBeGreaterThan(0));
    const settled = control.loads;
    let release = () => {};
    const gate = new Promise<void>((resolve) => {
      release = resolve;
    });
    api.getState = async () => {
      control.loads += 1;
      await gate;
      return inner.getState();
    };
    await act(async () => {
      for (let i = 1; i <= 5; i += 1) await inner.put("companies", { id: `co-${i}`, short: `Co ${i}` });
    });
    expect(control.loads).toBe(settled + 1);
    await act(async () => release());
    await waitFor(() => expect(sideCompanies()).toHaveLength(5));
    expect(control.loads).toBe(settled + 2);
  });
});

describe("AppRoot failures", () => {
  it("opens the workspace and says so when a default cannot be written", async () => {
    const inner = memoryApi(emptyWorkspace());
    const api: MemoryApi = { ...inner, setSetting: () => Promise.reject(new Error("The workspace store is read-only.")) };
    show(api);
    await waitFor(() => expect(view()).toBe("setup"));
    await screen.findByText("The workspace store is read-only.");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows the error page when the first load fails, and keeps it", async () => {
    const { api, control } = flaky(emptyWorkspace());
    control.failing = true;
    show(api);
    const alert = await screen.findByRole("alert");
    expect(within(alert).getByRole("heading").textContent).toBe("Zarn could not open its workspace.");
    expect(alert.textContent).toContain("The workspace store could not be read.");
    control.failing = false;
    await act(() => api.put("companies", { id: "late" }));
    await waitFor(() => expect(control.loads).toBe(2));
    expect(screen.getByRole("alert")).toBeTruthy();
    expect(document.querySelector(".zdx-content")).toBeNull();
  });

  it("keeps a working interface when a later reload fails and toasts the sentence", async () => {
    const { api, control } = flaky(sampleWorkspace(DateTime.fromMillis(NOW, { zone: "UTC" })));
    show(api);
    await waitFor(() => expect(sideCompanies()).toHaveLength(4));
    control.failing = true;
    await act(() => api.put("companies", { id: "hidden", short: "Hidden" }));
    await screen.findByText("The workspace store could not be read.");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(sideCompanies()).toHaveLength(4);
    control.failing = false;
    await act(() => api.put("companies", { id: "shown", short: "Shown" }));
    await waitFor(() => expect(sideCompanies()).toHaveLength(6));
  });
});

describe("AppRoot navigation requests", () => {
  it("follows a request newer than the page once and ignores older or repeated ones", async () => {
    const ws = sampleWorkspace(DateTime.fromMillis(NOW, { zone: "UTC" }));
    ws.settings = { ...ws.settings, ui_nav: { at: NOW - 60_000, view: "calendar" } };
    const api = memoryApi(ws);
    show(api);
    await waitFor(() => expect(view()).toBe("flow"));
    await act(() => api.setSetting("ui_nav", { at: NOW + 5, view: "plan", params: { planId: "rm-tvplat" } }));
    await waitFor(() => expect(view()).toBe("plan"));
    const loads = vi.spyOn(api, "getState");
    await act(() => api.setSetting("ui_nav", { at: NOW + 5, view: "agents" }));
    await act(() => api.put("companies", { id: "another", short: "Another" }));
    await waitFor(() => expect(loads).toHaveBeenCalledTimes(2));
    await act(async () => {
      await loads.mock.results[1]?.value;
    });
    expect(view()).toBe("plan");
    await act(() => api.setSetting("ui_nav", { at: NOW + 6, view: "god" }));
    await waitFor(() => expect(api.ws.settings?.appearance).toEqual({ mode: "god", back: "light" }));
  });
});

describe("AppRoot and an agent's screen requests", () => {
  it("passes a request over while the palette is open, and follows the next one once it is closed", async () => {
    const ws = sampleWorkspace(DateTime.fromMillis(NOW, { zone: "UTC" }));
    const api = memoryApi(ws);
    show(api);
    await waitFor(() => expect(view()).toBe("flow"));
    act(() => void fireEvent.keyDown(window, { key: "k", ctrlKey: true }));
    const palette = await screen.findByRole("dialog");
    await act(() => api.setSetting("ui_nav", { at: NOW + 5, view: "plan" }));
    await act(() => api.put("companies", { id: "another", short: "Another" }));
    await waitFor(() => expect(sideCompanies()).toContain("Another"));
    expect(view()).toBe("flow");
    expect(palette.isConnected).toBe(true);
    act(() => void fireEvent.keyDown(window, { key: "Escape" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(view()).toBe("flow");
    await act(() => api.setSetting("ui_nav", { at: NOW + 6, view: "agents" }));
    await waitFor(() => expect(view()).toBe("agents"));
  });
});

describe("AppRoot setup screen", () => {
  it("toasts the sentence of a failed write and stores nothing", async () => {
    const inner = memoryApi(emptyWorkspace(), { now: () => NOW });
    const api: MemoryApi = {
      ...inner,
      put: (c, d) => (c === "companies" ? Promise.reject(new Error("The workspace store is busy.")) : inner.put(c, d)),
    };
    show(api);
    await waitFor(() => expect(view()).toBe("setup"));
    fireEvent.click(await screen.findByRole("button", { name: "+ Add a company and its account" }));
    fireEvent.change(screen.getByRole("textbox", { name: "Company" }), { target: { value: "Acme" } });
    fireEvent.click(screen.getByRole("button", { name: "Add company" }));
    await screen.findByText("The workspace store is busy.");
    expect(inner.ws.companies).toEqual([]);
    expect(inner.ws.sources).toEqual([]);
  });

  it("renders agent-written text as text, never as markup", async () => {
    const ws = emptyWorkspace();
    ws.ai_accounts = [{ id: "ai-1", provider: "claude", label: "<img src=x onerror=alert(1)>Quarterly", status: "pending" }];
    show(memoryApi(ws));
    const shown = await screen.findAllByText("<img src=x onerror=alert(1)>Quarterly");
    expect(shown.length).toBeGreaterThan(0);
    expect(document.querySelector("img")).toBeNull();
  });

  it("a second toast stays a full 3200 ms", async () => {
    show(memoryApi(emptyWorkspace()));
    const add = await screen.findByRole("button", { name: "Add and sign in" });
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await act(async () => fireEvent.click(add));
    expect(screen.getByText("Name the account, like “Claude · Personal”.")).toBeTruthy();
    act(() => vi.advanceTimersByTime(2000));
    fireEvent.click(screen.getByRole("button", { name: "+ Add a company and its account" }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Add company" })));
    expect(screen.getByText("Name the company first.")).toBeTruthy();
    act(() => vi.advanceTimersByTime(TOAST_MS - 100));
    expect(screen.queryByText("Name the company first.")).not.toBeNull();
    act(() => vi.advanceTimersByTime(200));
    expect(screen.queryByText("Name the company first.")).toBeNull();
  });
});
