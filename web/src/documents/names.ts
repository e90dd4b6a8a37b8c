// File names of exported documents and workbooks, dated by the current UTC day.
export type DocumentExportKind = "update" | "deck" | "page" | "roadmap";

export function exportSlug(programName: string): string {
  return String(programName ?? "")
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
}

export const utcDate = (now: Date): string => now.toISOString().slice(0, 10);

export function exportName(programName: string, kind: DocumentExportKind, now: Date, ext: "html" | "md"): string {
  return `${exportSlug(programName)}-${kind}-${utcDate(now)}.${ext}`;
}

export function workbookName(programName: string, now: Date): string {
  return `${exportSlug(programName) || "program"}-${utcDate(now)}.xlsx`;
}
