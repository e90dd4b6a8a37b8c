// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { memoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import { TEST_BASES } from "../fixtures/bases";

const NOW = DateTime.fromISO("2026-09-16T11:00", { zone: "Europe/Berlin" });

afterEach(cleanup);

async function openPlan(tab: string) {
  const ws = sampleWorkspace(NOW);
  const first = ws.roadmaps![0]!;
  first.tasks![0]!.title = "<img src=x onerror=alert(1)>";
  const api = memoryApi(ws, { now: () => NOW.toMillis() });
  render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW.toMillis()} />);
  const sidebar = await screen.findByRole("navigation", { name: "Navigation" });
  fireEvent.click(within(sidebar).getByRole("button", { name: /^Plan/ }));
  await screen.findByRole("heading", { name: "Platform migration" });
  fireEvent.click(document.querySelector(`[data-tab="${tab}"]`)!);
  return api;
}

const task = (api: ReturnType<typeof memoryApi>, id: string) =>
  api.ws.roadmaps!.find((r) => r.id === "rm-tvplat")!.tasks!.find((t) => t.id === id)!;

describe("the Plan screen", () => {
  it("moves a dropped card into the sprint and dimension of the cell, and shows task titles as text", async () => {
    const api = await openPlan("roadmap");
    expect(document.querySelector('[data-task="T-01"]')!.textContent).toContain("<img src=x onerror=alert(1)>");
    expect(document.querySelector('[data-task="T-01"] img')).toBeNull();
    const cell = document.querySelector('.pl-cell[data-drop-sprint="S4"][data-drop-dim="D1"]')!;
    const dataTransfer = { getData: (type: string) => (type === "text/plain" ? "T-09" : ""), dropEffect: "" };
    fireEvent.dragOver(cell, { dataTransfer });
    fireEvent.drop(cell, { dataTransfer });
    await screen.findByText("T-09 moved to Sprint 4 under D1.");
    expect(task(api, "T-09")).toMatchObject({ sprint: "S4", dim: "D1", status: "planned" });
  });

  it("keeps each program's name and company apart in the list", async () => {
    await openPlan("overview");
    const programs = within(screen.getByRole("list", { name: "Programs" }));
    const pick = programs.getByRole("button", { name: "Platform migration · Tolvane" });
    expect(pick.querySelector(".pl-pick-name")?.textContent).toBe("Platform migration");
    expect(pick.querySelector(".pl-pick-co")?.textContent).toBe("Tolvane");
  });

  it("opens the task detail from a card and closes it with Escape", async () => {
    await openPlan("roadmap");
    fireEvent.click(within(document.querySelector('[data-task="T-03"]') as HTMLElement).getByRole("button"));
    const panel = await screen.findByRole("complementary", { name: "T-03 · Consumer switch" });
    expect(within(panel).getByText("Sprint 2")).toBeTruthy();
    act(() => void fireEvent.keyDown(window, { key: "Escape" }));
    await waitFor(() => expect(screen.queryByRole("complementary")).toBeNull());
  });

  it("plans with the arrows alone and logs a risk through its dialog", async () => {
    const api = await openPlan("planning");
    fireEvent.click(screen.getByRole("button", { name: "Move T-09 earlier" }));
    await waitFor(() => expect(task(api, "T-09").sprint).toBe("S3"));
    fireEvent.click(document.querySelector('[data-tab="risks"]')!);
    fireEvent.click(await screen.findByRole("button", { name: "+ Log a risk" }));
    const dialog = await screen.findByRole("dialog", { name: "+ Log a risk" });
    fireEvent.click(within(dialog).getByRole("button", { name: "Log the risk" }));
    await screen.findByText("Say what the risk is.");
    fireEvent.change(within(dialog).getByLabelText("What could go wrong?"), { target: { value: "Vendor slips" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Log the risk" }));
    await screen.findByText("Risk logged. It goes into the next stakeholder update.");
    expect(api.ws.risks!.find((r) => r.title === "Vendor slips")).toMatchObject({
      roadmapId: "rm-tvplat",
      impact: "high",
      likelihood: "medium",
      status: "open",
      source: "you",
    });
    await waitFor(() => expect(document.querySelector('[data-tab="risks"] .pl-mark')!.textContent).toBe("2"));
  });

  it("holds sprint settings typed beyond their limits to them instead of refusing the form", async () => {
    const api = await openPlan("create");
    fireEvent.click(await screen.findByRole("button", { name: "Sprint settings" }));
    const dialog = await screen.findByRole("dialog", { name: "Sprint settings" });
    const cases: [string, string][] = [
      ["Weeks per sprint", "9"],
      ["Number of sprints", "30"],
      ["Points per sprint", "-5"],
    ];
    for (const [label, value] of cases) fireEvent.change(within(dialog).getByLabelText(label), { target: { value } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Save the cadence" }));
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Sprint settings" })).toBeNull());
    expect(api.ws.roadmaps!.find((r) => r.id === "rm-tvplat")).toMatchObject({ weeks: 6, count: 24, capacity: 1 });
  });

  // Another writer changes one field while the dialog is open; the save writes only what the
  // user changed, so that change stays.
  const program = (api: ReturnType<typeof memoryApi>) => api.ws.roadmaps!.find((r) => r.id === "rm-tvplat")!;
  const rewrite = (api: ReturnType<typeof memoryApi>, change: (p: ReturnType<typeof program>) => void) => {
    const copy = JSON.parse(JSON.stringify(program(api)));
    change(copy);
    return api.put("roadmaps", copy);
  };
  it.each([
    {
      what: "a dimension",
      tab: "create",
      open: () => fireEvent.click(within(document.querySelector('[data-dim="D1"]') as HTMLElement).getByRole("button", { name: "Edit" })),
      dialog: "Edit D1",
      field: "Name",
      typed: "Queue first",
      outside: (api: ReturnType<typeof memoryApi>) => rewrite(api, (p) => void (p.dimensions![0]!.goal = "Goal written elsewhere")),
      check: (api: ReturnType<typeof memoryApi>) => [program(api).dimensions![0]!.name, program(api).dimensions![0]!.goal],
      want: ["Queue first", "Goal written elsewhere"],
      save: "Save the dimension",
    },
    {
      what: "the sprint settings",
      tab: "create",
      open: () => fireEvent.click(screen.getByRole("button", { name: "Sprint settings" })),
      dialog: "Sprint settings",
      field: "Weeks per sprint",
      typed: "3",
      outside: (api: ReturnType<typeof memoryApi>) => rewrite(api, (p) => void (p.capacity = 30)),
      check: (api: ReturnType<typeof memoryApi>) => [program(api).weeks, program(api).capacity],
      want: [3, 30],
      save: "Save the cadence",
    },
    {
      what: "a person",
      tab: "team",
      open: () => fireEvent.click(within(document.querySelector("[data-person]") as HTMLElement).getByRole("button", { name: "Edit" })),
      dialog: /^Edit /,
      field: "points per sprint",
      typed: "5",
      outside: (api: ReturnType<typeof memoryApi>) => {
        const id = document.querySelector("[data-person]")!.getAttribute("data-person")!;
        return api.patch("people", id, { role: "Role written elsewhere" });
      },
      check: (api: ReturnType<typeof memoryApi>) => {
        const id = document.querySelector("[data-person]")!.getAttribute("data-person")!;
        const person = api.ws.people!.find((x) => x.id === id)!;
        return [person.capacity, person.role];
      },
      want: [5, "Role written elsewhere"],
      save: "Save",
    },
  ])(
    "saving $what writes only the changed field and keeps another writer's change",
    async ({ tab, open, dialog, field, typed, outside, check, want, save }) => {
      const api = await openPlan(tab);
      await waitFor(() => open());
      const box = await screen.findByRole("dialog", { name: dialog });
      fireEvent.change(within(box).getByLabelText(field), { target: { value: typed } });
      await act(async () => {
        await outside(api);
        await new Promise((resolve) => setTimeout(resolve, 50));
      });
      fireEvent.click(within(box).getByRole("button", { name: save }));
      await waitFor(() => expect(check(api)).toEqual(want));
    },
  );

  it("asks a new dimension's name first and refuses a blank one", async () => {
    const api = await openPlan("create");
    const before = program(api).dimensions!.length;
    fireEvent.click(await screen.findByRole("button", { name: "+ Add dimension" }));
    const box = await screen.findByRole("dialog", { name: "Add a dimension" });
    fireEvent.click(within(box).getByRole("button", { name: "Add the dimension" }));
    await screen.findByText("A dimension needs a name.");
    expect(program(api).dimensions).toHaveLength(before);
    fireEvent.change(within(box).getByLabelText("Name"), { target: { value: "Data platform" } });
    fireEvent.click(within(box).getByRole("button", { name: "Add the dimension" }));
    await waitFor(() =>
      expect(
        program(api)
          .dimensions!.map((d) => d.name)
          .at(-1),
      ).toBe("Data platform"),
    );
    expect(program(api).dimensions).toHaveLength(before + 1);
    expect(screen.queryByRole("dialog", { name: "Add a dimension" })).toBeNull();
  });

  it("answers the global keys although it has no chief-of-staff bar", async () => {
    await openPlan("overview");
    expect(screen.queryByRole("complementary", { name: "Quenby" })).toBeNull();
    act(() => void fireEvent.keyDown(window, { key: "j", ctrlKey: true }));
    const panel = await screen.findByRole("complementary", { name: "Quenby" });
    expect(within(panel).getByRole("textbox")).toBeTruthy();
    act(() => void fireEvent.keyDown(window, { key: "j", ctrlKey: true }));
    await waitFor(() => expect(screen.queryByRole("complementary", { name: "Quenby" })).toBeNull());
    act(() => void fireEvent.keyDown(window, { key: "k", ctrlKey: true }));
    await screen.findByRole("dialog", { name: "Command palette" });
  });

  it("lands only the newest file read in the context dialog, and never over an edit", async () => {
    const api = await openPlan("context");
    const reads: ((text: string) => void)[] = [];
    api.readDocument = vi.fn(() => new Promise<string>((resolve) => reads.push(resolve)));
    fireEvent.click(await screen.findByRole("button", { name: "+ Add context" }));
    const dialog = await screen.findByRole("dialog", { name: "What should the plan be built from?" });
    const text = () => (within(dialog).getByLabelText("Text") as HTMLTextAreaElement).value;
    const choose = (name: string) =>
      fireEvent.change(within(dialog).getByLabelText("Choose a file"), {
        target: { files: [new File([new Uint8Array([0x50, 0x4b])], name)] },
      });

    // a read that finishes after the user typed leaves the typing alone
    choose("first.docx");
    await within(dialog).findByText("Reading first.docx…");
    await waitFor(() => expect(reads.length).toBe(1));
    fireEvent.change(within(dialog).getByLabelText("Text"), { target: { value: "typed by hand" } });
    await act(async () => reads[0]!("from the first file"));
    expect(text()).toBe("typed by hand");
    expect(within(dialog).getByText("Excel, Word, Markdown, CSV or text.")).toBeTruthy();

    // the first of two files finishing last does not replace the second
    choose("second.docx");
    await waitFor(() => expect(reads.length).toBe(2));
    choose("third.docx");
    await waitFor(() => expect(reads.length).toBe(3));
    await act(async () => reads[2]!("from the third file"));
    await within(dialog).findByText("third.docx — 1 line read. Edit them below before adding.");
    await act(async () => reads[1]!("from the second file"));
    expect(text()).toBe("from the third file");
    expect(within(dialog).getByText("third.docx — 1 line read. Edit them below before adding.")).toBeTruthy();
  });
});
