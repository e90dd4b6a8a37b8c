// Stakeholder updates: their sections, the lines as edited, and the records written here.
import { DateTime } from "luxon";
import { dayName } from "../core/date-label";
import { LOCALE } from "../core/frame";
import { randomDocId, type RandomSource } from "../core/ids";
import type { ProgramUpdateDoc, WorkspaceState } from "../core/records";

export type UpdateSectionKey = "shipped" | "next" | "risks" | "asks";
export type UpdateLines = Record<UpdateSectionKey, string[]>;
export type UpdateTexts = Record<UpdateSectionKey, string>;

export const UPDATE_SECTIONS: readonly { key: UpdateSectionKey; label: string; hint: string }[] = [
  { key: "shipped", label: "Shipped", hint: "What landed since the last update" },
  { key: "next", label: "Next", hint: "What happens now" },
  { key: "risks", label: "Risks", hint: "What could take it off course, and what we do" },
  { key: "asks", label: "What we need from you", hint: "Decisions, people, budget" },
];

export const sectionLabel = (s: { label: string; hint: string }) => `${s.label} · ${s.hint} · one per line`;

const listOf = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);

type WithLines = { [K in UpdateSectionKey]?: unknown };

export function storedLines(update: WithLines): UpdateLines {
  return { shipped: listOf(update.shipped), next: listOf(update.next), risks: listOf(update.risks), asks: listOf(update.asks) };
}

export function textsOf(update: WithLines): UpdateTexts {
  const lines = storedLines(update);
  return { shipped: lines.shipped.join("\n"), next: lines.next.join("\n"), risks: lines.risks.join("\n"), asks: lines.asks.join("\n") };
}

/** The lines of a text area: trimmed, blank ones dropped. */
export function readLines(text: string): string[] {
  return text
    .split("\n")
    .map((l) => l.trim())
    .filter((l) => l !== "");
}

export function editedLines(texts: UpdateTexts): UpdateLines {
  return { shipped: readLines(texts.shipped), next: readLines(texts.next), risks: readLines(texts.risks), asks: readLines(texts.asks) };
}

/** True while some list as edited differs from the stored one. */
export function hasChanges(update: WithLines, texts: UpdateTexts): boolean {
  const stored = storedLines(update);
  const edited = editedLines(texts);
  return UPDATE_SECTIONS.some(({ key }) => stored[key].length !== edited[key].length || stored[key].some((l, i) => l !== edited[key][i]));
}

/** The update with the edits applied, for documents built before a save. */
export function asEdited(update: ProgramUpdateDoc, texts: UpdateTexts): ProgramUpdateDoc {
  return { ...update, ...editedLines(texts) };
}

/** "Week of {Monday}" for the week that holds `now`. */
export function weekOf(now: DateTime): string {
  return `Week of ${dayName(now.setLocale(LOCALE).startOf("week"))}`;
}

export function emptyUpdate(programId: string, co: string, now: DateTime, random?: RandomSource): ProgramUpdateDoc {
  return {
    id: randomDocId("pu", random),
    roadmapId: programId,
    co,
    period: weekOf(now),
    shipped: [],
    next: [],
    risks: [],
    asks: [],
    status: "draft",
    draftedAt: now.toISO() ?? "",
    sort: now.toMillis(),
  };
}

const sortOf = (d: { sort?: unknown }) => (typeof d.sort === "number" && Number.isFinite(d.sort) ? d.sort : 0);

/** The program's updates, newest first. */
export function updatesOf(ws: WorkspaceState, programId: string): ProgramUpdateDoc[] {
  return (ws.program_updates ?? []).filter((u) => !!u && u.roadmapId === programId).sort((a, b) => sortOf(b) - sortOf(a));
}

export function newestApproved(ws: WorkspaceState, programId: string): ProgramUpdateDoc | null {
  return updatesOf(ws, programId).find((u) => u.status === "approved") ?? null;
}

export function draftedLabel(update: ProgramUpdateDoc, zone: string): string {
  const at = typeof update.draftedAt === "string" ? DateTime.fromISO(update.draftedAt, { zone, locale: LOCALE }) : null;
  return `drafted ${at && at.isValid ? `${dayName(at)}, ${at.toFormat("HH:mm")}` : "—"}`;
}
