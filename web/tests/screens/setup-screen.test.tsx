// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { emptyWorkspace } from "../../src/bridge/empty-workspace";
import { memoryApi } from "../../src/bridge/memory-api";
import type { WorkspaceSnapshot } from "../../src/model/core/records";
import { TEST_BASES } from "../fixtures/bases";
import { COMPANIES } from "../fixtures/workspace";

const NOW = Date.UTC(2027, 2, 3, 10, 0, 0);

afterEach(() => cleanup());

function open(ws: WorkspaceSnapshot) {
  const api = memoryApi(ws, { now: () => NOW });
  render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW} />);
  return api;
}

const step = (name: string) =>
  fireEvent.click(within(screen.getByRole("navigation", { name: "Setup steps" })).getByRole("button", { name: new RegExp(name) }));

function withCompany(projects: number): WorkspaceSnapshot {
  const ws = emptyWorkspace();
  ws.ai_accounts = [{ id: "ai-1", provider: "claude", label: "Claude · Work", status: "pending" }];
  ws.sources = [{ id: "src-a", co: "acme", label: "Acme Corp", status: "pending", cals: [] }];
  ws.agents = [{ id: "cal-acme", co: "acme", base: "calendar", service: "Calendar", accountId: "ai-1", config: { allowTools: ["Read"] } }];
  ws.projects = Array.from({ length: projects }, (_, i) => ({ id: `prj-${i}`, co: "acme" }));
  // A company only shows Setup when asked to: the first screen with one is Flow.
  ws.settings = { ...ws.settings, ui_nav: { at: NOW + 1, view: "setup" } };
  ws.companies = [{ ...COMPANIES.acme }];
  return ws;
}

describe("Setup screen", () => {
  it("opens the company form by itself once an AI account exists, with the hub box ticked", async () => {
    const ws = emptyWorkspace();
    ws.ai_accounts = [{ id: "ai-1", provider: "claude", label: "Claude · Work", email: "me@x.test", status: "connected" }];
    const api = open(ws);
    const form = await screen.findByRole("form", { name: "+ Add a company and its account" });
    expect((within(form).getByRole("checkbox") as HTMLInputElement).checked).toBe(true);
    expect(within(form).getByRole("option", { name: "Claude · Work · me@x.test" })).toBeTruthy();
    // the AI account form stays closed behind its button
    expect(screen.getByRole("button", { name: "+ Add a Claude or Codex account" })).toBeTruthy();
    fireEvent.click(within(form).getByRole("button", { name: "Add company" }));
    await screen.findByText("Name the company first.");
    fireEvent.change(within(form).getByRole("textbox", { name: "Company" }), { target: { value: "Bolt Studio" } });
    fireEvent.change(within(form).getByRole("combobox", { name: "Reached through this AI account" }), { target: { value: "ai-1" } });
    fireEvent.click(within(form).getByRole("button", { name: "Add company" }));
    await screen.findByText("Bolt added. Press Connect to let its calendar agent list the calendars.");
    expect(api.ws.settings?.profile?.hubCo).toBe("bolt-studio");
    expect(api.ws.agents?.filter((a) => a.co === "bolt-studio").map((a) => [a.id, a.accountId])).toEqual([
      ["cal-bolt-studio", "ai-1"],
      ["calw-bolt-studio", "ai-1"],
    ]);
    expect(screen.queryByRole("form", { name: "+ Add a company and its account" })).toBeNull();
  });

  // A keystroke the page holds but the screen has not taken yet, then new workspaces: the
  // field keeps it and the add sends it.
  it.each([
    {
      form: "+ Add a Claude or Codex account",
      field: "Name",
      typed: "Codex · Work",
      setUp: (form: HTMLElement) =>
        fireEvent.change(within(form).getByRole("combobox", { name: "Provider" }), { target: { value: "codex" } }),
      button: "Add and sign in",
      toast: "A terminal opened to sign in Codex · Work 2. Come back when it says Done.",
      stored: (ws: WorkspaceSnapshot) => ws.ai_accounts?.map((a) => `${a.provider} ${a.label}`),
      want: ["codex Codex · Work 2"],
    },
    {
      form: "+ Add a company and its account",
      field: "Company",
      typed: "Bolt Studio",
      setUp: (form: HTMLElement) =>
        fireEvent.change(within(form).getByRole("combobox", { name: "Reached through this AI account" }), { target: { value: "ai-1" } }),
      button: "Add company",
      toast: "Bolt added. Press Connect to let its calendar agent list the calendars.",
      stored: (ws: WorkspaceSnapshot) => ws.companies?.map((c) => `${c.id} ${c.name}`),
      want: ["bolt-studio-2 Bolt Studio 2"],
    },
  ])(
    "a reload while the user types into $form keeps the text",
    async ({ form: label, field, typed, setUp, button, toast, stored, want }) => {
      const ws = emptyWorkspace();
      if (label.includes("company")) ws.ai_accounts = [{ id: "ai-1", provider: "claude", label: "Claude · Work", status: "connected" }];
      const api = open(ws);
      const form = await screen.findByRole("form", { name: label });
      setUp(form);
      const box = within(form).getByRole("textbox", { name: field }) as HTMLInputElement;
      fireEvent.change(box, { target: { value: typed } });
      box.value = `${typed} 2`;
      await act(() => api.setSetting("ui_seen", 1));
      await act(() => api.patch("agents", "quenby", { note: "x" }));
      expect(screen.getByRole("form", { name: label })).toBe(form);
      expect(box.value).toBe(`${typed} 2`);
      fireEvent.click(within(form).getByRole("button", { name: button }));
      await screen.findByText(toast);
      expect(stored(api.ws)).toEqual(want);
    },
  );

  it.each([
    [1, " Its 1 project and their commitments are kept."],
    [2, " Its 2 projects and their commitments are kept."],
  ])("the Remove dialog counts %i project(s) that stay", async (n, tail) => {
    open(withCompany(n));
    fireEvent.click(await screen.findByRole("button", { name: "Edit Acme Corp" }));
    fireEvent.click(within(screen.getByRole("dialog", { name: "Edit Acme Corp" })).getByRole("button", { name: "Remove" }));
    const ask = screen.getByRole("dialog", { name: "Remove Acme Corp?" });
    expect(ask.textContent).toContain(`Copies already written on Acme Corp’s own calendar stay there.${tail}`);
  });

  it("a second press after a failed sign-in signs in the account the first press added", async () => {
    const api = open(withCompany(0));
    const signIn = vi.spyOn(api, "signIn").mockRejectedValueOnce(new Error("Terminal could not be opened."));
    fireEvent.click(await screen.findByRole("button", { name: "+ Add a Claude or Codex account" }));
    const form = screen.getByRole("form", { name: "+ Add a Claude or Codex account" });
    fireEvent.change(within(form).getByPlaceholderText("Claude · Personal"), { target: { value: "Claude · Home" } });
    fireEvent.click(within(form).getByRole("button", { name: "Add and sign in" }));
    await screen.findByText("Terminal could not be opened.");
    await waitFor(() => expect((within(form).getByRole("button", { name: "Add and sign in" }) as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(within(form).getByRole("button", { name: "Add and sign in" }));
    await screen.findByText("A terminal opened to sign in Claude · Home. Come back when it says Done.");
    const added = api.ws.ai_accounts!.filter((a) => a.label === "Claude · Home");
    expect(added).toHaveLength(1);
    expect(signIn.mock.calls).toEqual([[added[0]!.id], [added[0]!.id]]);
  });

  // Another writer changes one field while the edit dialog is open; the save writes only what
  // the user changed, so that change stays.
  it.each([
    {
      dialog: "Edit Acme Corp",
      field: "Your role there",
      typed: "Fractional CTO",
      outside: (api: ReturnType<typeof open>) => api.patch("companies", "acme", { name: "Acme Renamed" }),
      check: (ws: WorkspaceSnapshot) => [ws.companies?.[0]?.name, ws.companies?.[0]?.role, ws.sources?.[0]?.label],
      want: ["Acme Renamed", "Fractional CTO", "Acme Corp"],
    },
    {
      dialog: "Edit Claude · Work",
      field: "Email",
      typed: "work@acme.test",
      outside: (api: ReturnType<typeof open>) => api.patch("ai_accounts", "ai-1", { label: "Claude · Renamed" }),
      check: (ws: WorkspaceSnapshot) => [ws.ai_accounts?.[0]?.label, ws.ai_accounts?.[0]?.email],
      want: ["Claude · Renamed", "work@acme.test"],
    },
  ])(
    "saving $dialog writes only the changed field and keeps another writer's change",
    async ({ dialog, field, typed, outside, check, want }) => {
      const api = open(withCompany(0));
      fireEvent.click(await screen.findByRole("button", { name: dialog }));
      const box = await screen.findByRole("dialog", { name: dialog });
      fireEvent.change(within(box).getByRole("textbox", { name: field }), { target: { value: typed } });
      await act(async () => {
        await outside(api);
        await new Promise((resolve) => setTimeout(resolve, 50));
      });
      fireEvent.click(within(box).getByRole("button", { name: "Save" }));
      await waitFor(() => expect(check(api.ws)).toEqual(want));
    },
  );

  it("Sign in opens the terminal for the account and says so", async () => {
    const api = open(withCompany(0));
    const signIn = vi.spyOn(api, "signIn");
    const row = (await screen.findByText("Claude · Work", { selector: ".setup-row-label" })).closest("li")!;
    expect(within(row).getByText(/^runs Acme calendar, Quenby/)).toBeTruthy();
    fireEvent.click(within(row).getByRole("button", { name: "Sign in" }));
    await screen.findByText("A terminal opened to sign in Claude · Work. Come back here when it says Done.");
    expect(signIn).toHaveBeenCalledWith("ai-1");
    // Connect refuses while the account is signed out
    fireEvent.click(screen.getByRole("button", { name: "Connect" }));
    await screen.findByText("Sign in Claude · Work first — the calendar agent reaches this account through it.");
  });

  it("removing an AI account offers its agents the other accounts of its provider, or none", async () => {
    const ws = withCompany(0);
    ws.ai_accounts = [
      { id: "ai-1", provider: "claude", label: "Claude · Work", status: "pending" },
      { id: "ai-2", provider: "claude", label: "Claude · Home", status: "pending" },
      { id: "ai-3", provider: "codex", label: "Codex · Home", status: "pending" },
    ];
    const api = open(ws);
    fireEvent.click(await screen.findByRole("button", { name: "Edit Claude · Work" }));
    fireEvent.click(within(screen.getByRole("dialog", { name: "Edit Claude · Work" })).getByRole("button", { name: "Remove" }));
    const ask = screen.getByRole("dialog", { name: "Remove Claude · Work?" });
    const choice = within(ask).getByRole("combobox", { name: "Move those agents to" }) as HTMLSelectElement;
    expect([...choice.options].map((o) => o.textContent)).toEqual(["No account (they stop running)", "Claude · Home"]);
    expect(choice.value).toBe("ai-2");
    fireEvent.change(choice, { target: { value: "" } });
    fireEvent.click(within(ask).getByRole("button", { name: "Remove account" }));
    await screen.findByText("Claude · Work removed, and its sign-in folder deleted from this computer.");
    expect(api.ws.agents?.filter((a) => a.accountId === "ai-1")).toEqual([]);
    expect(api.ws.agents?.find((a) => a.id === "cal-acme")?.accountId).toBeNull();
    expect(api.ws.ai_accounts?.map((a) => a.id)).toEqual(["ai-2", "ai-3"]);
  });

  it("a runner slot writes the runner and merges the schedule into the calendar agent's config", async () => {
    const api = open(withCompany(0));
    await screen.findByRole("navigation", { name: "Setup steps" });
    step("Runner");
    // an entry written after the page drew survives, since the click reads the newest workspace
    await act(() => api.patch("agents", "cal-acme", { config: { allowTools: ["Read", "Write"] } }));
    fireEvent.click(await screen.findByRole("switch", { name: "12:00" }));
    await waitFor(() => expect(api.ws.settings?.runner?.schedule?.["12:00"]).toBe(false));
    await waitFor(() => expect(api.ws.agents?.[0]?.config?.schedule?.["12:00"]).toBe(false));
    expect(api.ws.agents?.[0]?.config?.allowTools).toEqual(["Read", "Write"]);
  });

  it("Finish marks the profile onboarded, opens Today and toasts", async () => {
    const api = open(withCompany(0));
    await screen.findByRole("navigation", { name: "Setup steps" });
    expect((screen.getByRole("button", { name: "Back" }) as HTMLButtonElement).disabled).toBe(true);
    step("Runner");
    fireEvent.click(screen.getByRole("button", { name: "Finish" }));
    await screen.findByText("Setup complete. Your day is already arranged.");
    expect(api.ws.settings?.profile?.onboarded).toBe(true);
    expect(document.querySelector(".zdx-content")?.getAttribute("data-view")).toBe("today");
  });
});
