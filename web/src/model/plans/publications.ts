// Shared links: the addresses a publication is for, its record, and which links are live.
import { PLATFORM_WORDS as W } from "../../platform-words";
import { DateTime } from "luxon";
import { dayName } from "../core/date-label";
import { countLabel, LOCALE } from "../core/frame";
import { isLivePublication } from "./program-delete";
import type { PublicationDoc, PublishReply, WorkspaceState } from "../core/records";

export { isLivePublication };

export const LINK_DAYS = [7, 30, 90, 180, 365] as const;
export const DEFAULT_LINK_DAYS = 90;

const plural = countLabel;

/** The field split at line feeds, commas and semicolons, trimmed, lowered, blanks dropped. */
export function parseAddresses(text: string): string[] {
  return text
    .split(/[\n,;]/)
    .map((a) => a.trim().toLowerCase())
    .filter((a) => a !== "");
}

export function countLine(n: number): string {
  return `${plural(n, "person", "people")} · ${W.ownerCheck} before it goes`;
}

export function linkDays(value: unknown): number {
  const n = typeof value === "number" ? value : Number(value);
  return typeof value !== "boolean" && value !== "" && value !== null && Number.isFinite(n) ? n : DEFAULT_LINK_DAYS;
}

const sortOf = (d: { sort?: unknown }) => (typeof d.sort === "number" && Number.isFinite(d.sort) ? d.sort : 0);
const viewersOf = (p: PublicationDoc) => (Array.isArray(p.viewers) ? p.viewers.filter((v): v is string => typeof v === "string") : []);

/** The program's publications, newest first. */
export function publicationsOf(ws: WorkspaceState, programId: string): PublicationDoc[] {
  return (ws.publications ?? []).filter((p) => !!p && p.roadmapId === programId).sort((a, b) => sortOf(b) - sortOf(a));
}

/** Everyone an earlier link of the program went to, once each, one per line. */
export function earlierViewers(ws: WorkspaceState, programId: string): string {
  const seen = new Set<string>();
  for (const p of publicationsOf(ws, programId).reverse()) for (const v of viewersOf(p)) seen.add(v);
  return [...seen].join("\n");
}

export function liveLabel(list: readonly PublicationDoc[], nowMs: number): string {
  return `${list.filter((p) => isLivePublication(p, nowMs)).length} live`;
}

export function linkLine(pub: PublicationDoc, zone: string): string {
  const readers = plural(viewersOf(pub).length, "reader", "readers");
  if (pub.revokedAt) return `${pub.kind ?? ""} · ${readers} · withdrawn`;
  const until = typeof pub.expiresAt === "string" ? DateTime.fromISO(pub.expiresAt, { zone, locale: LOCALE }) : null;
  return `${pub.kind ?? ""} · ${readers} · until ${until && until.isValid ? dayName(until) : "—"}`;
}

export interface PublishedFor {
  roadmapId: string;
  co: string;
  kind: string;
  title: string;
  viewers: string[];
  days: number;
}

/**
 * The record kept for a link. A reply without its list or expiry falls back to what was
 * asked for, so the link still shows as live and can be withdrawn.
 */
export function publicationRecord(reply: PublishReply, asked: PublishedFor, nowMs: number): PublicationDoc {
  const viewers = Array.isArray(reply.viewers) ? reply.viewers.filter((v): v is string => typeof v === "string") : asked.viewers;
  const expires =
    typeof reply.expiresAt === "string" && Number.isFinite(Date.parse(reply.expiresAt))
      ? reply.expiresAt
      : new Date(nowMs + asked.days * 86400000).toISOString();
  return {
    id: String(reply.id),
    roadmapId: asked.roadmapId,
    co: asked.co,
    kind: asked.kind,
    title: asked.title,
    url: String(reply.url),
    viewers,
    expiresAt: expires,
    createdAt: new Date(nowMs).toISOString(),
    revokedAt: null,
    sort: nowMs,
  };
}

export const PUBLISH_TEXT = {
  title: "Who may read this?",
  line: "They sign in with the address you list here. Anyone else with the link sees nothing, and you can withdraw it at any time.",
  addresses: "Email addresses · one per line",
  lasts: "The link lasts",
  days: (n: number) => `${n} days`,
  publish: "Publish",
  publishing: "Publishing…",
  nameSomeone: "Name at least one person who may read it.",
  noLink: "The publishing service answered without a link.",
  published: (n: number, copied: boolean) =>
    `Published for ${plural(n, "person", "people")}. ` + (copied ? "The link is on your clipboard." : "Copy the link from Shared links."),
  notKept: (url: string) => `Published, and the link is live: ${url} — it could not be kept in the list, so note it to withdraw it later.`,
  sharedLinks: "Shared links",
  copy: "Copy link",
  copied: "Link copied.",
  notCopied: (url: string) => `The clipboard refused it. The link is ${url}`,
  withdraw: "Withdraw",
  withdrawn: "Withdrawn. That link opens for nobody now.",
};
