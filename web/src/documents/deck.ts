// The stakeholder update as a slide deck: one slide at a time, full window.
import { dimsOf } from "../model/plans/roadmap-edit";
import { ownerName, programStatus, text, updateLists, type DocumentContext } from "./context";
import { escapeHtml } from "./escape";
import { composed, i18n, i18nText, joinText, label } from "./labels";
import { updateEyebrow } from "./one-pager";
import { figure, impactChip, itemList, progressBar } from "./parts";
import { documentShell } from "./shell";

const STYLE = `
body{background:#0f1512;overflow:hidden}
.slide{display:none;position:fixed;inset:0;align-items:center;justify-content:center;padding:48px}
.slide.on{display:flex}
.slide>div{width:min(980px,88%);background:var(--bg);border-radius:18px;padding:56px 64px}
.slide h1{font-size:64px}
.slide h2{font-size:44px}
.slide .figure b{font-size:56px}
.slide ul.items{font-size:22px}
.slide .risk{font-size:20px}
.slide .risk small{display:block;color:var(--muted);font-size:16px}
.slide .foot{margin-top:18px}
.deck-nav{position:fixed;right:18px;bottom:12px;color:#9aa89e;font-size:13px}
@media print{body{background:#fff;overflow:visible}.slide{display:flex;position:static;break-after:page;min-height:100vh}.deck-nav{display:none}}
`;

// Turns the slides; the position stays within the first and the last.
const DECK_SCRIPT = `(function(){
var slides=document.querySelectorAll(".slide");var pos=document.getElementById("deck-pos");var at=0;
function show(n){at=Math.max(0,Math.min(slides.length-1,n));for(var i=0;i<slides.length;i++)slides[i].className=i===at?"slide on":"slide";if(pos)pos.textContent=(at+1)+" / "+slides.length;}
document.addEventListener("keydown",function(ev){
if(ev.key==="ArrowRight"||ev.key===" "||ev.key==="PageDown"){ev.preventDefault();show(at+1);}
else if(ev.key==="ArrowLeft"||ev.key==="PageUp"){ev.preventDefault();show(at-1);}
});
document.addEventListener("click",function(ev){show(ev.clientX<window.innerWidth/3?at-1:at+1);});
show(0);
})();`;

const slide = (inner: string, first = false) => `<section class="slide${first ? " on" : ""}"><div>${inner}</div></section>`;

export function updateDeck(ctx: DocumentContext): string {
  const s = programStatus(ctx);
  const l = updateLists(ctx, s);
  const p = ctx.roadmap;
  const slides: string[] = [];
  slides.push(
    slide(
      `<div class="eyebrow">${updateEyebrow(ctx)}</div><h1>${escapeHtml(p.name)}</h1><p class="outcome">${escapeHtml(p.outcome)}</p>`,
      true,
    ),
  );
  const figures = [
    figure(`${s.done.length}/${s.live.length}`, label("tasksDone")),
    figure(`${s.pct}%`, label("ofThePoints")),
    figure(String(s.risks.length), label("openRisks")),
  ];
  slides.push(
    slide(
      `<div class="eyebrow">${i18n("whereItStands")}</div><h2>${i18nText(composed.sprintOf(s.sprint, s.sprints))}</h2>` +
        `<div class="figures">${figures.join("")}</div>${progressBar(s.pct)}`,
    ),
  );
  for (const d of dimsOf(p)) {
    const own = s.live.filter((t) => t.dim === d.id);
    const done = own.filter((t) => t.status === "done").length;
    const items = own.slice(0, 6).map((t) => {
      const owner = ownerName(ctx, t.owner);
      return `<li>${escapeHtml(t.title)}${owner ? ` <span class="muted">${escapeHtml(owner)}</span>` : ""}${t.status === "done" ? " ✓" : ""}</li>`;
    });
    const heading = text(d.goal) || text(d.milestone?.title);
    const milestone = i18nText(joinText(label("milestone"), `: ${text(d.milestone?.title)} · ${text(d.milestone?.sprint)}`));
    slides.push(
      slide(
        `<div class="eyebrow">${escapeHtml(d.name)}</div><h2>${escapeHtml(heading)}</h2><p class="muted">${milestone}</p>` +
          `<ul class="items">${items.join("")}</ul><p class="foot">${i18nText(composed.doneOf(done, own.length))}</p>`,
      ),
    );
  }
  if (s.risks.length > 0) {
    const risks = s.risks
      .slice(0, 6)
      .map(
        (r) =>
          `<p class="risk">${impactChip(r.impact)}${escapeHtml(r.title)}${text(r.mitigation) ? `<small>${escapeHtml(r.mitigation)}</small>` : ""}</p>`,
      );
    slides.push(slide(`<div class="eyebrow">${i18n("risks")}</div><h2>${i18n("offCourse")}</h2>${risks.join("")}`));
  }
  const next = Array.isArray(ctx.update?.next) ? l.next : [];
  if (next.length > 0) slides.push(slide(`<div class="eyebrow">${i18n("next")}</div><h2>${i18n("whatHappensNow")}</h2>${itemList(next)}`));
  if (l.asks.length > 0) slides.push(slide(`<div class="eyebrow">${i18n("asks")}</div><h2>${i18n("asks")}</h2>${itemList(l.asks)}`));
  const body = `${slides.join("\n")}\n<div class="deck-nav"><span id="deck-pos">1 / ${slides.length}</span> · arrows or click</div>`;
  return documentShell(`${text(p.name)} · deck`, ctx.company?.color, body, STYLE, DECK_SCRIPT);
}
