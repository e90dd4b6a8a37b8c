// The small add forms and empty states that several screens share: a project on a company's
// card, meeting notes on the project screen, and the empty Companies and Today screens.
import { DateTime } from "luxon";
import type { Frame } from "./frame";
import { randomDocId, type RandomSource } from "./ids";
import { isBusyTitle } from "./mirror";
import type { EventDoc, NoteDoc, ProjectDoc } from "./records";
import { parseInstant } from "./zone-clock";

export const FORM_TEXT = {
  addProject: "+ Add project",
  projectName: "Project name",
  add: "Add",
  addNotes: "+ Add meeting notes",
  title: "Title",
  titlePlaceholder: "Discovery call",
  notes: "Notes or transcript",
  notesPlaceholder: "Paste the notes. Every candidate the agent finds cites its line.",
  addAndAnalyse: "Add and analyse",
  pasteFirst: "Paste the notes first.",
  notesTitle: (day: string) => `Notes · ${day}`,
  notesReason: (title: string) => `new notes: ${title}`,
  notesAdded: (title: string) => `“${title}” added. The Notes agent is reading it now.`,
} as const;

export const EMPTY_TEXT = {
  companies: {
    title: "No companies yet.",
    line: "Add each company with the account its calendar lives in. Its calendar agent does the rest.",
    action: "Open Setup",
  },
  todayNoCompanies: {
    title: "Your day appears here once your calendars are in.",
    line: "Add your companies and sign in their accounts in Setup.",
    action: "Open Setup",
  },
  todayNothing: {
    title: "Nothing on the calendars for today yet.",
    line: "The next check reads every company’s calendar. You can start one now.",
    action: "Run a calendar check",
  },
  checkReason: "you asked from Today",
  checking: "Checking every calendar now.",
} as const;

/** A new project of a company, or null for a blank name. */
export function newProjectDoc(co: string, name: string, nowMs: number, random?: RandomSource): ProjectDoc | null {
  const trimmed = name.trim();
  if (trimmed === "") return null;
  return { id: randomDocId("prj", random), co, name: trimmed, kind: "Project", people: [], decisions: [], sort: nowMs };
}

/** Lines of pasted text, counted at every line end (\r\n, \n or \r). */
export function lineCount(text: string): number {
  return text.split(/\r\n|\n|\r/).length;
}

export interface NoteProject {
  id: string;
  co?: string | null;
}

/** Pasted notes for a project, or null when there is no text. `today` is now in the profile's zone. */
export function newNoteDoc(project: NoteProject, title: string, text: string, today: DateTime, nowMs: number, random?: RandomSource): NoteDoc | null {
  if (text.trim() === "") return null;
  return {
    id: randomDocId("note", random),
    projectId: project.id,
    co: typeof project.co === "string" ? project.co : null,
    title: title.trim() || FORM_TEXT.notesTitle(today.toFormat("LLL d")),
    date: today.toISODate() ?? "",
    text,
    lines: lineCount(text),
    analyzed: false,
    source: "pasted",
    sort: nowMs,
  };
}

export interface FormActions {
  setUi(patch: Record<string, unknown>): void;
  toast(text: string): void;
  put(collection: "projects" | "notes", doc: ProjectDoc | NoteDoc): Promise<unknown>;
  request(fields: { service: string; reason: string }): Promise<unknown>;
}

/** Writes the project and opens its overview. False when nothing was written. */
export async function addProject(co: string, name: string, act: FormActions, nowMs: number, random?: RandomSource): Promise<boolean> {
  const project = newProjectDoc(co, name, nowMs, random);
  if (!project) return false;
  try {
    await act.put("projects", project);
  } catch {
    return false;
  }
  act.setUi({ view: "project", projectId: project.id, projectTab: "overview" });
  return true;
}

/** Writes the notes, asks the Notes agent to read them and says so. False when nothing was written. */
export async function addNotes(
  project: NoteProject,
  title: string,
  text: string,
  act: FormActions,
  today: DateTime,
  nowMs: number,
  random?: RandomSource,
): Promise<boolean> {
  const note = newNoteDoc(project, title, text, today, nowMs, random);
  if (!note) {
    act.toast(FORM_TEXT.pasteFirst);
    return false;
  }
  const shown = note.title ?? "";
  try {
    await act.put("notes", note);
    await act.request({ service: "Notes", reason: FORM_TEXT.notesReason(shown) });
  } catch {
    return false;
  }
  act.toast(FORM_TEXT.notesAdded(shown));
  return true;
}

/** Opens Setup on its first step. */
export function openSetup(act: Pick<FormActions, "setUi">): void {
  act.setUi({ view: "setup", setupStep: 0 });
}

/** The Today screen's "Run a calendar check". */
export async function runTodayCheck(act: Pick<FormActions, "request" | "toast">): Promise<void> {
  try {
    await act.request({ service: "Calendar", reason: EMPTY_TEXT.checkReason });
  } catch {
    return;
  }
  act.toast(EMPTY_TEXT.checking);
}

/** Whether the Today screen shows its empty state: nothing but Busy blocks and hub copies starts today. */
export function todayIsEmpty(events: readonly EventDoc[], frame: Pick<Frame, "zone" | "todayKey">): boolean {
  for (const e of events) {
    if (!e || e.kind === "busy" || e.kind === "hub" || isBusyTitle(e.title)) continue;
    const start = parseInstant(e.start, frame.zone);
    if (start !== null && DateTime.fromMillis(start, { zone: frame.zone }).toISODate() === frame.todayKey) return false;
  }
  return true;
}
