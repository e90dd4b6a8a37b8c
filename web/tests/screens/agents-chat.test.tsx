// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it, vi } from "vitest";
import { BASE_AGENTS } from "../../src/agents/bases";
import { AppRoot } from "../../src/app/AppRoot";
import { memoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import { systemZone } from "../../src/model/core/defaults";
import { slotLabelIn } from "../../src/model/agents/slot-label";

const NOW = DateTime.fromISO("2026-09-16T11:00", { zone: "Europe/Berlin" });
const HOSTILE = `<img src=x onerror="window.__hit=1">`;

afterEach(cleanup);

async function open(view: "agents" | "chat", edit?: (ws: ReturnType<typeof sampleWorkspace>) => void) {
  const ws = sampleWorkspace(NOW);
  edit?.(ws);
  const api = memoryApi(ws, { now: () => NOW.toMillis() });
  const runAgent = vi.spyOn(api, "runAgent");
  const stopAgent = vi.spyOn(api, "stopAgent");
  render(<AppRoot api={api} bases={BASE_AGENTS} now={() => NOW.toMillis()} />);
  const sidebar = await screen.findByRole("navigation", { name: "Navigation" });
  if (view === "agents") {
    fireEvent.click(within(sidebar).getByRole("button", { name: /Agents/ }));
    await screen.findByText("Calendar service");
  } else {
    fireEvent.click(await screen.findByRole("button", { name: "Open Quenby (Ctrl+J)" }));
    await screen.findByRole("button", { name: "Close Quenby" });
  }
  return { api, runAgent, stopAgent };
}

const input = () => screen.getByRole("textbox", { name: "Ask Quenby… (Ctrl+J to toggle)" }) as HTMLInputElement;
const type = (text: string) => fireEvent.change(input(), { target: { value: text } });
const enter = () => fireEvent.keyDown(input(), { key: "Enter" });
const agentDoc = (api: ReturnType<typeof memoryApi>, id: string) => api.ws.agents?.find((a) => a.id === id);

describe("the chat panel", () => {
  it("an @ line shows who it reaches, stores the line and starts that agent with it as the brief", async () => {
    const { api, runAgent } = await open("chat");
    type("@plan fit Friday");
    expect(await screen.findByText("→ Plan agent")).toBeTruthy();
    expect(screen.getByText("Starts a new run with this as its brief. It reads the plan, not the chat above.")).toBeTruthy();
    enter();
    await waitFor(() => expect(runAgent).toHaveBeenCalledWith("plan", "fit Friday"));
    expect(api.ws.messages?.at(-1)).toMatchObject({ id: expect.stringMatching(/^m\d+u$/), from: "user", text: "@plan fit Friday" });
    expect(input().value).toBe("");
  });

  it("an ambiguous handle toasts and keeps the input; a plain line goes to the chief of staff", async () => {
    const { api, runAgent } = await open("chat");
    type("@calendar check");
    enter();
    await waitFor(() =>
      expect(document.querySelector(".zdx-toast")?.textContent).toMatch(/^“@calendar” could be .*Add the company, like @calendar-/),
    );
    expect(input().value).toBe("@calendar check");
    expect(runAgent).not.toHaveBeenCalled();
    const send = vi.spyOn(api, "sendToQuenby");
    type("@quenby what is next?");
    enter();
    await waitFor(() => expect(send).toHaveBeenCalledWith("what is next?"));
  });

  it.each([
    { line: "what is next?", fail: "sendToQuenby" as const },
    { line: "@plan fit Friday", fail: "put" as const },
  ])("a line whose send fails stays in the input: $line", async ({ line, fail }) => {
    const { api, runAgent } = await open("chat");
    vi.spyOn(api, fail).mockRejectedValue(new Error("the workspace could not be written"));
    type(line);
    enter();
    await screen.findByText("the workspace could not be written");
    await waitFor(() => expect(input().value).toBe(line));
    expect(runAgent).not.toHaveBeenCalled();
  });

  it("shows replies, run steps and errors as text; Stop stops the running agent", async () => {
    const { stopAgent } = await open("chat", (ws) => {
      ws.messages!.push({ id: "m-x", from: "quenby", text: `**Heads up** ${HOSTILE}`, at: NOW.toUTC().toISO()! });
      ws.runs = [
        {
          id: "run-1",
          agentId: "plan",
          status: "running",
          startedAt: NOW.minus({ seconds: 30 }).toUTC().toISO()!,
          log: [
            { kind: "tool", text: HOSTILE },
            { kind: "tool", text: "save_brief" },
          ],
        },
      ];
    });
    expect(document.querySelector("img")).toBeNull();
    expect(screen.getByText("Heads up").tagName).toBe("STRONG");
    const card = document.querySelector('[data-run="run-1"]') as HTMLElement;
    expect(within(card).getByText("Working")).toBeTruthy();
    expect(within(card).getByRole("button", { name: "▸ 2 steps" })).toBeTruthy();
    expect(within(card).getByText(HOSTILE)).toBeTruthy();
    fireEvent.click(within(card).getByRole("button", { name: "Stop" }));
    await waitFor(() => expect(stopAgent).toHaveBeenCalledWith("plan"));
  });
});

describe("the agents screens", () => {
  it("Run now starts the agent; a new blank agent opens its builder", async () => {
    const { api, runAgent } = await open("agents");
    const card = document.querySelector('.ag-group [data-agent="plan"]') as HTMLElement;
    fireEvent.click(within(card).getByRole("button", { name: "Run now" }));
    await waitFor(() => expect(runAgent).toHaveBeenCalledWith("plan", "you pressed Run now"));
    fireEvent.click(screen.getByRole("button", { name: "Create agent" }));
    await screen.findByText("Started from a blank base. Pick skills, servers and the account it runs as.");
    const made = api.ws.agents!.find((a) => a.id.startsWith("custom-") && a.id !== "custom-k3v9qa");
    expect(made).toMatchObject({
      name: "New agent",
      base: "blank",
      baseVersion: 3,
      status: "idle",
      accountId: agentDoc(api, "quenby")?.accountId,
    });
    // a brand-new agent is at its base's version: the builder says so and offers no upgrade
    const builder = await waitFor(() => document.querySelector(`.ab[data-agent="${made!.id}"]`) as HTMLElement);
    expect(builder.querySelector(".ag-base")?.textContent).toBe("Custom v3");
    expect(screen.queryByRole("button", { name: /^Upgrade to/ })).toBeNull();
  });

  it("the builder says signed in only with a signed-in account, and a missing account in the warning colour", async () => {
    await open("agents");
    fireEvent.click(
      within(document.querySelector('.ag-group [data-agent="commit"]') as HTMLElement).getByRole("button", { name: "Open builder" }),
    );
    const builder = await waitFor(() => document.querySelector('.ab[data-agent="commit"]') as HTMLElement);
    const note = () => builder.querySelector('[data-section="account"] .ab-note')?.textContent;
    expect(note()).toMatch(/^Signed in on /);
    fireEvent.change(within(builder).getByRole("combobox", { name: "Runs as" }), { target: { value: "" } });
    await screen.findByText("Account changed. The next run uses it.");
    await waitFor(() => expect(note()).toBe("Pick the account it runs as first."));
    const status = builder.querySelector(".ab-head .ag-status") as HTMLElement;
    expect(status.textContent).toBe("Needs an account");
    expect(status.classList.contains("is-warn")).toBe(true);
  });

  it("Save lays only the user's own flips over a skill, slot and instructions another writer changed meanwhile", async () => {
    const { api } = await open("agents");
    fireEvent.click(
      within(document.querySelector('.ag-group [data-agent="commit"]') as HTMLElement).getByRole("button", { name: "Open builder" }),
    );
    const builder = await waitFor(() => document.querySelector('.ab[data-agent="commit"]') as HTMLElement);
    fireEvent.click(within(builder).getByRole("checkbox", { name: "Draft a reply" }));
    fireEvent.click(within(builder).getByRole("checkbox", { name: "12:00" }));
    // Another writer turns a skill and a slot off and rewrites the instructions while the draft is open.
    const stored = agentDoc(api, "commit")!.config!;
    await api.patch("agents", "commit", {
      config: { ...stored, skills: { "Watch due dates": false }, schedule: { "18:00": false }, improvements: "Written elsewhere." },
    });
    await new Promise((resolve) => setTimeout(resolve, 100));
    fireEvent.click(within(builder).getByRole("button", { name: "Save changes" }));
    await screen.findByText(/^Saved\. /);
    const config = agentDoc(api, "commit")?.config;
    expect(config?.skills).toMatchObject({ "Watch due dates": false, "Draft a reply": true });
    expect(config?.schedule).toMatchObject({ "12:00": true, "18:00": false });
    expect(config?.improvements).toBe("Written elsewhere.");
  });

  it("Save writes the whole skills map and the schedule over the newest config; the default model drops it", async () => {
    const { api } = await open("agents");
    fireEvent.click(
      within(document.querySelector('.ag-group [data-agent="commit"]') as HTMLElement).getByRole("button", { name: "Open builder" }),
    );
    const builder = await waitFor(() => document.querySelector('.ab[data-agent="commit"]') as HTMLElement);
    expect(within(builder.querySelector('[data-server="Zarn MCP"]') as HTMLElement).queryByRole("button", { name: "Remove" })).toBeNull();
    expect(builder.querySelector(".ab-head .ag-edits")?.textContent).toBe("1 edit on top of the base");
    fireEvent.click(within(builder).getByRole("checkbox", { name: "Draft a reply" }));
    fireEvent.click(within(builder).getByRole("checkbox", { name: "12:00" }));
    // The draft counts before it is saved.
    expect(builder.querySelector(".ab-head .ag-edits")?.textContent).toBe("3 edits on top of the base");
    // An approved allow-tool proposal lands while the draft is open.
    await api.patch("agents", "commit", { config: { ...agentDoc(api, "commit")!.config, allowTools: ["mcp__x__y"] } });
    await new Promise((resolve) => setTimeout(resolve, 100));
    fireEvent.click(within(builder).getByRole("button", { name: "Save changes" }));
    // The sample's 18:00 is the machine's slot (this process's zone), shown in the profile's.
    await screen.findByText(`Saved. The ${slotLabelIn("18:00", NOW.toMillis(), systemZone(), "Europe/Berlin")} run picks up your changes.`);
    expect(agentDoc(api, "commit")?.config).toEqual({
      improvements: "Treat anything said in a hiring panel as confidential.",
      allowTools: ["mcp__x__y"],
      skills: { "Watch due dates": true, "Chase follow-ups": true, "Group related items": true, "Draft a reply": true },
      schedule: { "06:00": true, "12:00": true, "18:00": true, "On change": false },
    });
    fireEvent.change(within(builder).getByRole("combobox", { name: "Model" }), { target: { value: "haiku" } });
    await screen.findByText("Runs on haiku from the next run.");
    expect(agentDoc(api, "commit")?.config?.model).toBe("haiku");
    fireEvent.change(within(builder).getByRole("combobox", { name: "Model" }), { target: { value: "" } });
    await screen.findByText("Back to the default model.");
    expect(agentDoc(api, "commit")?.config).not.toHaveProperty("model");
  });
});
