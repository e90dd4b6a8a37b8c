// placeholder: replaced by the templates
import type { ProgramUpdateDoc, WorkspaceState } from "../model/records";

export interface DocumentContext { roadmap: unknown; company: unknown; risks: unknown[]; people: unknown[]; update: ProgramUpdateDoc | null; today: string }

const page = (title: string) => `<!doctype html><title>${title}</title>`;

export function documentContext(ws: WorkspaceState, roadmapId: string, update: ProgramUpdateDoc | null, now: Date): DocumentContext | null {
  const roadmap = (ws.roadmaps ?? []).find((r) => r && r.id === roadmapId);
  if (!roadmap) return null;
  return { roadmap, company: null, risks: [], people: [], update, today: now.toISOString().slice(0, 10) };
}
export function stakeholderUpdateMarkdown(ctx: DocumentContext): string {
  return `# Update\n\n${(ctx.update?.shipped ?? []).map((l) => `- ${l}`).join("\n")}\n`;
}
export function updateOnePager(_ctx: DocumentContext): string {
  return page("Update");
}
export function updateDeck(_ctx: DocumentContext): string {
  return page("Deck");
}
export function programPage(_ctx: DocumentContext): string {
  return page("Program");
}
export function roadmapPage(_ctx: DocumentContext): string {
  return page("Roadmap");
}
export type DocumentExportKind = "update" | "deck" | "page" | "roadmap";
const slug = (name: string) => name.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-+|-+$/g, "");
export function exportName(programName: string, kind: DocumentExportKind, now: Date, ext: "html" | "md"): string {
  return `${slug(programName)}-${kind}-${now.toISOString().slice(0, 10)}.${ext}`;
}
export function workbookName(programName: string, now: Date): string {
  return `${slug(programName) || "program"}-${now.toISOString().slice(0, 10)}.xlsx`;
}
export interface WorkbookSheet { name: string; columns: { title: string; width: number }[]; rows: (string | number | null | { date: string })[][] }
export function programWorkbook(_ws: WorkspaceState, _roadmapId: string, _now: Date): WorkbookSheet[] {
  return [{ name: "Program", columns: [{ title: "Field", width: 22 }, { title: "Value", width: 48 }], rows: [] }];
}
