// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { emptyWorkspace } from "../../src/bridge/empty-workspace";
import { memoryApi } from "../../src/bridge/memory-api";
import type { RequestDoc, WorkspaceSnapshot } from "../../src/model/core/records";
import { TEST_BASES } from "../fixtures/bases";
import { COMPANIES } from "../fixtures/workspace";

// Wednesday 3 March 2027, 10:00 UTC.
const NOW = Date.UTC(2027, 2, 3, 10, 0, 0);

afterEach(cleanup);

function open(view: string, edit: (ws: WorkspaceSnapshot) => void = () => undefined, extra: Record<string, unknown> = {}) {
  const ws = emptyWorkspace();
  ws.companies = [{ ...COMPANIES.acme }];
  ws.settings = { ...ws.settings, profile: { name: "Ada", timeZone: "UTC", onboarded: true }, ui_nav: { at: NOW + 1, view, ...extra } };
  edit(ws);
  const api = memoryApi(ws, { now: () => NOW });
  render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW} />);
  return api;
}

const view = () => document.querySelector(".zdx-content")?.getAttribute("data-view");
const requests = (api: ReturnType<typeof memoryApi>) =>
  ((api.ws as { requests?: RequestDoc[] }).requests ?? []).map((r) => [r.service, r.reason]);

describe("the Companies screen", () => {
  it("+ Add project writes the project of the card's company and opens its overview", async () => {
    const api = open("companies");
    fireEvent.click(await screen.findByRole("button", { name: "+ Add project" }));
    const card = document.querySelector(`[data-company="${COMPANIES.acme.id}"]`) as HTMLElement;
    fireEvent.change(within(card).getByRole("textbox", { name: "Project name" }), { target: { value: " Platform " } });
    fireEvent.click(within(card).getByRole("button", { name: "Add" }));
    await waitFor(() => expect(api.ws.projects).toHaveLength(1));
    expect(api.ws.projects![0]).toMatchObject({
      co: COMPANIES.acme.id,
      name: "Platform",
      kind: "Project",
      people: [],
      decisions: [],
      sort: NOW,
    });
    await screen.findByRole("heading", { name: "Platform" });
    expect(view()).toBe("project");
  });

  it("without companies leads to Setup on its first step", async () => {
    open("companies", (ws) => (ws.companies = []));
    await screen.findByText("No companies yet.");
    expect(screen.getByText("Add each company with the account its calendar lives in. Its calendar agent does the rest.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Open Setup" }));
    await waitFor(() => expect(view()).toBe("setup"));
  });
});

describe("the Project screen", () => {
  it("+ Add meeting notes needs text, then writes the note as typed and asks the Notes agent", async () => {
    const api = open(
      "project",
      (ws) => {
        ws.projects = [{ id: "prj-1", co: COMPANIES.acme.id, name: "Platform" }];
        ws.ai_accounts = [{ id: "ai-1", provider: "claude", label: "Claude · Work", status: "connected" }];
        ws.agents = [{ id: "notes", name: "Notes agent", service: "Notes", base: "notes", accountId: "ai-1", status: "idle" }];
      },
      { projectId: "prj-1" },
    );
    fireEvent.click(await screen.findByRole("button", { name: "+ Add meeting notes" }));
    fireEvent.click(screen.getByRole("button", { name: "Add and analyse" }));
    await screen.findByText("Paste the notes first.");
    fireEvent.change(screen.getByPlaceholderText("Paste the notes. Every candidate the agent finds cites its line."), {
      target: { value: "a\nb\n" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Add and analyse" }));
    await screen.findByText("“Notes · Mar 3” added. The Notes agent is reading it now.");
    // a final line break ends the last line; it starts no other
    expect(api.ws.notes?.map((n) => [n.projectId, n.co, n.title, n.date, n.text, n.lines, n.source])).toEqual([
      ["prj-1", COMPANIES.acme.id, "Notes · Mar 3", "2027-03-03", "a\nb\n", 2, "pasted"],
    ]);
    expect(requests(api)).toEqual([["Notes", "new notes: Notes · Mar 3"]]);
  });

  it("a note added while the Notes agent cannot run says so instead of claiming it is read", async () => {
    open("project", (ws) => (ws.projects = [{ id: "prj-1", co: COMPANIES.acme.id, name: "Platform" }]), { projectId: "prj-1" });
    fireEvent.click(await screen.findByRole("button", { name: "+ Add meeting notes" }));
    fireEvent.change(screen.getByPlaceholderText("Paste the notes. Every candidate the agent finds cites its line."), {
      target: { value: "a" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Add and analyse" }));
    // the start-up adds a Notes agent, but no account exists for it to run as
    await screen.findByText(/^“Notes · Mar 3” saved\. The Notes agent has no account yet, so it cannot read this note\./);
  });
});
