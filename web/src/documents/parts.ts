// Pieces several documents draw the same way: figures, the progress bar, risk lines, lists.
import { escapeHtml } from "./escape";
import { i18n, i18nText, label, type LabelKey } from "./labels";
import { text, type ProgramStatus } from "./context";
import type { BilingualText } from "./dates";
import type { RiskDoc } from "../model/core/records";

export const figure = (value: string, caption: BilingualText | string) =>
  `<div class="figure"><b>${escapeHtml(value)}</b><span>${typeof caption === "string" ? escapeHtml(caption) : i18nText(caption)}</span></div>`;

/** A bar at a percentage, clamped to the bar. */
export const progressBar = (pct: number) =>
  `<div class="bar"><i style="--w:${Math.max(0, Math.min(100, Math.round(pct) || 0))}%"></i></div>`;

const IMPACTS = new Set(["high", "medium", "low"]);

export function impactChip(impact: unknown): string {
  const level = typeof impact === "string" && IMPACTS.has(impact) ? impact : null;
  if (!level) return impact ? `<span class="chip">${escapeHtml(impact)}</span>` : "";
  return `<span class="chip ${level}">${i18n(level as LabelKey)}</span>`;
}

/** "{title} — {mitigation}" with the mitigation only when there is one. */
export const riskLine = (r: RiskDoc) => `${text(r.title)}${text(r.mitigation) ? ` — ${text(r.mitigation)}` : ""}`;

export const riskItem = (r: RiskDoc) => `<p class="risk">${impactChip(r.impact)}${escapeHtml(riskLine(r))}</p>`;

export const itemList = (items: readonly string[]) => `<ul class="items">${items.map((i) => `<li>${escapeHtml(i)}</li>`).join("")}</ul>`;

/** A card with a bilingual heading, its items, or a bilingual line when there are none. */
export function listCard(heading: LabelKey, items: readonly string[], empty: LabelKey): string {
  const inner = items.length > 0 ? itemList(items) : `<p class="muted">${i18n(empty)}</p>`;
  return `<section class="card"><h2>${i18n(heading)}</h2>${inner}</section>`;
}

/** The figures every page opens with: sprint, tasks done, percent of the points. */
export function statusFigures(s: ProgramStatus): string[] {
  return [
    figure(`${s.sprint}/${s.sprints}`, label("sprint")),
    figure(`${s.done.length}/${s.live.length}`, label("tasksDone")),
    figure(`${s.pct}%`, label("ofThePoints")),
  ];
}
