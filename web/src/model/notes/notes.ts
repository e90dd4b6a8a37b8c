// Meeting notes: reading files into text, line counts and titles, the two ways of adding a
// note, and the notes screen's list.
import { DateTime } from "luxon";
import { companyShort } from "../calendar/calendar";
import { dayName } from "../core/date-label";
import { LOCALE, countLabel } from "../core/frame";
import { randomDocId, type RandomSource } from "../core/ids";
import { newestFinishedRuns } from "../commitments/notices";
import { dayLabel, isoDayNumber } from "../plans/plan-sprints";
import { TEXT_LIMITS, tooLong } from "../core/text-limits";
import type { CommitmentDoc, CompanyDoc, NoteDoc, ProjectDoc, StoredCollection, WorkspaceDoc, WorkspaceState } from "../core/records";

export const NOTE_FILE_BYTES_LIMIT = 40 * 1024 * 1024;
const TEXT_EXTENSIONS = /\.(txt|md|markdown|text|csv|tsv|json|log|vtt|srt)$/i;
const CAPTION_EXTENSIONS = /\.(vtt|srt)$/i;
const str = (v: unknown): string => (typeof v === "string" ? v : "");

export const NOTES_TEXT = {
  tooBig: "That file is too big to read here.",
  noText: "That file had no text in it.",
  unreadable: "That file could not be read.",
  untitled: (dateLabel: string) => `Notes · ${dateLabel}`,
  requestReason: (title: string) => `new notes: ${title}`,
  againReason: (title: string) => `analyse “${title}” again`,
  importedToast: (title: string) =>
    `“${title}” saved. The Notes agent is reading it now; what it finds lands in Commitments for your review.`,
  pastedToast: (title: string) => `“${title}” added. The Notes agent is reading it now.`,
  againToast: "Queued for the Notes agent. Commitments it already found are not duplicated.",
  projectAgainToast: (title: string) => `“${title}” queued for the Notes agent. New candidates land in Quenby.`,
  deletedToast: (title: string) => `“${title}” deleted. The commitments it produced stay on your list.`,
  stillReading: (name: string) => `Still reading ${name}…`,
  emptyImport: "Paste the notes or choose a file first.",
  emptyPaste: "Paste the notes first.",
  personal: "Personal",
  allCompanies: "All companies",
  reviewAsk: (title: string, date: string) =>
    `Let's review the commitments from “${title}” (${date}). Some are mine, some are follow-ups I chase with the people on that call, and some should be dropped.`,
} as const;

/** Lines of a text, split at CR LF, LF or CR; a final line break does not start another line. */
export function countLines(text: string): number {
  if (text === "") return 0;
  const parts = text.split(/\r\n|\n|\r/);
  return parts[parts.length - 1] === "" ? parts.length - 1 : parts.length;
}

/** The file name without its extension, with runs of "_" and "-" as spaces. */
export function titleFromFileName(name: string): string {
  const dot = name.lastIndexOf(".");
  const base = dot > 0 ? name.slice(0, dot) : name;
  return base.replace(/[_-]+/g, " ").trim();
}

/** A caption file's spoken lines, without cue numbers, timings and headers; other files unchanged. */
export function stripCaptionTimings(name: string, text: string): string {
  if (!CAPTION_EXTENSIONS.test(name)) return text;
  return text
    .split(/\r\n|\n|\r/)
    .filter((line) => {
      const t = line.trim();
      if (t === "") return false;
      if (/^webvtt/i.test(t)) return false;
      if (/^\d+$/.test(t)) return false;
      if (t.includes("-->")) return false;
      return !/^(NOTE|STYLE)(\s|$)/.test(t);
    })
    .join("\n");
}

/** A failure's sentence without a leading "Error:"; nothing left gives the general sentence. */
export function readFailureText(failure: unknown): string {
  const raw =
    failure instanceof Error
      ? failure.message
      : typeof failure === "string"
        ? failure
        : String((failure as { message?: unknown })?.message ?? "");
  const text = raw.replace(/^\s*Error:\s*/, "").trim();
  return text || NOTES_TEXT.unreadable;
}

/** What `readFileText` needs of a file: its name, size and bytes. */
export interface ReadableFile {
  name: string;
  size: number;
  text(): Promise<string>;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export type DocumentReader = (name: string, base64: string) => Promise<string>;

/** Standard base64 of a file: the browser's own encoder for real files, slices otherwise. */
async function fileToBase64(file: ReadableFile): Promise<string> {
  if (typeof FileReader !== "undefined" && typeof Blob !== "undefined" && file instanceof Blob) {
    const url = await new Promise<string>((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.onerror = () => reject(reader.error ?? new Error(NOTES_TEXT.unreadable));
      reader.readAsDataURL(file);
    });
    return url.slice(url.indexOf(",") + 1);
  }
  return bytesToBase64(new Uint8Array(await file.arrayBuffer()));
}

function bytesToBase64(bytes: Uint8Array): string {
  // In slices: String.fromCharCode over the whole buffer would overflow the stack.
  let binary = "";
  const step = 0x8000;
  for (let i = 0; i < bytes.length; i += step) binary += String.fromCharCode(...bytes.subarray(i, i + step));
  return btoa(binary);
}

/** The file's text: plain-text kinds read here, everything else through the native reader. */
export async function readFileText(file: ReadableFile, readDocument: DocumentReader): Promise<string> {
  if (file.size > NOTE_FILE_BYTES_LIMIT) throw new Error(NOTES_TEXT.tooBig);
  try {
    if (TEXT_EXTENSIONS.test(file.name)) {
      const text = (await file.text()).replace(/^\uFEFF+/, "");
      if (text.trim() === "") throw new Error(NOTES_TEXT.noText);
      return text;
    }
    return await readDocument(file.name, await fileToBase64(file));
  } catch (failure) {
    throw new Error(readFailureText(failure));
  }
}

/** "Sep 5" for an ISO date, or the text itself when it is no date. */
export function shortDate(iso: string | undefined, zone: string): string {
  if (!iso) return "";
  // A plain calendar date is the same day in every zone: counted without Luxon, which is slow.
  const day = isoDayNumber(iso.slice(0, 10));
  if (Number.isFinite(day)) return dayLabel(day);
  const d = DateTime.fromISO(iso.slice(0, 10), { zone, locale: LOCALE });
  return d.isValid ? dayName(d) : iso;
}

export interface NoteInput {
  title: string;
  text: string;
  date: string;
  co: string | null;
  projectId: string | null;
}

function noteDoc(input: NoteInput, source: string, text: string, zone: string, nowMs: number, random?: RandomSource): NoteDoc {
  const title = input.title.trim() || NOTES_TEXT.untitled(shortDate(input.date, zone));
  return {
    id: randomDocId("note", random),
    projectId: input.projectId,
    co: input.co,
    title,
    date: input.date,
    text,
    lines: countLines(text),
    analyzed: false,
    source,
    sort: nowMs,
  };
}

/** The note the import dialog writes: the trimmed text. */
export function buildImportedNote(input: NoteInput, zone: string, nowMs: number, random?: RandomSource): NoteDoc {
  return noteDoc(input, "imported", input.text.trim(), zone, nowMs, random);
}

/** The note the project screen writes: the text as typed. */
export function buildPastedNote(input: NoteInput, zone: string, nowMs: number, random?: RandomSource): NoteDoc {
  return noteDoc(input, "pasted", input.text, zone, nowMs, random);
}

/** The sentence for a note's title or text past its limit, named by the form's own labels. */
export function noteTooLong(title: string, text: string, labels: { title: string; text: string }): string | null {
  return tooLong([
    [labels.title, title, TEXT_LIMITS.name],
    [labels.text, text, TEXT_LIMITS.text],
  ]);
}

/** Newest meeting date first, then the later-made note first. */
export function sortNotes(notes: readonly NoteDoc[]): NoteDoc[] {
  return [...notes].sort((a, b) => {
    const da = typeof a.date === "string" ? a.date : "";
    const db = typeof b.date === "string" ? b.date : "";
    if (da !== db) return da < db ? 1 : -1;
    return (Number(b.sort) || 0) - (Number(a.sort) || 0);
  });
}

/** Notes of a company, of no company ("personal"), or all of them. */
export function filterNotes(notes: readonly NoteDoc[], filter: string): NoteDoc[] {
  if (filter === "all") return [...notes];
  if (filter === "personal") return notes.filter((n) => !n.co);
  return notes.filter((n) => n.co === filter);
}

export const COMMITMENT_STATUS_LABEL: Readonly<Record<string, string>> = {
  candidate: "needs your decision",
  confirmed: "on your list",
  waiting: "waiting on them",
  completed: "done",
  dismissed: "dismissed",
};

/** Why the Notes agent cannot read notes now, and the control that leads to the fix. */
export interface NotesBlocked {
  why: string;
  fix: string;
  go: Record<string, unknown>;
}

export interface NotesAgentState {
  running: boolean;
  blocked: NotesBlocked | null;
}

export const NOTES_AGENT_TEXT = {
  reading: "Reading now",
  waiting: "Waiting for the Notes agent",
  blocked: "The Notes agent can’t read it",
  none: "There is no Notes agent to read it yet: one is added when the app starts. Restart Zarn if none appears.",
  paused: "The Notes agent is paused, so nothing reads this note. Resume it on its page.",
  noAccount:
    "The Notes agent has no account yet, so it cannot read this note. Pick the account it runs as on its page, or add one in Setup → Accounts first.",
  accountGone: "The account the Notes agent ran as was removed. Pick another one on its page.",
  notSignedIn: (label: string) => `${label} is not signed in, so the Notes agent cannot read this note. Sign it in from Setup → Accounts.`,
  failed: (summary: string) =>
    `The Notes agent’s last run failed: ${summary.replace(/[.\s]+$/, "")}. Fix that on its page, then press Analyse again.`,
  openAgent: "Open the Notes agent",
  openAgents: "Open Agents",
  chooseAccount: "Choose its account",
  openSetup: "Open Setup",
} as const;

/**
 * Whether the Notes agent is reading, and else what keeps it from running: no agent, paused,
 * no account or one not signed in, or a last run that failed (what the inbox shows).
 */
export function notesAgentState(workspace: Pick<WorkspaceState, "agents" | "running" | "runs" | "ai_accounts">): NotesAgentState {
  const t = NOTES_AGENT_TEXT;
  const running = notesAgentRunning(workspace);
  const agent = (workspace.agents ?? []).find((a) => a && a.service === "Notes");
  if (running) return { running, blocked: null };
  if (!agent) return { running, blocked: { why: t.none, fix: t.openAgents, go: { view: "agents" } } };
  const page = { view: "agent", agentId: agent.id };
  if (agent.status === "paused") return { running, blocked: { why: t.paused, fix: t.openAgent, go: page } };
  if (!str(agent.accountId)) return { running, blocked: { why: t.noAccount, fix: t.chooseAccount, go: page } };
  const account = (workspace.ai_accounts ?? []).find((x) => x && x.id === agent.accountId);
  if (!account) return { running, blocked: { why: t.accountGone, fix: t.chooseAccount, go: page } };
  if (account.status !== "connected") {
    return {
      running,
      blocked: { why: t.notSignedIn(str(account.label) || "Its account"), fix: t.openSetup, go: { view: "setup", setupStep: 0 } },
    };
  }
  const last = newestFinishedRuns(workspace.runs ?? []).get(agent.id);
  const failure = last ? (last.status === "error" ? str(last.summary) || "unknown error" : "") : str(agent.lastError);
  if (failure) return { running, blocked: { why: t.failed(failure), fix: t.openAgent, go: page } };
  return { running, blocked: null };
}

/** The note's badge: its findings once analysed, else whether the Notes agent is at it or cannot run. */
export function noteBadge(
  note: NoteDoc,
  found: readonly CommitmentDoc[],
  agent: NotesAgentState,
): { text: string; reading: boolean; blocked: NotesBlocked | null } {
  if (note.analyzed === true) {
    const decisions = Array.isArray(note.decisions) ? note.decisions.length : 0;
    const text = countLabel(found.length, "commitment") + (decisions > 0 ? ` · ${countLabel(decisions, "decision")}` : "");
    return { text, reading: false, blocked: null };
  }
  if (agent.running) return { text: NOTES_AGENT_TEXT.reading, reading: true, blocked: null };
  if (agent.blocked) return { text: NOTES_AGENT_TEXT.blocked, reading: false, blocked: agent.blocked };
  return { text: NOTES_AGENT_TEXT.waiting, reading: false, blocked: null };
}

/** Whether a run of the Notes agent is going now. */
export function notesAgentRunning(workspace: Pick<WorkspaceState, "agents" | "running" | "runs">): boolean {
  const ids = new Set((workspace.agents ?? []).filter((a) => a && a.service === "Notes").map((a) => a.id));
  if (ids.size === 0) return false;
  if ((workspace.running ?? []).some((id) => ids.has(id))) return true;
  return (workspace.agents ?? []).some((a) => a && ids.has(a.id) && a.busy === true);
}

export interface FoundCommitment {
  id: string;
  text: string;
  owes: string;
  source: string;
  due: string;
  status: string;
}

export function foundCommitmentLine(c: CommitmentDoc): FoundCommitment {
  const followUp = c.kind === "Follow-up";
  return {
    id: c.id,
    text: typeof c.text === "string" ? c.text : "",
    owes: followUp ? `${typeof c.owner === "string" && c.owner ? c.owner : "Someone"} owes you · ` : "",
    source: typeof c.source === "string" ? c.source : "",
    due: typeof c.due === "string" && c.due ? ` · due ${c.due}` : "",
    status: COMMITMENT_STATUS_LABEL[String(c.status)] ?? String(c.status ?? ""),
  };
}

/** "{LLL d} · ● {company}", the project, the lines and a foreign source, as the list shows them. */
export function noteMetaLine(note: NoteDoc, company: CompanyDoc | undefined, project: ProjectDoc | undefined, zone: string): string {
  let line = `${shortDate(note.date, zone)} · ● ${company ? companyShort(company) : NOTES_TEXT.personal}`;
  if (project) line += ` · ${typeof project.name === "string" ? project.name : project.id}`;
  line += ` · ${countLabel(Number(note.lines) || 0, "line")}`;
  const source = typeof note.source === "string" ? note.source : "";
  if (source && source !== "imported" && source !== "pasted") line += ` · from ${source}`;
  return line;
}

export interface NoteWriteActions {
  toast(text: string): void;
  put(collection: StoredCollection, doc: WorkspaceDoc): Promise<unknown>;
  patch(collection: StoredCollection, id: string, patch: Record<string, unknown>): Promise<unknown>;
  request(fields: { service: string; reason: string }): Promise<unknown>;
}

/** Kept by a form across its presses: the note an earlier press stored before its request failed. */
export interface NoteAttempt {
  stored?: NoteDoc;
}

/**
 * Writes a new note, then asks the Notes agent to read it, then toasts. A retry after a failed
 * request keeps the note the first press stored: the same document again, written only when
 * the fields changed, never a second note.
 */
export async function saveNote(
  note: NoteDoc,
  actions: NoteWriteActions,
  toastText: (title: string) => string,
  attempt: NoteAttempt = {},
): Promise<void> {
  const earlier = attempt.stored;
  const doc = earlier ? { ...note, id: earlier.id, sort: earlier.sort } : note;
  if (!earlier || JSON.stringify(earlier) !== JSON.stringify(doc)) {
    await actions.put("notes", doc);
    attempt.stored = doc;
  }
  const title = str(doc.title);
  await actions.request({ service: "Notes", reason: NOTES_TEXT.requestReason(title) });
  attempt.stored = undefined;
  actions.toast(toastText(title));
}

/**
 * The saved note's toast: `reading` while the Notes agent can run, else the saved note with
 * the reason nothing reads it yet (saying it is being read would not be true).
 */
export function savedNoteToast(reading: (title: string) => string, agent: NotesAgentState): (title: string) => string {
  return (title) => (agent.blocked ? `“${title}” saved. ${agent.blocked.why}` : reading(title));
}

/** Marks a note unread and asks the Notes agent again. */
export async function analyseAgain(note: NoteDoc, actions: NoteWriteActions, toastText: string): Promise<void> {
  await actions.patch("notes", note.id, { analyzed: false });
  await actions.request({ service: "Notes", reason: NOTES_TEXT.againReason(str(note.title)) });
  actions.toast(toastText);
}
