// Documents and the workbook of a program leaving as files, and the publish call with its record.
import { errorSentence } from "../../app/errors";
import {
  documentContext,
  exportName,
  programPage,
  programWorkbook,
  roadmapPage,
  stakeholderUpdateMarkdown,
  updateDeck,
  updateOnePager,
  workbookName,
  type DocumentContext,
  type DocumentExportKind,
} from "../../documents";
import { PLAN_TEXT } from "./plan-text";
import { parseAddresses, publicationRecord, PUBLISH_TEXT as T, linkDays } from "./publications";
import type {
  CompanyDoc,
  ProgramUpdateDoc,
  PublishReply,
  PublishRequest,
  RoadmapDoc,
  StoredCollection,
  WorkbookSpec,
  WorkspaceDoc,
  WorkspaceState,
} from "../core/records";

export type DocumentChoice = "deck" | "page" | "roadmap" | "onePager" | "markdown";

const BUILD: Record<DocumentChoice, { kind: DocumentExportKind; ext: "html" | "md"; text(ctx: DocumentContext): string }> = {
  deck: { kind: "deck", ext: "html", text: updateDeck },
  page: { kind: "page", ext: "html", text: programPage },
  roadmap: { kind: "roadmap", ext: "html", text: roadmapPage },
  onePager: { kind: "update", ext: "html", text: updateOnePager },
  markdown: { kind: "update", ext: "md", text: stakeholderUpdateMarkdown },
};

export interface ExportDeps {
  exportFile(name: string, contents: string): Promise<string>;
  exportWorkbook(name: string, sheets: WorkbookSpec): Promise<string>;
  toast(text: string): void;
}

/** The document's text, or null when the program is not in the workspace. */
export function documentText(
  ws: WorkspaceState,
  programId: string,
  choice: DocumentChoice,
  update: ProgramUpdateDoc | null,
  now: Date,
): string | null {
  const ctx = documentContext(ws, programId, update, now);
  return ctx ? BUILD[choice].text(ctx) : null;
}

export async function exportDocument(
  deps: ExportDeps,
  ws: WorkspaceState,
  program: RoadmapDoc,
  choice: DocumentChoice,
  update: ProgramUpdateDoc | null,
  now: Date,
): Promise<boolean> {
  const text = documentText(ws, program.id, choice, update, now);
  if (text === null) {
    deps.toast(PLAN_TEXT.createFirst);
    return false;
  }
  const name = exportName(String(program.name ?? ""), BUILD[choice].kind, now, BUILD[choice].ext);
  try {
    await deps.exportFile(name, text);
  } catch (failure) {
    deps.toast(errorSentence(failure));
    return false;
  }
  deps.toast(`Saved to ${name} and opened.`);
  return true;
}

/** "exports/q4-2026-01-05.xlsx" from the saved path. */
export function lastTwoSegments(path: string): string {
  return path
    .split(/[\\/]+/)
    .filter((s) => s !== "")
    .slice(-2)
    .join("/");
}

export async function exportProgramWorkbook(deps: ExportDeps, ws: WorkspaceState, program: RoadmapDoc, now: Date): Promise<boolean> {
  const name = String(program.name ?? "");
  try {
    const saved = await deps.exportWorkbook(workbookName(name, now), programWorkbook(ws, program.id, now));
    deps.toast(`${name} exported. ${lastTwoSegments(String(saved ?? ""))}`);
    return true;
  } catch (failure) {
    deps.toast(errorSentence(failure));
    return false;
  }
}

export interface PublishTarget {
  kind: "update" | "page" | "roadmap";
  title: string;
  /** Built when the dialog publishes, from the text as it stands then. */
  html(): string | null;
}

export interface PublishDeps {
  publishDocument(document: PublishRequest): Promise<PublishReply>;
  put(collection: StoredCollection, doc: WorkspaceDoc): Promise<unknown>;
  copyText(text: string): Promise<unknown>;
  toast(text: string): void;
  nowMs(): number;
}

export interface PublishForm {
  addresses: string;
  days: string;
}

/** True when the link went out (the dialog then closes). */
export async function publishDocument(
  deps: PublishDeps,
  target: PublishTarget,
  form: PublishForm,
  program: RoadmapDoc,
  company: CompanyDoc | null,
): Promise<boolean> {
  const viewers = parseAddresses(form.addresses);
  if (viewers.length === 0) {
    deps.toast(T.nameSomeone);
    return false;
  }
  const html = target.html();
  if (html === null) {
    deps.toast(PLAN_TEXT.createFirst);
    return false;
  }
  const days = linkDays(form.days);
  let reply: PublishReply;
  try {
    reply = await deps.publishDocument({
      kind: target.kind,
      title: target.title,
      html,
      program: String(program.name ?? ""),
      company: typeof company?.short === "string" && company.short ? company.short : null,
      viewers,
      expiresInDays: days,
    });
  } catch (failure) {
    deps.toast(errorSentence(failure));
    return false;
  }
  if (!reply || typeof reply.id !== "string" || !reply.id || typeof reply.url !== "string" || !reply.url) {
    deps.toast(T.noLink);
    return false;
  }
  const record = publicationRecord(
    reply,
    { roadmapId: program.id, co: String(program.co ?? ""), kind: target.kind, title: target.title, viewers, days },
    deps.nowMs(),
  );
  try {
    await deps.put("publications", record);
  } catch {
    deps.toast(T.notKept(reply.url));
    return true;
  }
  let copied = true;
  try {
    await deps.copyText(reply.url);
  } catch {
    copied = false;
  }
  deps.toast(T.published(record.viewers?.length ?? 0, copied));
  return true;
}
