import { describe, expect, it, vi } from "vitest";
import {
  NOTE_FILE_BYTES_LIMIT,
  buildImportedNote,
  buildPastedNote,
  countLines,
  filterNotes,
  noteBadge,
  notesAgentState,
  readFileText,
  sortNotes,
  stripCaptionTimings,
  titleFromFileName,
  type NoteAttempt,
  type ReadableFile,
} from "../../src/model/notes/notes";
import { modelFrame } from "../../src/model/core/frame";
import { spyActions } from "../fixtures/model";
import { buildNotesScreen, type NoteItem, type NotesMemo } from "../../src/model/notes/notes-screen";
import { buildProjectScreen } from "../../src/model/companies/project";
import type { NoteDoc, WorkspaceState } from "../../src/model/core/records";

function fakeFile(name: string, content: string | Uint8Array, size?: number): ReadableFile & { reads: number } {
  const bytes = typeof content === "string" ? new TextEncoder().encode(content) : content;
  const file = {
    name,
    size: size ?? bytes.length,
    reads: 0,
    async text() {
      file.reads += 1;
      return new TextDecoder().decode(bytes);
    },
    async arrayBuffer() {
      file.reads += 1;
      return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
    },
  };
  return file;
}

describe("line counts and titles", () => {
  it.each([
    ["", 0],
    ["one", 1],
    ["one\n", 1],
    ["one\ntwo", 2],
    ["one\r\ntwo\r\n", 2],
    ["one\rtwo", 2],
    ["\n", 1],
    ["a\n\nb\n\n", 4],
  ])("%j has %i lines", (text, n) => {
    expect(countLines(text)).toBe(n);
  });

  it.each([
    ["q4_goals-draft.docx", "q4 goals draft"],
    ["Weekly sync.vtt", "Weekly sync"],
    ["archive.tar.xlsx", "archive.tar"],
    ["__notes--", "notes"],
    ["README", "README"],
  ])("%s gives the title %j", (name, title) => {
    expect(titleFromFileName(name)).toBe(title);
  });
});

describe("caption files", () => {
  it("drop cue numbers, timings and headers from SRT and VTT, keeping the spoken lines in order", () => {
    const srt = "1\r\n00:00:01,000 --> 00:00:03,000\r\nHello there.\r\n\r\n2\r\n00:00:04,000 --> 00:00:06,000\r\nWe ship on Friday.\r\n";
    expect(stripCaptionTimings("call.SRT", srt)).toBe("Hello there.\nWe ship on Friday.");
    const vtt =
      "WEBVTT\n\nNOTE written by hand\n\nSTYLE\n\n00:01.000 --> 00:02.000\nAna: I will send the deck.\n\n2\n00:03.000 --> 00:04.000\n<v Bo>Noted 42 times</v>\n";
    expect(stripCaptionTimings("call.vtt", vtt)).toBe("Ana: I will send the deck.\n<v Bo>Noted 42 times</v>");
  });

  it("leave other files as they are", () => {
    expect(stripCaptionTimings("notes.txt", "1\n00:00 --> 00:01\n")).toBe("1\n00:00 --> 00:01\n");
  });
});

describe("readFileText", () => {
  it("reads exactly 40 MiB and refuses one byte more before reading anything", async () => {
    const reader = vi.fn(async () => "text from the reader");
    const atLimit = fakeFile("big.docx", new Uint8Array([1, 2, 3]), NOTE_FILE_BYTES_LIMIT);
    await expect(readFileText(atLimit, reader)).resolves.toBe("text from the reader");
    const over = fakeFile("big.docx", new Uint8Array([1, 2, 3]), NOTE_FILE_BYTES_LIMIT + 1);
    await expect(readFileText(over, reader)).rejects.toThrow(/^That file is too big to read here\.$/);
    expect(over.reads).toBe(0);
    expect(reader).toHaveBeenCalledTimes(1);
  });

  it("reads text kinds itself without their byte order mark and refuses blank ones", async () => {
    const reader = vi.fn(async () => "never");
    await expect(readFileText(fakeFile("Notes.MD", "\uFEFFAgenda\nDone"), reader)).resolves.toBe("Agenda\nDone");
    await expect(readFileText(fakeFile("empty.txt", " \n\t"), reader)).rejects.toThrow(/^That file had no text in it\.$/);
    expect(reader).not.toHaveBeenCalled();
  });

  it("sends other files to the native reader as standard base64", async () => {
    const reader = vi.fn(async (_name: string, _data: string) => "sheet text");
    const bytes = new Uint8Array([0x50, 0x4b, 0x03, 0x04, 0xfb, 0xff]);
    await readFileText(fakeFile("book.xlsx", bytes), reader);
    expect(reader).toHaveBeenCalledWith("book.xlsx", "UEsDBPv/");
  });

  it.each([
    [
      new Error("Error: That is the old Word format. Save it as .docx, or paste the text."),
      "That is the old Word format. Save it as .docx, or paste the text.",
    ],
    ["Error:   boom", "boom"],
    ["Error: ", "That file could not be read."],
    [new Error(""), "That file could not be read."],
  ])("shows the reader's failure %j as %j", async (failure, shown) => {
    await expect(readFileText(fakeFile("old.doc", "x"), async () => Promise.reject(failure))).rejects.toThrow(shown);
  });
});

describe("new notes", () => {
  const input = { title: "  ", text: "  first\nsecond\n\n", date: "2026-09-05", co: "tolvane", projectId: null };
  it("the import keeps the trimmed text and the paste the text as typed", () => {
    const imported = buildImportedNote(input, "UTC", 1000, () => 0.5);
    expect(imported).toEqual({
      id: "note-iiiiiii",
      projectId: null,
      co: "tolvane",
      title: "Notes · Sep 5",
      date: "2026-09-05",
      text: "first\nsecond",
      lines: 2,
      analyzed: false,
      source: "imported",
      sort: 1000,
    });
    const pasted = buildPastedNote({ ...input, title: " Kickoff " }, "UTC", 1000, () => 0);
    expect(pasted).toMatchObject({ title: "Kickoff", text: "  first\nsecond\n\n", lines: 3, source: "pasted" });
  });
});

describe("the list", () => {
  const notes: NoteDoc[] = [
    { id: "a", date: "2026-09-01", sort: 5, co: "x" },
    { id: "b", date: "2026-09-03", sort: 1, co: null },
    { id: "c", date: "2026-09-03", sort: 2, co: "x" },
    { id: "d", sort: 9 },
  ];
  it("sorts by meeting date, newest first, then the later-made first", () => {
    expect(sortNotes(notes).map((n) => n.id)).toEqual(["c", "b", "a", "d"]);
  });
  it("filters by company and by no company", () => {
    expect(filterNotes(notes, "x").map((n) => n.id)).toEqual(["a", "c"]);
    expect(filterNotes(notes, "personal").map((n) => n.id)).toEqual(["b", "d"]);
    expect(filterNotes(notes, "all")).toHaveLength(4);
  });
  it("badges an analysed note with its findings, else with the agent's state", () => {
    const idle = { running: false, blocked: null };
    const busy = { running: true, blocked: null };
    const blocked = { running: false, blocked: { why: "No account.", fix: "Choose its account", go: { view: "agent" } } };
    expect(noteBadge({ id: "n", analyzed: true, decisions: ["d"] }, [{ id: "c" }], idle).text).toBe("1 commitment · 1 decision");
    expect(noteBadge({ id: "n", analyzed: true }, [{ id: "c" }, { id: "e" }], blocked).text).toBe("2 commitments");
    expect(noteBadge({ id: "n", analyzed: false }, [], busy)).toEqual({ text: "Reading now", reading: true, blocked: null });
    expect(noteBadge({ id: "n" }, [], idle).text).toBe("Waiting for the Notes agent");
    expect(noteBadge({ id: "n" }, [], blocked)).toEqual({
      text: "The Notes agent can’t read it",
      reading: false,
      blocked: blocked.blocked,
    });
  });

  const signedIn = { id: "ai-1", label: "Claude · Work", status: "connected" };
  const notesAgent = { id: "notes", service: "Notes", status: "idle", accountId: "ai-1" };
  it.each([
    ["no Notes agent", {}, "There is no Notes agent", { view: "agents" }],
    [
      "a paused agent",
      { agents: [{ ...notesAgent, status: "paused" }], ai_accounts: [signedIn] },
      "is paused",
      { view: "agent", agentId: "notes" },
    ],
    [
      "an agent without an account",
      { agents: [{ ...notesAgent, accountId: null }], ai_accounts: [signedIn] },
      "has no account yet",
      { view: "agent", agentId: "notes" },
    ],
    ["a removed account", { agents: [notesAgent], ai_accounts: [] }, "was removed", { view: "agent", agentId: "notes" }],
    [
      "an account not signed in",
      { agents: [notesAgent], ai_accounts: [{ ...signedIn, status: "pending" }] },
      "Claude · Work is not signed in",
      { view: "setup", setupStep: 0 },
    ],
    [
      "a last run that failed",
      {
        agents: [notesAgent],
        ai_accounts: [signedIn],
        runs: [
          { id: "r1", agentId: "notes", status: "ok", startedAt: "2026-09-16T08:00:00Z" },
          { id: "r2", agentId: "notes", status: "error", startedAt: "2026-09-16T09:00:00Z", summary: "the CLI exited with 1." },
        ],
      },
      "last run failed: the CLI exited with 1. Fix",
      { view: "agent", agentId: "notes" },
    ],
    [
      "a failure recorded on the agent before any run",
      { agents: [{ ...notesAgent, lastError: "Notes agent has no model" }], ai_accounts: [signedIn] },
      "failed: Notes agent has no model.",
      { view: "agent", agentId: "notes" },
    ],
  ])("a note waiting on %s says why and where to fix it", (_what, state, why, go) => {
    const s = notesAgentState(state as WorkspaceState);
    expect(s.running).toBe(false);
    expect(s.blocked?.why).toContain(why);
    expect(s.blocked?.go).toEqual(go);
  });

  it("a Notes agent that can run, or is running, blocks nothing", () => {
    const ok = {
      agents: [notesAgent],
      ai_accounts: [signedIn],
      runs: [
        { id: "r", agentId: "notes", status: "error", startedAt: "2026-09-16T08:00:00Z" },
        { id: "r2", agentId: "notes", status: "ok", startedAt: "2026-09-16T09:00:00Z" },
      ],
    };
    expect(notesAgentState(ok as WorkspaceState)).toEqual({ running: false, blocked: null });
    expect(notesAgentState({ agents: [{ ...notesAgent, accountId: null }], running: ["notes"] } as WorkspaceState)).toEqual({
      running: true,
      blocked: null,
    });
  });
});

describe("a retry after the run request failed", () => {
  // The request fails on the first press and goes through on the second.
  function flaky() {
    const act = spyActions();
    act.request.mockRejectedValueOnce(new Error("The workspace store is busy."));
    return act;
  }
  const ws = { companies: [], projects: [], notes: [], settings: { profile: { timeZone: "UTC" } } } as unknown as WorkspaceState;
  const frame = modelFrame(ws, {}, { nowMs: Date.UTC(2026, 8, 16, 10), systemZone: "UTC" });
  const fields = { title: "Sync", date: "2026-09-16", co: "personal", projectId: "", text: "Ana: ship it", readingName: null };
  let seed = 0;
  const random = () => (seed = (seed + 0.137) % 1);

  it.each([
    [
      "the import dialog",
      async (act: ReturnType<typeof flaky>, attempt: NoteAttempt) => {
        const model = buildNotesScreen({ workspace: ws, ui: {}, frame, actions: act, nowMs: 1, random });
        return model.saveImport({ ...fields, attempt });
      },
    ],
    [
      "the project's paste form",
      async (act: ReturnType<typeof flaky>, attempt: NoteAttempt) => {
        const withProject = { ...ws, projects: [{ id: "prj-1", co: null, name: "P" }] } as unknown as WorkspaceState;
        const model = buildProjectScreen({ workspace: withProject, ui: {}, frame, actions: act, nowMs: 1, random });
        return model.addNote("Sync", "Ana: ship it", attempt);
      },
    ],
  ])("in %s stores the note once and asks again", async (_where, press) => {
    const act = flaky();
    const attempt: NoteAttempt = {};
    await expect(press(act, attempt)).rejects.toThrow("The workspace store is busy.");
    // The model is built again for the second press, as a redraw does.
    expect(await press(act, attempt)).toBe(true);
    expect(act.put).toHaveBeenCalledTimes(1);
    expect(act.request).toHaveBeenCalledTimes(2);
    expect(act.toast).toHaveBeenCalledTimes(1);
    // once through, the next press is a new note
    expect(await press(act, attempt)).toBe(true);
    expect(act.put).toHaveBeenCalledTimes(2);
    const [first, second] = act.put.mock.calls.map((c) => (c as unknown as [string, NoteDoc])[1].id);
    expect(first).not.toBe(second);
  });

  it("writes the same note again, not a second one, when the fields changed before the retry", async () => {
    const act = flaky();
    const attempt: NoteAttempt = {};
    const model = buildNotesScreen({ workspace: ws, ui: {}, frame, actions: act, nowMs: 1, random: () => 0.1 });
    await expect(model.saveImport({ ...fields, attempt })).rejects.toThrow();
    const again = buildNotesScreen({ workspace: ws, ui: {}, frame, actions: act, nowMs: 2, random: () => 0.9 });
    expect(await again.saveImport({ ...fields, title: "Sync two", attempt })).toBe(true);
    const docs = act.put.mock.calls.map((c) => (c as unknown as [string, NoteDoc])[1]);
    expect(docs.map((d) => [d.id, d.title, d.sort])).toEqual([
      [docs[0]!.id, "Sync", 1],
      [docs[0]!.id, "Sync two", 1],
    ]);
  });
});

describe("the notes list after a change", () => {
  const notes = [
    { id: "n1", title: "One", date: "2026-09-14", text: "a" },
    { id: "n2", title: "Two", date: "2026-09-15", text: "b" },
  ];
  const base = {
    companies: [],
    projects: [],
    notes,
    commitments: [],
    settings: { profile: { timeZone: "UTC" } },
  } as unknown as WorkspaceState;
  const frame = modelFrame(base, {}, { nowMs: Date.UTC(2026, 8, 16, 10), systemZone: "UTC" });
  const actions = { setUi: vi.fn(), remove: vi.fn(), sendToQuenby: vi.fn(), put: vi.fn(), request: vi.fn(), toast: vi.fn() } as never;
  const build = (workspace: WorkspaceState, ui: Record<string, unknown>, memo: NotesMemo) =>
    buildNotesScreen({ workspace, ui, frame, actions, nowMs: 1, memo }).items;
  const byId = (items: NoteItem[], id: string) => items.find((i) => i.id === id)!;

  it.each([
    ["another note written", (ws: WorkspaceState) => ({ ...ws, notes: [ws.notes[0], { ...ws.notes[1], title: "Two again" }] }), {}, "n2"],
    [
      "a commitment found in one",
      (ws: WorkspaceState) => ({ ...ws, commitments: [{ id: "c1", noteId: "n2", status: "candidate", text: "Do" }] }),
      {},
      "n2",
    ],
    ["one note opened", (ws: WorkspaceState) => ws, { openNoteId: "n2" }, "n2"],
  ])("rebuilds only the touched item on %s", (_what, change, ui, touched) => {
    const memo: NotesMemo = {};
    const first = build(base, {}, memo);
    const next = build(change(base) as WorkspaceState, ui, memo);
    expect(byId(next, "n1")).toBe(byId(first, "n1"));
    expect(byId(next, touched)).not.toBe(byId(first, touched));
  });
});
