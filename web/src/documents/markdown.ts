// The stakeholder update as Markdown text.
import { escapeMarkdown as md } from "./escape";
import { programStatus, text, updateLists, type DocumentContext } from "./context";
import { companyShort } from "../model/calendar/calendar";
import { riskLine } from "./parts";

const list = (items: readonly string[]) => (items.length > 0 ? items.map((i) => `- ${md(i)}`) : ["- Nothing to report."]);

export function stakeholderUpdateMarkdown(ctx: DocumentContext): string {
  const s = programStatus(ctx);
  const l = updateLists(ctx, s);
  const p = ctx.roadmap;
  const period = text(ctx.update?.period);
  const ms = s.nextMilestone;
  const msText = ms ? ` Next milestone: ${md(ms.milestone?.title)} (${md(ms.milestone?.sprint)}).` : "";
  const risks = l.updateRisks ?? s.risks.slice(0, 4).map(riskLine);
  return [
    `# ${md(p.name)}${ctx.company ? ` · ${md(companyShort(ctx.company))}` : ""}`,
    period ? `_${md(period)}_` : "",
    "",
    md(p.outcome),
    "",
    `**Where it stands.** Sprint ${s.sprint} of ${s.sprints} · ${s.done.length} of ${s.live.length} tasks done · ${s.pct}% of the points.${msText}`,
    "",
    "## Shipped",
    ...list(l.shipped),
    "",
    "## Next",
    ...list(l.next),
    "",
    "## Risks",
    ...list(risks),
    "",
    "## What we need from you",
    ...list(l.asks),
  ].join("\n");
}
