// The program page: where it stands, every dimension with its tasks, the open risks.
import { companyShort } from "../model/calendar/calendar";
import { dimsOf, tasksOf } from "../model/plans/roadmap-edit";
import { isLive, ownerName, programStatus, text, type DocumentContext } from "./context";
import { longDate } from "./dates";
import { escapeHtml } from "./escape";
import { i18n, i18nText, joinText, label } from "./labels";
import { figure, progressBar, riskItem, statusFigures } from "./parts";
import { documentShell } from "./shell";

const STYLE =
  "h1{font-size:38px}.tasks{list-style:none;margin:12px 0 0;padding:0}.tasks li{padding:4px 0;border-top:1px solid var(--line)}.tasks li.done{color:var(--muted)}";

export function programPage(ctx: DocumentContext): string {
  const s = programStatus(ctx);
  const p = ctx.roadmap;
  const tasks = tasksOf(p).filter(isLive);
  const dims = dimsOf(p).map((d) => {
    const own = tasks.filter((t) => t.dim === d.id);
    const items = own.map((t) => {
      const owner = ownerName(ctx, t.owner);
      const done = t.status === "done";
      return `<li${done ? ' class="done"' : ""}>${escapeHtml(t.title)}${owner ? ` — ${escapeHtml(owner)}` : ""}${done ? " ✓" : ""}</li>`;
    });
    const line = `${escapeHtml(d.goal)} · ${i18n("milestone")} ${escapeHtml(d.milestone?.title)} (${escapeHtml(d.milestone?.sprint)})`;
    return `<section class="card"><h2>${escapeHtml(d.name)}</h2><p class="muted">${line}</p>${items.length ? `<ul class="tasks">${items.join("")}</ul>` : ""}</section>`;
  });
  const figures = [...statusFigures(s), figure(String(s.risks.length), label("openRisks"))];
  const body = [
    '<main class="page">',
    `<div class="eyebrow">${ctx.company ? escapeHtml(companyShort(ctx.company)) : i18n("program")}</div>`,
    `<h1>${escapeHtml(p.name)}</h1>`,
    `<p class="outcome">${escapeHtml(p.outcome)}</p>`,
    `<section class="card"><div class="figures">${figures.join("")}</div>${progressBar(s.pct)}</section>`,
    ...dims,
    s.risks.length > 0 ? `<section class="card"><h2>${i18n("risks")}</h2>${s.risks.map(riskItem).join("")}</section>` : "",
    `<p class="foot">${i18nText(joinText(label("updated"), " ", longDate(ctx.today)))} · Zarn</p>`,
    "</main>",
  ].join("\n");
  return documentShell(text(p.name), ctx.company?.color, body, STYLE);
}
