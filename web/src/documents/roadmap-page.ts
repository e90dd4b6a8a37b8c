// The interactive roadmap page: grid, bars and columns views of the sprints, and a dock with
// a panel for every task and artifact. Panels are written out as escaped HTML; the script
// only shows and hides them.
import { companyShort } from "../model/calendar/calendar";
import { artifactKinds } from "../model/core/colours";
import { statusKey } from "../model/plans/plan";
import { isoDayNumber, programCapacity, programCount } from "../model/plans/plan-sprints";
import type { RoadmapDimension, RoadmapTask } from "../model/core/records";
import { dimsOf } from "../model/plans/roadmap-edit";
import { dimensionState, ownerName, points, programStatus, text, type DocumentContext } from "./context";
import { longDate, sprintDate, type BilingualText } from "./dates";
import { escapeHtml, safeColour } from "./escape";
import { composed, i18n, i18nText, joinText, label, type LabelKey } from "./labels";
import { impactChip, riskLine } from "./parts";
import { DEFAULT_ACCENT, documentShell } from "./shell";
import { sprintDays, sprintNumber, sprintStatusOn, type DocSprintStatus } from "./sprints";

const STATUS_LABEL: Record<string, LabelKey> = { done: "done", active: "active", risk: "risk", planned: "planned" };
const SPRINT_LABEL: Record<DocSprintStatus, LabelKey> = { closed: "closed", current: "current", next: "nextSp" };
const MILESTONE_LABEL = { reached: "reached", onTrack: "onTrack", risk: "risk" } as const;
const LEGEND_ORDER = ["done", "active", "planned", "risk"];

interface PageTask {
  task: RoadmapTask;
  id: string;
  pos: number;
  panel: string;
  status: string;
  pts: number;
  sprint: number | null;
  arts: (typeof artifactKinds)[number][];
  dimPos: number;
  dim: RoadmapDimension | null;
}

interface PageSprint {
  n: number;
  status: DocSprintStatus;
  dates: BilingualText;
  endDate: BilingualText;
  tasks: PageTask[];
  pts: number;
  over: number;
  load: number;
  loadText: string;
  barColour: string;
}

/** A panel id safe in any attribute and unique by the task's place among the live tasks. */
export function panelId(position: number, taskId: unknown, kind?: string): string {
  const clean = String(taskId ?? "").replace(/[^A-Za-z0-9_-]/g, "");
  return `p${position}-${clean}${kind ? `--${kind.replace(/[^A-Za-z0-9_-]/g, "")}` : ""}`;
}

const STYLE = `
.page.wide{max-width:none;padding:56px 32px 80px}
h1{font-size:34px}
.head{display:flex;flex-wrap:wrap;gap:18px 40px;align-items:flex-end;margin-bottom:18px}
.legend,.summary{display:flex;gap:14px;flex-wrap:wrap;font-size:13px;color:var(--muted)}
.legend i{display:inline-block;width:12px;height:12px;border-radius:3px;margin-right:5px;vertical-align:-1px}
.summary b{color:var(--ink)}
.controls{display:flex;gap:8px;align-items:center;margin-bottom:16px;font-size:13px}
.controls button{font:inherit;border:1px solid var(--line);background:#fff;border-radius:8px;padding:3px 12px;cursor:pointer;color:var(--ink)}
.controls button[aria-selected="true"],.controls button[aria-pressed="true"]{background:var(--ink);color:#fff;border-color:var(--ink)}
.view{margin-bottom:22px}
.view .card{margin-top:22px}
.grid{display:grid;grid-template-columns:200px repeat(var(--cols),minmax(150px,1fr)) 200px;gap:6px;overflow-x:auto}
.bars{display:grid;grid-template-columns:200px repeat(var(--cols),minmax(120px,1fr));gap:6px 0;overflow-x:auto}
.cols{display:grid;grid-template-columns:repeat(var(--cols),minmax(215px,1fr));gap:10px;overflow-x:auto}
.cell,.hcell{background:#fff;border:1px solid var(--line);border-radius:10px;padding:8px;min-height:60px;font-size:13px}
.hcell .dates,.cell .side{color:var(--muted);font-size:12px}
.load{height:6px;border-radius:3px;background:var(--line);margin:6px 0 2px;overflow:hidden}
.load i{display:block;height:100%;width:var(--w,0%);background:var(--c)}
.over{color:#a05a2c;font-size:12px}
.badge{display:inline-block;font-size:11px;border-radius:8px;padding:0 7px;margin-left:6px;background:#f1f2ef}
.sp-current{background:var(--ink);color:#fff}
.task{display:block;width:100%;text-align:left;font:inherit;font-size:12px;border-radius:8px;padding:5px 7px;margin:0 0 5px;cursor:pointer}
.task b{margin-right:4px}
.task em{font-style:normal;float:right;opacity:.8}
.st-done{background:#273b35;color:#fff;border:1px solid #273b35}
.st-active{background:#fff;color:#273b35;border:2px solid #306950}
.st-risk{background:#faf2e8;color:#7d4a2c;border:1px solid #e2b48f}
.st-planned{background:#f1f2ef;color:#56684d;border:1px solid #e6ebe5}
.pill{display:none;font:inherit;font-size:10px;border:1px solid var(--line);border-radius:6px;padding:0 5px;margin:0 4px 4px 0;background:#fff;cursor:pointer;color:var(--ink)}
.show-art .pill{display:inline-block}
.artcount{color:var(--muted);font-size:11px}
.ms .diamond{display:inline-block;width:10px;height:10px;background:var(--c);transform:rotate(45deg);margin-right:6px}
.ms-reached{background:#273b35;color:#fff}
.ms-onTrack{background:#f1f2ef;color:#273b35}
.ms-risk{background:#faf2e8;color:#a05a2c}
.span-bar{border-radius:8px;padding:6px 8px;font-size:12px;margin:4px 0;background:var(--c);color:#fff}
.span-bar.st-risk{background:#faf2e8;color:#7d4a2c}
.span-bar.st-done{background:#273b35;color:#fff}
.span-line{height:3px;background:var(--c);margin:18px 0}
.dock{position:fixed;inset:0;background:rgba(15,21,18,.35);display:flex;justify-content:flex-end;z-index:30}
.dock[hidden]{display:none}
.dock-card{background:#fff;width:min(420px,100%);height:100%;overflow:auto;padding:28px}
.panel dl{display:grid;grid-template-columns:110px 1fr;gap:6px 12px;font-size:14px}
.panel dt{color:var(--muted)}
.panel dd{margin:0}
.panel button{font:inherit;border:1px solid var(--line);background:#fff;border-radius:8px;padding:2px 10px;cursor:pointer;margin:0 6px 6px 0;color:var(--ink)}
@page{size:A3 landscape;margin:12mm}
@media print{.controls,.dock,.view-bars,.view-cols{display:none!important}.view-grid{display:block!important}.cell,.hcell{break-inside:avoid}}
`;

// Tabs, the artifacts toggle and the detail dock. It only reads the ids the page was written with.
const ROADMAP_SCRIPT = `(function(){
var dock=document.getElementById("dock");
function closeDock(){dock.hidden=true;}
function openPanel(id){var ps=dock.querySelectorAll(".panel");var found=false;for(var i=0;i<ps.length;i++){var on=ps[i].id===id;ps[i].hidden=!on;if(on)found=true;}if(found)dock.hidden=false;}
document.addEventListener("click",function(ev){
var t=ev.target;if(!t||!t.closest)return;
var tab=t.closest("[data-view]");
if(tab){var v=tab.getAttribute("data-view");var tabs=document.querySelectorAll("[data-view]");for(var i=0;i<tabs.length;i++)tabs[i].setAttribute("aria-selected",tabs[i]===tab?"true":"false");var vs=document.querySelectorAll(".view");for(var j=0;j<vs.length;j++)vs[j].hidden=vs[j].getAttribute("data-for")!==v;return;}
var tog=t.closest("[data-toggle]");
if(tog){var on=document.body.classList.toggle("show-art");tog.setAttribute("aria-pressed",on?"true":"false");return;}
if(t===dock||t.closest(".dock-close")){closeDock();return;}
var p=t.closest("[data-panel]");if(p)openPanel(p.getAttribute("data-panel"));
});
document.addEventListener("keydown",function(ev){if(ev.key==="Escape")closeDock();});
})();`;

const join = (t: BilingualText, sep: string, u: BilingualText): BilingualText => ({
  en: `${t.en}${sep}${u.en}`,
  es: `${t.es}${sep}${u.es}`,
});

export function roadmapPage(ctx: DocumentContext): string {
  const s = programStatus(ctx);
  const p = ctx.roadmap;
  const accent = safeColour(ctx.company?.color, DEFAULT_ACCENT);
  const dims = dimsOf(p);
  const count = programCount(p);
  const capacity = programCapacity(p);
  const today = isoDayNumber(ctx.today);

  const tasks: PageTask[] = s.live.map((task, i) => {
    const dimIndex = dims.findIndex((d) => d.id === task.dim);
    const art = Array.isArray(task.art) ? task.art : [];
    return {
      task,
      id: text(task.id),
      pos: i + 1,
      panel: panelId(i + 1, task.id),
      status: statusKey(task.status),
      pts: points(task),
      sprint: sprintNumber(task.sprint),
      arts: artifactKinds.filter((k) => art.includes(k.key)),
      dimPos: dimIndex + 1,
      dim: dims[dimIndex] ?? null,
    };
  });

  const sprints: PageSprint[] = Array.from({ length: count }, (_, i) => {
    const n = i + 1;
    const days = sprintDays(p, n);
    const own = tasks.filter((t) => t.sprint === n);
    const pts = own.reduce((sum, t) => sum + t.pts, 0);
    const status = sprintStatusOn(days, today);
    const over = Math.max(0, pts - capacity);
    const valid = Number.isFinite(days.startDay);
    return {
      n,
      status,
      dates: valid ? join(sprintDate(days.startDay), " – ", sprintDate(days.endDay)) : { en: "", es: "" },
      endDate: valid ? sprintDate(days.endDay) : { en: "", es: "" },
      tasks: own,
      pts,
      over,
      load: capacity > 0 ? Math.round((pts / capacity) * 100) : 0,
      loadText: `${pts}/${capacity} pts`,
      barColour: over > 0 ? "#ca9a72" : status === "closed" ? "#7d9f6c" : "#306950",
    };
  });
  const unscheduled = tasks.filter((t) => t.sprint === null || t.sprint < 1 || t.sprint > count);
  const dimColour = (d: RoadmapDimension | null) => safeColour(d?.color, accent);

  const taskButton = (t: PageTask) =>
    `<button type="button" class="task st-${t.status}" data-panel="${escapeHtml(t.panel)}"><b>${escapeHtml(t.id)}</b>${escapeHtml(t.task.title)}<em>${t.pts}p</em></button>`;
  const pills = (t: PageTask) =>
    t.arts
      .map(
        (k) =>
          `<button type="button" class="pill" data-panel="${escapeHtml(panelId(t.pos, t.task.id, k.key))}">${escapeHtml(k.code)}</button>`,
      )
      .join("");
  const sprintName = (n: number) => i18nText(joinText(label("sprintN"), ` ${n}`));
  const badge = (st: DocSprintStatus) => `<span class="badge sp-${st}">${i18n(SPRINT_LABEL[st])}</span>`;
  const sprintHead = (sp: PageSprint, withLoad: boolean) =>
    `<div class="hcell"><b>${sprintName(sp.n)}</b>${badge(sp.status)}<div class="dates">${i18nText(sp.dates)}</div>` +
    (withLoad
      ? `<div class="load"><i style="--w:${Math.min(100, sp.load)}%;--c:${sp.barColour}"></i></div><div>${escapeHtml(sp.loadText)}</div>` +
        (sp.over > 0 ? `<div class="over">${i18n("overCapacity")}</div>` : "")
      : "") +
    "</div>";
  const dimSide = (d: RoadmapDimension, pos: number, extra: string) =>
    `<div class="cell"><b>D${pos}</b> ${escapeHtml(d.name)}<div class="side">${extra}</div></div>`;

  // Grid
  const grid: string[] = [`<div class="hcell"></div>`, ...sprints.map((sp) => sprintHead(sp, true))];
  grid.push(`<div class="hcell"><b>${i18n("milestone")}</b><div class="dates">${i18n("dimensionClose")}</div></div>`);
  dims.forEach((d, di) => {
    const colour = dimColour(d);
    grid.push(dimSide(d, di + 1, escapeHtml(d.goal)));
    for (const sp of sprints) {
      const own = sp.tasks.filter((t) => t.dimPos === di + 1);
      const artCount = own.reduce((n, t) => n + t.arts.length, 0);
      grid.push(
        `<div class="cell">${own.map((t) => taskButton(t) + pills(t)).join("")}` +
          (artCount > 0 ? `<div class="artcount">${i18nText(composed.artifacts(artCount))}</div>` : "") +
          "</div>",
      );
    }
    const msN = sprintNumber(d.milestone?.sprint);
    const msSprint = sprints.find((sp) => sp.n === msN) ?? sprints[sprints.length - 1];
    const state = MILESTONE_LABEL[dimensionState(p, d)];
    const when = msSprint
      ? `<div class="dates">${i18nText(joinText(msSprint.endDate, " · ", label("sprintN"), ` ${msSprint.n}`))}</div>`
      : "";
    grid.push(
      `<div class="cell ms"><i class="diamond" style="--c:${colour}"></i><b>${escapeHtml(d.milestone?.title)}</b>${when}` +
        `<span class="badge ms-${state}">${i18n(state)}</span></div>`,
    );
  });
  const notScheduled =
    unscheduled.length > 0
      ? `<section class="card"><h2>${i18n("notScheduled")}</h2>${unscheduled.map((t) => taskButton(t) + pills(t)).join("")}</section>`
      : "";

  // Bars
  const bars: string[] = [`<div class="hcell"></div>`, ...sprints.map((sp) => sprintHead(sp, false))];
  dims.forEach((d, di) => {
    const colour = dimColour(d);
    const own = tasks.filter((t) => t.dimPos === di + 1);
    const doneCount = own.filter((t) => t.status === "done").length;
    bars.push(dimSide(d, di + 1, `${doneCount}/${own.length} ${i18n("tasksDone")}`));
    const holding = sprints.map((sp) => sp.tasks.some((t) => t.dimPos === di + 1));
    const first = holding.indexOf(true);
    const last = holding.lastIndexOf(true);
    sprints.forEach((sp, si) => {
      const inCell = sp.tasks.filter((t) => t.dimPos === di + 1);
      let inner = "";
      if (inCell.length > 0) {
        const kind = inCell.some((t) => t.status === "risk") ? " st-risk" : inCell.every((t) => t.status === "done") ? " st-done" : "";
        const sum = inCell.reduce((n, t) => n + t.pts, 0);
        inner = `<div class="span-bar${kind}" style="--c:${colour}">${escapeHtml(inCell.map((t) => t.id).join(" · "))} <b>${sum}p</b></div>`;
      } else if (first >= 0 && si > first && si < last) {
        inner = `<div class="span-line" style="--c:${colour}"></div>`;
      }
      bars.push(`<div>${inner}</div>`);
    });
  });

  // Columns
  const colCard = (t: PageTask) =>
    `<button type="button" class="task st-${t.status}" data-panel="${escapeHtml(t.panel)}"><b>${escapeHtml(t.id)}</b>${escapeHtml(t.task.dim)} <em>${t.pts}p</em><br>${escapeHtml(t.task.title)}</button>`;
  const colBody = (list: PageTask[]) => (list.length > 0 ? list.map(colCard).join("") : `<p class="muted">${i18n("nothingHere")}</p>`);
  const cols: string[] = [];
  if (unscheduled.length > 0) {
    cols.push(
      `<div class="cell"><div class="hcell"><b>${i18n("noSprintYet")}</b><div class="dates">${i18nText(composed.waiting(unscheduled.length))}</div></div>${colBody(unscheduled)}</div>`,
    );
  }
  for (const sp of sprints) cols.push(`<div class="cell">${sprintHead(sp, true)}${colBody(sp.tasks)}</div>`);

  // Panels
  const row = (key: LabelKey, value: string) => `<dt>${i18n(key)}</dt><dd>${value}</dd>`;
  const sprintValue = (t: PageTask) => (t.sprint !== null ? sprintName(t.sprint) : i18n("noSprintYet"));
  const dimValue = (t: PageTask) => escapeHtml(`${text(t.task.dim)} · ${text(t.dim?.name)}`);
  const panels: string[] = [];
  for (const t of tasks) {
    const owner = ownerName(ctx, t.task.owner);
    const artRows = t.arts.length
      ? t.arts
          .map(
            (k) =>
              `<button type="button" data-panel="${escapeHtml(panelId(t.pos, t.task.id, k.key))}">${escapeHtml(`${k.code} · ${k.name}`)}</button>`,
          )
          .join("")
      : i18n("noArtifacts");
    panels.push(
      `<article class="panel" id="${escapeHtml(t.panel)}" hidden><div class="eyebrow">${escapeHtml(t.id)} · D${t.dimPos} · ${i18n(STATUS_LABEL[t.status]!)}</div>` +
        `<h2>${escapeHtml(t.task.title)}</h2><dl>` +
        row("sprintN", sprintValue(t)) +
        row("points", `${t.pts} ${t.pts === 1 ? "pt" : "pts"}`) +
        row("dimension", dimValue(t)) +
        row("owner", owner ? escapeHtml(owner) : i18n("unassigned")) +
        row("deliverable", escapeHtml(t.task.deliverable)) +
        row("artifactsLabel", artRows) +
        "</dl></article>",
    );
    for (const k of t.arts) {
      panels.push(
        `<article class="panel" id="${escapeHtml(panelId(t.pos, t.task.id, k.key))}" hidden>` +
          `<button type="button" data-panel="${escapeHtml(t.panel)}">← ${escapeHtml(t.id)}</button>` +
          `<div class="eyebrow">${escapeHtml(k.code)}</div><h2>${escapeHtml(k.name)}</h2><dl>` +
          row("producedBy", escapeHtml(`${t.id} · ${text(t.task.title)}`)) +
          row("sprintN", sprintValue(t)) +
          row("dimension", dimValue(t)) +
          row("state", i18n(STATUS_LABEL[t.status]!)) +
          `</dl><p class="muted">${i18n("artifactNote")}</p></article>`,
      );
    }
  }

  const present = new Set(tasks.map((t) => t.status));
  const legend = LEGEND_ORDER.filter((st) => present.has(st))
    .map((st) => `<span><i class="st-${st}"></i>${i18n(STATUS_LABEL[st]!)}</span>`)
    .join("");
  const summary = [
    `<span><b>${s.sprint}/${s.sprints}</b> ${i18n("sprintNow")}</span>`,
    `<span><b>${s.done.length}/${s.live.length}</b> ${i18n("tasksDone")}</span>`,
    `<span><b>${s.pct}%</b> ${i18n("ofThePoints")}</span>`,
  ].join("");
  const risks = s.risks.length
    ? `<section class="card"><h2>${i18n("risks")}</h2>${s.risks.map((r) => `<p class="risk">${impactChip(r.impact)}${escapeHtml(riskLine(r))}</p>`).join("")}</section>`
    : "";
  const company = ctx.company ? `${escapeHtml(companyShort(ctx.company))} ` : "";

  const body = [
    '<main class="page wide">',
    `<div class="eyebrow">${i18n("program")} · ${company}${escapeHtml(p.name)}</div>`,
    `<div class="head"><h1>${i18n("sprintRoadmap")}</h1><div class="legend">${legend}</div><div class="summary">${summary}</div></div>`,
    `<div class="controls" role="group"><span>${i18n("howToLook")}</span>` +
      `<button type="button" data-view="grid" aria-selected="true">${i18n("gridView")}</button>` +
      `<button type="button" data-view="bars" aria-selected="false">${i18n("barsView")}</button>` +
      `<button type="button" data-view="cols" aria-selected="false">${i18n("colsView")}</button>` +
      `<button type="button" data-toggle="art" aria-pressed="false">${i18n("artifactsLabel")}</button></div>`,
    `<section class="view view-grid" data-for="grid"><div class="grid" style="--cols:${Math.max(1, count)}">${grid.join("")}</div>${notScheduled}</section>`,
    `<section class="view view-bars" data-for="bars" hidden><div class="bars" style="--cols:${Math.max(1, count)}">${bars.join("")}</div></section>`,
    `<section class="view view-cols" data-for="cols" hidden><div class="cols" style="--cols:${Math.max(1, cols.length)}">${cols.join("")}</div></section>`,
    risks,
    `<p class="foot">${escapeHtml(p.outcome)} · ${i18nText(joinText(label("updated"), " ", longDate(ctx.today)))} · Zarn</p>`,
    "</main>",
    `<div class="dock" id="dock" hidden><div class="dock-card"><button type="button" class="dock-close">${i18n("closeLabel")}</button>${panels.join("")}</div></div>`,
  ].join("\n");
  return documentShell(`${text(p.name)} · sprint roadmap`, ctx.company?.color, body, STYLE, ROADMAP_SCRIPT);
}
