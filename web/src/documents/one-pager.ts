// The stakeholder update as a one-page HTML document.
import { companyShort } from "../model/calendar/calendar";
import { programStatus, text, updateLists, type DocumentContext } from "./context";
import { longDate } from "./dates";
import { escapeHtml } from "./escape";
import { i18n, i18nText, joinText, label } from "./labels";
import { figure, itemList, listCard, progressBar, riskItem, statusFigures } from "./parts";
import { documentShell } from "./shell";

const STYLE = "h1{font-size:36px}";

/** The eyebrow of the update documents: company (else "Program") and the period. */
export function updateEyebrow(ctx: DocumentContext): string {
  const period = text(ctx.update?.period);
  const who = ctx.company ? escapeHtml(companyShort(ctx.company)) : i18n("program");
  return `${who}${period ? ` · ${escapeHtml(period)}` : ""}`;
}

export function updateOnePager(ctx: DocumentContext): string {
  const s = programStatus(ctx);
  const l = updateLists(ctx, s);
  const p = ctx.roadmap;
  const ms = s.nextMilestone;
  const figures = statusFigures(s);
  if (ms) figures.push(figure(text(ms.milestone?.title), joinText(label("nextMilestone"), ` · ${text(ms.milestone?.sprint)}`)));
  let risks: string;
  if (l.updateRisks && l.updateRisks.length > 0) risks = itemList(l.updateRisks);
  else if (s.risks.length > 0) risks = s.risks.slice(0, 5).map(riskItem).join("");
  else risks = `<p class="muted">${i18n("nothingRegister")}</p>`;
  const body = [
    '<main class="page">',
    `<div class="eyebrow">${updateEyebrow(ctx)}</div>`,
    `<h1>${escapeHtml(p.name)}</h1>`,
    `<p class="outcome">${escapeHtml(p.outcome)}</p>`,
    `<section class="card"><div class="figures">${figures.join("")}</div>${progressBar(s.pct)}</section>`,
    listCard("shipped", l.shipped, "nothingLanded"),
    listCard("next", l.next, "nextNotPlanned"),
    `<section class="card"><h2>${i18n("risks")}</h2>${risks}</section>`,
    l.asks.length > 0 ? `<section class="card"><h2>${i18n("asks")}</h2>${itemList(l.asks)}</section>` : "",
    `<p class="foot">${escapeHtml(text(p.name))} · ${i18nText(joinText(label("prepared"), " ", longDate(ctx.today)))}</p>`,
    "</main>",
  ].join("\n");
  return documentShell(`${text(p.name)} · update`, ctx.company?.color, body, STYLE);
}
