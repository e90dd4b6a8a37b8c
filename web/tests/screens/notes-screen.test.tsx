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

// jsdom's Blob has no text(); the window's and chromium's have.
if (typeof Blob.prototype.text !== "function") {
  Blob.prototype.text = function text(this: Blob) {
    return new Promise<string>((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.onerror = () => reject(reader.error);
      reader.readAsText(this);
    });
  };
}

async function open(label: RegExp, edit?: (ws: ReturnType<typeof sampleWorkspace>) => void) {
  const ws = sampleWorkspace(NOW);
  edit?.(ws);
  const api = memoryApi(ws, { now: () => NOW.toMillis(), random: () => 0 });
  const calls: string[] = [];
  const put = api.put.bind(api);
  const patch = api.patch.bind(api);
  api.put = vi.fn(async (collection, doc) => (calls.push(`put ${collection}`), put(collection, doc)));
  api.patch = vi.fn(async (collection, id, fields) => (calls.push(`patch ${collection}`), patch(collection, id, fields)));
  render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW.toMillis()} />);
  const sidebar = await screen.findByRole("navigation", { name: "Navigation" });
  fireEvent.click(within(sidebar).getByRole("button", { name: label }));
  return { api, calls };
}

describe("the notes screen", () => {
  it("imports a caption file: its spoken lines become the notes and its name the title; saving writes the note, then the request, then toasts", async () => {
    const { api, calls } = await open(/Meeting notes/);
    fireEvent.click(await screen.findByRole("button", { name: "+ Import notes" }));
    const dialog = screen.getByRole("dialog", { name: "Give your notes a next step." });
    const vtt = new File(
      [
        "WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.000\nAna: I will send the deck.\n\n2\n00:00:03.000 --> 00:00:04.000\nBo: <img src=x onerror=alert(1)>\n",
      ],
      "vendor_call-recap.vtt",
      { type: "text/vtt" },
    );
    fireEvent.change(within(dialog).getByLabelText("Transcript or notes file (optional)"), { target: { files: [vtt] } });
    await within(dialog).findByText("vendor_call-recap.vtt — 2 lines read.");
    expect((within(dialog).getByLabelText("Notes") as HTMLTextAreaElement).value).toBe(
      "Ana: I will send the deck.\nBo: <img src=x onerror=alert(1)>",
    );
    expect((within(dialog).getByLabelText("Meeting title") as HTMLInputElement).value).toBe("vendor call recap");
    fireEvent.change(within(dialog).getByLabelText("Company"), { target: { value: "dunsey" } });
    fireEvent.change(within(dialog).getByLabelText("Project (optional)"), { target: { value: "prj-dupric" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Save & analyse →" }));
    await screen.findByText(
      "“vendor call recap” saved. The Notes agent is reading it now; what it finds lands in Commitments for your review.",
    );
    expect(calls.slice(-2)).toEqual(["put notes", "put requests"]);
    const note = api.ws.notes!.find((n) => n.title === "vendor call recap")!;
    expect(note).toMatchObject({
      co: "dunsey",
      projectId: "prj-dupric",
      date: "2026-09-16",
      lines: 2,
      analyzed: false,
      source: "imported",
    });
    expect((api.ws as Record<string, unknown[]>).requests).toContainEqual(
      expect.objectContaining({ service: "Notes", reason: "new notes: vendor call recap" }),
    );
    // note text arrives as text, never as markup
    const item = await waitFor(() => document.querySelector(`[data-note="${note.id}"]`) as HTMLElement);
    fireEvent.click(within(item).getByRole("button", { expanded: false }));
    fireEvent.click(within(item).getByRole("button", { name: "Show the notes (2 lines)" }));
    expect(within(item).getByText("Bo: <img src=x onerror=alert(1)>")).toBeTruthy();
    expect(item.querySelector("img")).toBeNull();
  });

  it("the meeting date reads as the app writes dates and is picked as day, month and year", async () => {
    const { api } = await open(/Meeting notes/);
    fireEvent.click(await screen.findByRole("button", { name: "+ Import notes" }));
    const dialog = screen.getByRole("dialog", { name: "Give your notes a next step." });
    const date = within(dialog).getByRole("group", { name: "Meeting date" });
    const shown = () => [...date.querySelectorAll("select")].map((s) => s.selectedOptions[0]!.textContent).join(" ");
    expect(shown()).toBe("16 September 2026");
    expect(date.querySelector("input")).toBeNull();
    fireEvent.change(within(date).getByLabelText("Meeting date: day"), { target: { value: "31" } });
    fireEvent.change(within(date).getByLabelText("Meeting date: month"), { target: { value: "2" } });
    // 31 February is no day: the field holds the month's last
    expect(shown()).toBe("28 February 2026");
    fireEvent.change(within(dialog).getByLabelText("Meeting title"), { target: { value: "Dated" } });
    fireEvent.change(within(dialog).getByLabelText("Notes"), { target: { value: "Ana: ship it" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Save & analyse →" }));
    await waitFor(() => expect(api.ws.notes!.find((n) => n.title === "Dated")?.date).toBe("2026-02-28"));
  });

  it("a note whose Notes agent has no account says so and leads to the agent", async () => {
    await open(/Meeting notes/, (ws) => {
      ws.agents!.push({
        id: "notes",
        name: "Notes agent",
        service: "Notes",
        base: "notes",
        baseVersion: 2,
        accountId: null,
        status: "idle",
        config: {},
      });
      ws.running = [];
      ws.notes![0]!.analyzed = false;
    });
    const item = await waitFor(() => document.querySelector(".notes-item .notes-blocked")!.closest(".notes-item") as HTMLElement);
    expect(item.querySelector(".notes-badge")!.textContent).toBe("The Notes agent can’t read it");
    expect(within(item).getByText(/has no account yet, so it cannot read this note/)).toBeTruthy();
    fireEvent.click(within(item).getByRole("button", { name: "Choose its account" }));
    await waitFor(() => expect(document.querySelector(".ab[data-agent]")?.getAttribute("data-agent")).toBe("notes"));
  });

  it("a second press after the run request failed asks again for the note the first stored", async () => {
    const { api } = await open(/Meeting notes/);
    const put = api.put as unknown as ReturnType<typeof vi.fn<(collection: string, doc: unknown) => Promise<unknown>>>;
    const inner = put.getMockImplementation()!;
    let failed = false;
    put.mockImplementation(async (collection: string, doc: unknown) => {
      if (collection === "requests" && !failed) {
        failed = true;
        throw new Error("The workspace store is busy.");
      }
      return inner(collection, doc);
    });
    const notes = api.ws.notes!.length;
    fireEvent.click(await screen.findByRole("button", { name: "+ Import notes" }));
    const dialog = screen.getByRole("dialog");
    fireEvent.change(within(dialog).getByLabelText("Meeting title"), { target: { value: "Retry check" } });
    fireEvent.change(within(dialog).getByLabelText("Notes"), { target: { value: "Ana: I will send the deck." } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Save & analyse →" }));
    await screen.findByText("The workspace store is busy.");
    expect(screen.getByRole("dialog")).toBe(dialog);
    fireEvent.click(within(dialog).getByRole("button", { name: "Save & analyse →" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(api.ws.notes!.filter((n) => n.title === "Retry check")).toHaveLength(1);
    expect(api.ws.notes!.length).toBe(notes + 1);
    const requests = ((api.ws as { requests?: { reason?: string }[] }).requests ?? []).map((r) => r.reason);
    expect(requests).toEqual(["new notes: Retry check"]);
  });

  it("refuses to save while a file is read, empty notes, and a file the reader refuses", async () => {
    let finish: (text: string) => void = () => undefined;
    const { api } = await open(/Meeting notes/);
    api.readDocument = vi.fn(() => new Promise<string>((resolve) => (finish = resolve)));
    fireEvent.click(await screen.findByRole("button", { name: "+ Import notes" }));
    const dialog = screen.getByRole("dialog");
    fireEvent.click(within(dialog).getByRole("button", { name: "Save & analyse →" }));
    await screen.findByText("Paste the notes or choose a file first.");
    const docx = new File([new Uint8Array([0x50, 0x4b, 0x03, 0x04])], "plan.docx");
    fireEvent.change(within(dialog).getByLabelText("Transcript or notes file (optional)"), { target: { files: [docx] } });
    await within(dialog).findByText("Reading plan.docx…");
    fireEvent.click(within(dialog).getByRole("button", { name: "Save & analyse →" }));
    await screen.findByText("Still reading plan.docx…");
    await act(async () => finish("Plan\ntext"));
    await within(dialog).findByText("plan.docx — 2 lines read.");
    expect(api.readDocument).toHaveBeenCalledWith("plan.docx", "UEsDBA==");

    const notes = api.ws.notes!.length;
    api.readDocument = vi.fn(async () => Promise.reject(new Error("Error: PDFs can't be read here yet — copy the text and paste it.")));
    fireEvent.change(within(dialog).getByLabelText("Transcript or notes file (optional)"), {
      target: { files: [new File(["%PDF"], "x.pdf")] },
    });
    await within(dialog).findByText("PDFs can't be read here yet — copy the text and paste it.", { selector: ".notes-file-line" });
    expect(api.ws.notes!.length).toBe(notes);
  });

  it("Analyse again marks the note unread and asks the Notes agent; Delete removes it", async () => {
    const { api, calls } = await open(/Meeting notes/);
    const item = await waitFor(() => document.querySelector('[data-note="prj-tvmig-note0"]') as HTMLElement);
    fireEvent.click(within(item).getByRole("button", { expanded: false }));
    fireEvent.click(within(item).getByRole("button", { name: "Analyse again" }));
    await screen.findByText("Queued for the Notes agent. Commitments it already found are not duplicated.");
    expect(calls.slice(-2)).toEqual(["patch notes", "put requests"]);
    expect(api.ws.notes!.find((n) => n.id === "prj-tvmig-note0")?.analyzed).toBe(false);
    fireEvent.click(within(item).getByRole("button", { name: "Delete" }));
    await screen.findByText("“Migration sync” deleted. The commitments it produced stay on your list.");
    expect(api.ws.notes!.some((n) => n.id === "prj-tvmig-note0")).toBe(false);
  });
});

describe("the companies and project screens", () => {
  it("a swatch recolours the company; a new project opens; pasted notes are written for it", async () => {
    const { api } = await open(/Companies/);
    const card = await waitFor(() => document.querySelector('[data-company="dunsey"]') as HTMLElement);
    fireEvent.click(within(card).getByRole("button", { name: "Rose" }));
    await screen.findByText("Dunsey is now rose — the whole interface follows when you switch into it.");
    expect(api.ws.companies!.find((c) => c.id === "dunsey")).toMatchObject({
      color: "#b56a7a",
      tint: "#f7ecef",
      mid: "#eed7dd",
      deep: "#7d4453",
    });
    fireEvent.click(within(card).getByRole("button", { name: "+ Add project" }));
    fireEvent.change(within(card).getByRole("textbox", { name: "Project name" }), { target: { value: " Partner deals " } });
    fireEvent.click(within(card).getByRole("button", { name: "Add" }));
    await screen.findByRole("heading", { name: "Partner deals" });
    expect(api.ws.projects!.find((p) => p.name === "Partner deals")).toMatchObject({
      co: "dunsey",
      kind: "Project",
      people: [],
      decisions: [],
    });
    const project = api.ws.projects!.find((p) => p.name === "Partner deals")!;
    fireEvent.click(screen.getByRole("button", { name: "+ Add meeting notes" }));
    fireEvent.click(screen.getByRole("button", { name: "Add and analyse" }));
    await screen.findByText("Paste the notes first.");
    fireEvent.change(screen.getByLabelText("Notes or transcript"), { target: { value: "Mara: terms by Friday\n" } });
    fireEvent.click(screen.getByRole("button", { name: "Add and analyse" }));
    await screen.findByText("“Notes · Sep 16” added. The Notes agent is reading it now.");
    expect(api.ws.notes!.find((n) => n.projectId === project.id)).toMatchObject({
      co: "dunsey",
      text: "Mara: terms by Friday\n",
      lines: 1,
      source: "pasted",
    });
    await screen.findByText("Sep 16 · 1 line · evidence-linked");
    fireEvent.click(screen.getByRole("tab", { name: "Decisions" }));
    expect(screen.queryByText("Sep 16 · 1 line · evidence-linked")).toBeNull();
    expect(screen.getByRole("tab", { name: "Decisions", selected: true })).toBeTruthy();
  });
});
