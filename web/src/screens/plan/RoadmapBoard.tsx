// The Roadmap tab: the plan as a grid, bars or columns, with the task detail panel.
import { useMemo, type RefObject } from "react";
import { countLabel } from "../../model/core/frame";
import type { DimRow } from "../../model/plans/plan";
import type { PlanView } from "../../model/plans/plan-section";
import { useLayer } from "../common/layers";
import { useCssVars } from "../css-vars";
import { ArtChip, Dot, DropZone, LoadBar, TaskCard } from "./parts";
import { PLAN_UI } from "./strings";
import { onArrowKeys, rovingTabIndex } from "../common/arrow-keys";

const U = PLAN_UI.board;

function BarCell({ row, i }: { row: DimRow; i: number }) {
  const cell = row.cells[i]!;
  const ref = useCssVars<HTMLDivElement>({ "--dim": row.color || null });
  return (
    <div ref={ref as RefObject<HTMLDivElement>} className="pl-bar-cell">
      {cell.bar && (
        <span className={`pl-bar${cell.bar.done ? " is-done" : ""}${cell.bar.risk ? " is-risk" : ""}`}>
          {cell.bar.label} · {cell.bar.pts}p
        </span>
      )}
      {cell.line && <span className="pl-bar-line" aria-hidden="true" />}
    </div>
  );
}

function Detail({ plan }: { plan: PlanView }) {
  const d = plan.detail!;
  const close = () => plan.setUi({ rmTask: null, rmArt: null });
  useLayer(close);
  const art = plan.artView && plan.artView.taskId === d.id ? plan.artView : null;
  const D = PLAN_UI.detail;
  return (
    <aside className="pl-detail" aria-label={`${d.id} · ${d.title}`}>
      <div className="pl-row pl-spread">
        <span className="pl-row">
          <strong>{d.id}</strong>
          <span className="pl-muted">{d.dim}</span>
          <span className={`pl-status is-${d.status}`}>{d.statusLabel}</span>
        </span>
        <button type="button" className="pl-x" aria-label={PLAN_UI.close} onClick={close}>
          ×
        </button>
      </div>
      {art ? (
        <div className="pl-stack">
          <div className="pl-row">
            <ArtChip code={art.code} fg={art.fg} bg={art.bg} />
            <strong>{art.name}</strong>
          </div>
          <dl className="pl-dl">
            <dt>{D.from}</dt>
            <dd>{art.taskId}</dd>
            <dt>{D.sprint}</dt>
            <dd>{art.sprint}</dd>
            <dt>{D.dimension}</dt>
            <dd>{art.dim}</dd>
            <dt>{D.state}</dt>
            <dd>{art.status}</dd>
          </dl>
          <p className="pl-muted">{D.note(art.taskId, art.name)}</p>
          <button type="button" className="zdx-button" onClick={() => plan.setUi({ rmArt: null })}>
            {D.back(art.taskId)}
          </button>
        </div>
      ) : (
        <div className="pl-stack">
          <h3>{d.title}</h3>
          <dl className="pl-dl">
            <dt>{D.sprint}</dt>
            <dd>{d.sprintLabel}</dd>
            <dt>{D.points}</dt>
            <dd>{countLabel(d.pts, "pt")}</dd>
            <dt>{D.dimension}</dt>
            <dd>
              {d.dim} · {d.dimName}
            </dd>
            <dt>{D.owner}</dt>
            <dd>{plan.ownerName(d.owner) ?? D.unassigned}</dd>
            <dt>{D.deliverable}</dt>
            <dd>{d.deliverable}</dd>
          </dl>
          <h4>{D.artifacts}</h4>
          {d.arts.length === 0 ? (
            <p className="pl-muted">{D.none}</p>
          ) : (
            <div className="pl-row pl-wrap">
              {d.arts.map((a) => (
                <button key={a.key} type="button" className="zdx-button" onClick={() => plan.setUi({ rmArt: `${d.id}-${a.key}` })}>
                  {a.code} · {a.name}
                </button>
              ))}
            </div>
          )}
          <div className="pl-row">
            <button type="button" className="zdx-button" disabled={!d.canPrev} onClick={() => plan.onPrev(d.id)}>
              {D.earlier}
            </button>
            <button type="button" className="zdx-button" disabled={!d.canNext} onClick={() => plan.onNext(d.id)}>
              {d.nextLabel}
            </button>
          </div>
        </div>
      )}
    </aside>
  );
}

export function RoadmapBoard({ plan }: { plan: PlanView }) {
  const { core } = plan;
  const open = (id: string) => plan.setUi({ rmTask: id, rmArt: null });
  const narrow = plan.detail !== null;
  const gridRef = useCssVars<HTMLDivElement>({
    "--cols": narrow ? core.roadmapTemplateNarrow : core.roadmapTemplate,
    "--min": narrow ? "700px" : "900px",
  });
  const boardRef = useCssVars<HTMLDivElement>({ "--cols": core.boardTemplate });
  const artColours = useMemo(() => new Map(core.artGroups.map((g) => [g.kind, { fg: g.fg, bg: g.bg }])), [core.artGroups]);
  const views = [
    ["grid", ...U.grid],
    ["bars", ...U.bars],
    ["cols", ...U.cols],
  ] as const;
  const sprintHead = (c: (typeof core.sprintCols)[number]) => (
    <div key={c.id} className={`pl-head-cell${c.isCurrent ? " is-current" : ""}`}>
      <strong>{c.name}</strong> <span className="pl-muted">{c.statusLabel}</span>
      <div className="pl-muted">{c.dates}</div>
      <LoadBar pct={c.pct} over={c.over} />
      <div className={c.over ? "pl-warn" : "pl-muted"}>
        {c.capLabel} {c.overLabel}
      </div>
    </div>
  );
  return (
    <div className="pl-stack">
      <header className="pl-row pl-spread pl-wrap">
        <div>
          <div className="pl-eyebrow">{U.head(String(plan.program.name ?? ""))}</div>
          <h2>{U.title}</h2>
          <div className="pl-row pl-wrap pl-legend">
            {U.legend.map(([key, label]) => (
              <span key={key} className={`pl-status is-${key}`}>
                {label}
              </span>
            ))}
          </div>
        </div>
        <div className="pl-row pl-wrap">
          <div role="radiogroup" aria-label={U.views} className="pl-row" onKeyDown={onArrowKeys}>
            {views.map(([id, label, title]) => (
              <button
                key={id}
                type="button"
                role="radio"
                aria-checked={plan.rmView === id}
                tabIndex={rovingTabIndex(plan.rmView === id)}
                title={title}
                className={`pl-chip${plan.rmView === id ? " is-on" : ""}`}
                onClick={() => plan.setUi({ rmView: id })}
              >
                {label}
              </button>
            ))}
          </div>
          <button
            type="button"
            className={`pl-chip${plan.rmArts ? " is-on" : ""}`}
            aria-pressed={plan.rmArts}
            onClick={() => plan.setUi({ rmArts: !plan.rmArts })}
          >
            {U.artifacts}
          </button>
          <button type="button" className="zdx-button" onClick={plan.exportWorkbook}>
            {U.exportXlsx}
          </button>
          <button type="button" className="zdx-button" onClick={plan.onReplan}>
            {U.replan}
          </button>
        </div>
      </header>
      <div className={`pl-board-wrap${narrow ? " has-detail" : ""}`}>
        <div className="pl-board-scroll">
          {plan.rmView === "cols" ? (
            <div ref={boardRef} className="pl-columns">
              <DropZone target={core.backlogCol.target} onDrop={plan.onDrop} className="pl-col" label={U.noSprintYet}>
                <h3>{U.noSprintYet}</h3>
                <div className="pl-muted">{U.waiting(core.backlogCol.count)}</div>
                {core.backlogCol.empty && <p className="pl-muted">{U.nothingHere}</p>}
                {core.backlogCol.tasks.map((t) => (
                  <TaskCard key={t.id} task={t} onOpen={open} showArts={plan.rmArts} artColours={artColours} compact />
                ))}
              </DropZone>
              {core.sprintCols.map((c) => (
                <DropZone key={c.id} target={c.target} onDrop={plan.onDrop} className="pl-col" label={c.name}>
                  {sprintHead(c)}
                  {c.empty && <p className="pl-muted">{U.nothingHere}</p>}
                  {c.tasks.map((t) => (
                    <TaskCard key={t.id} task={t} onOpen={open} showArts={plan.rmArts} artColours={artColours} compact />
                  ))}
                </DropZone>
              ))}
            </div>
          ) : (
            <div ref={gridRef} className="pl-roadmap">
              <div className="pl-head-cell" />
              {core.sprintCols.map(sprintHead)}
              <div className="pl-head-cell">
                <strong>{U.milestone}</strong>
                <div className="pl-muted">{U.dimClose}</div>
              </div>
              {core.dims.map((row) => (
                <div key={row.id} className="pl-roadmap-row" data-dim={row.id}>
                  <div className="pl-row-head">
                    <span className="pl-row">
                      <Dot color={row.color} />
                      <strong>{row.id}</strong> {row.name}
                    </span>
                    <div className="pl-muted">{row.goal}</div>
                    {plan.rmView === "bars" && <div className="pl-muted">{row.doneLabel}</div>}
                  </div>
                  {row.cells.map((cell, i) => (
                    <DropZone
                      key={cell.sprintId}
                      target={cell.target}
                      onDrop={plan.onDrop}
                      className="pl-cell"
                      label={`${row.id} · ${core.sprintCols[i]!.name}`}
                    >
                      {plan.rmView === "bars" ? (
                        <BarCell row={row} i={i} />
                      ) : (
                        cell.tasks.map((t) => (
                          <TaskCard key={t.id} task={t} onOpen={open} showArts={plan.rmArts} artColours={artColours} compact />
                        ))
                      )}
                    </DropZone>
                  ))}
                  <div className="pl-ms-cell">
                    <strong>{row.msTitle}</strong>
                    <div className="pl-muted">{plan.rmView === "bars" ? row.msSprintOrDate : `${row.msDate} · ${row.msSprint}`}</div>
                    <span className={`pl-badge${row.msWarn ? " is-warn" : ""}`}>{row.msLabel}</span>
                  </div>
                </div>
              ))}
            </div>
          )}
        </div>
        {plan.detail && <Detail plan={plan} />}
      </div>
    </div>
  );
}
