// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AppRoot, TOAST_MS } from "../../src/app/AppRoot";
import type { ZarnApi } from "../../src/bridge/api-types";
import { emptyWorkspace } from "../../src/bridge/empty-workspace";
import { memoryApi, type MemoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import type { WorkspaceSnapshot } from "../../src/model/records";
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

const view = () => document.querySelector(".wp")?.getAttribute("data-view");
const count = (name: string) => screen.getByTestId(`count-${name}`).textContent;

describe("AppRoot loading", () => {
  it("starts blank, then writes the defaults and the services into a fresh workspace and opens Setup", async () => {
    const api = memoryApi(emptyWorkspace(), { now: () => NOW });
    const { container } = show(api);
    expect(container.querySelector(".zdx-blank")).not.toBeNull();
    await waitFor(() => expect(view()).toBe("setup"));
    await waitFor(() => expect(count("agents")).toBe("7"));
    expect(api.ws.agents?.map((a) => a.id)).toEqual(["quenby", "notes", "commit", "attention", "today", "plan", "roadmap"]);
    expect(Object.keys(api.ws.settings ?? {}).sort()).toEqual(["profile", "rules", "runner"]);
    expect(api.ws.settings?.profile).toMatchObject({ name: "You", onboarded: false });
  });

  it("opens Flow on a workspace with companies and adds the missing agents once", async () => {
    const api = memoryApi(sampleWorkspace(DateTime.fromMillis(NOW, { zone: "UTC" })), { now: () => NOW });
    const puts = vi.spyOn(api, "put");
    show(api);
    await waitFor(() => expect(view()).toBe("flow"));
    await waitFor(() => expect(count("agents")).toBe("14"));
    expect(api.ws.agents?.slice(10).map((a) => a.id)).toEqual(["notes", "calw-tolvane", "calw-dunsey", "calw-quorrin"]);
    expect(count("companies")).toBe("4");
    expect(count("events")).toBe("26");
    // later change events find nothing missing
    await act(() => api.put("companies", { id: "extra" }));
    await waitFor(() => expect(count("companies")).toBe("5"));
    expect(puts.mock.calls.filter(([collection]) => collection === "agents")).toHaveLength(4);
  });

  it("keeps settings that exist and does not stop without agent bases", async () => {
    const ws = emptyWorkspace();
    ws.settings = { profile: { name: "Ada", timeZone: "Europe/Berlin" }, rules: { busyBlocks: false }, runner: { schedule: {} } };
    const api = memoryApi(ws);
    render(<AppRoot api={api} bases={[]} now={() => NOW} />);
    await waitFor(() => expect(view()).toBe("setup"));
    expect(api.ws.settings).toEqual(ws.settings);
    expect(api.ws.agents).toEqual([]);
  });

  it("settles a first start in two loads, and a start with nothing to write in one", async () => {
    const fresh = flaky(emptyWorkspace());
    const { unmount } = show(fresh.api);
    await waitFor(() => expect(count("agents")).toBe("7"));
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(fresh.control.loads).toBe(2);
    unmount();

    const again = flaky(fresh.inner.ws);
    show(again.api);
    await waitFor(() => expect(view()).toBe("setup"));
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(again.control.loads).toBe(1);
    await act(() => again.api.put("companies", { id: "later" }));
    await waitFor(() => expect(count("companies")).toBe("1"));
    expect(again.control.loads).toBe(2);
  });

  it("redraws from every change event", async () => {
    const api = memoryApi(emptyWorkspace());
    show(api);
    await waitFor(() => expect(count("agents")).toBe("7"));
    await act(() => api.put("notes", { id: "note-1", title: "Standup" }));
    await waitFor(() => expect(count("notes")).toBe("1"));
    await act(() => api.remove("agents", "plan"));
    // the next load recreates the missing service agent
    await waitFor(() => expect(api.ws.agents?.some((a) => a.id === "plan")).toBe(true));
    await waitFor(() => expect(count("agents")).toBe("7"));
  });

  it("folds change events that arrive during a reload into one more reload", async () => {
    const { api, inner, control } = flaky(emptyWorkspace());
    show(api);
    await waitFor(() => expect(count("agents")).toBe("7"));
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
      for (let i = 1; i <= 5; i += 1) await inner.put("notes", { id: `note-${i}`, title: `Note ${i}` });
    });
    expect(control.loads).toBe(settled + 1);
    await act(async () => release());
    await waitFor(() => expect(count("notes")).toBe("5"));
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
    expect(document.querySelector(".wp")).toBeNull();
  });

  it("keeps a working interface when a later reload fails and toasts the sentence", async () => {
    const { api, control } = flaky(sampleWorkspace(DateTime.fromMillis(NOW, { zone: "UTC" })));
    show(api);
    await waitFor(() => expect(count("agents")).toBe("14"));
    control.failing = true;
    await act(() => api.put("companies", { id: "hidden" }));
    await screen.findByText("The workspace store could not be read.");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(count("companies")).toBe("4");
    control.failing = false;
    await act(() => api.put("companies", { id: "shown" }));
    await waitFor(() => expect(count("companies")).toBe("6"));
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
    await act(() => api.setSetting("ui_nav", { at: NOW + 5, view: "agents" }));
    await act(() => api.put("companies", { id: "another" }));
    await waitFor(() => expect(count("companies")).toBe("5"));
    expect(view()).toBe("plan");
    await act(() => api.setSetting("ui_nav", { at: NOW + 6, view: "god" }));
    await waitFor(() => expect(api.ws.settings?.appearance).toEqual({ mode: "god", back: "light" }));
  });
});

describe("AppRoot workspace page", () => {
  async function openFirstCompany(api: MemoryApi) {
    show(api);
    await waitFor(() => expect(count("companies")).toBe("4"));
    // the workspace list, not the sidebar, which names the companies too
    const list = within(document.querySelector(".wp") as HTMLElement);
    fireEvent.click(list.getByRole("button", { name: /Companies/ }));
    fireEvent.click(await list.findByRole("button", { name: /Tolvane/ }));
    return screen.getByRole("textbox", { name: "Document as JSON" }) as HTMLTextAreaElement;
  }

  it("saves an edited document and shows the stored change", async () => {
    const api = memoryApi(sampleWorkspace(DateTime.fromMillis(NOW, { zone: "UTC" })));
    const editor = await openFirstCompany(api);
    const doc = JSON.parse(editor.value);
    fireEvent.change(editor, { target: { value: JSON.stringify({ ...doc, name: "Tolvane Labs" }, null, 2) } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await screen.findByText("Saved tolvane.");
    await waitFor(() => expect(api.ws.companies?.[0]?.name).toBe("Tolvane Labs"));
    await within(document.querySelector(".wp") as HTMLElement).findByRole("button", { name: /Tolvane Labs/ });
    expect(JSON.parse(editor.value).name).toBe("Tolvane Labs");
  });

  it("toasts the sentence of a failed save and stores nothing", async () => {
    const inner = memoryApi(sampleWorkspace(DateTime.fromMillis(NOW, { zone: "UTC" })));
    const api: MemoryApi = { ...inner, put: () => Promise.reject(new Error("The workspace store is busy.")) };
    const editor = await openFirstCompany(api);
    fireEvent.change(editor, { target: { value: editor.value.replace('"Tolvane"', '"Other"') } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await screen.findByText("The workspace store is busy.");
    expect(inner.ws.companies?.[0]?.name).toBe("Tolvane");
  });

  it("renders agent-written text as text, never as markup", async () => {
    const ws = emptyWorkspace();
    ws.notes = [{ id: "n1", title: "<img src=x onerror=alert(1)>Quarterly" }];
    const api = memoryApi(ws);
    show(api);
    await waitFor(() => expect(count("notes")).toBe("1"));
    fireEvent.click(screen.getByRole("button", { name: /^Notes/ }));
    await screen.findByText("<img src=x onerror=alert(1)>Quarterly");
    expect(document.querySelector("img")).toBeNull();
  });

  it("a second toast stays a full 3200 ms", async () => {
    const api = memoryApi(sampleWorkspace(DateTime.fromMillis(NOW, { zone: "UTC" })));
    const editor = await openFirstCompany(api);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    fireEvent.change(editor, { target: { value: "{ not json" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.getByText("That is not valid JSON; nothing was saved.")).toBeTruthy();
    act(() => vi.advanceTimersByTime(2000));
    fireEvent.change(editor, { target: { value: "[1, 2]" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.getByText("A document is a JSON object; nothing was saved.")).toBeTruthy();
    act(() => vi.advanceTimersByTime(TOAST_MS - 100));
    expect(screen.queryByText("A document is a JSON object; nothing was saved.")).not.toBeNull();
    act(() => vi.advanceTimersByTime(200));
    expect(screen.queryByText("A document is a JSON object; nothing was saved.")).toBeNull();
  });
});
