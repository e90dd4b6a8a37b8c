// The Overview, Create, Tasks, Planning, Sprint and Artifacts tabs.
import { useEffect, useState } from "react";
import type { PlanView } from "../../model/plans/plan-section";
import { PLAN_TEXT } from "../../model/plans/plan-text";
import { ArtChip, Dot, DropZone, Empty, LoadBar, TaskCard } from "./parts";
import type { OpenDialog } from "./PlanDialogs";
import { PLAN_UI } from "./strings";
import { onArrowKeys, rovingTabIndex } from "../common/arrow-keys";

const U = PLAN_UI;

export function Overview({ plan }: { plan: PlanView }) {
  const { core } = plan;
  const cs = core.currentSprint;
  const s = core.planStats;
  return (
    <div className="pl-grid2">
      <section className="pl-card-box" aria-label={U.overview.current}>
        <h3 aria-level={2}>{U.overview.current}</h3>
        {cs && (
          <>
            <div className="pl-row">
              <strong className="pl-big">{cs.title}</strong>
              <span className="pl-badge">{cs.badge}</span>
            </div>
            <div className="pl-figures">
              <span>
                <b>{cs.days}</b> {cs.daysCaption}
              </span>
              <span>
                <b>{cs.ptsLabel}</b> {U.overview.points}
              </span>
              <span>
                <b>{cs.taskCount}</b> {U.overview.tasks}
              </span>
              <span>
                <b>{cs.artCount}</b> {U.overview.artifacts}
              </span>
            </div>
            <dl className="pl-dl">
              <dt>{U.overview.review}</dt>
              <dd>{cs.review}</dd>
              <dt>{U.overview.retro}</dt>
              <dd>{cs.retro}</dd>
              <dt>{U.overview.demo}</dt>
              <dd>{cs.demo}</dd>
            </dl>
          </>
        )}
      </section>
      <section className="pl-card-box" aria-label={U.overview.nextMs}>
        <h3 aria-level={2}>{U.overview.nextMs}</h3>
        <div className="pl-row">
          {core.nextMs.color && <Dot color={core.nextMs.color} />}
          <strong>{core.nextMs.title}</strong>
        </div>
        <p className="pl-muted">
          {core.nextMs.date}
          {core.nextMs.dimName && ` · ${core.nextMs.dimName}`}
          {core.nextMs.label && ` · ${core.nextMs.label}`}
        </p>
        <h3 aria-level={2}>{U.overview.delivered}</h3>
        <p>
          <b className="pl-big">{s.pts}</b> <span className="pl-muted">{U.overview.across(s.sprintsDone)}</span>
        </p>
        <div className="pl-figures">
          <span>
            <b>
              {s.closed}/{s.tasks}
            </b>{" "}
            {U.overview.closed}
          </span>
          <span>
            <b>
              {s.artReady}/{s.artifacts}
            </b>{" "}
            {U.overview.ready}
          </span>
          <span>
            <b>
              {s.dimsRisk}/{s.dims}
            </b>{" "}
            {U.overview.atRisk}
          </span>
        </div>
      </section>
      <section className="pl-card-box" aria-label={U.overview.milestones}>
        <div className="pl-row pl-spread">
          <h3 aria-level={2}>{U.overview.milestones}</h3>
          <button type="button" className="zdx-button" onClick={() => plan.setUi({ planTab: "roadmap" })}>
            {U.overview.viewRoadmap}
          </button>
        </div>
        <ul className="pl-list">
          {core.dims.map((d) => (
            <li key={d.id} className="pl-row">
              <Dot color={d.color} />
              <span className="pl-grow">
                {d.id} · {d.name} — {d.msTitle}
              </span>
              <span className="pl-muted">
                {d.msDate} · {d.msSprint}
              </span>
              <span className={`pl-badge${d.msWarn ? " is-warn" : ""}`}>{d.msLabel}</span>
            </li>
          ))}
        </ul>
      </section>
      <section className="pl-card-box" aria-label={U.overview.attention}>
        <h3 aria-level={2}>{U.overview.attention}</h3>
        {core.attentionItems.length === 0 ? (
          <p className="pl-muted">{U.overview.nothing}</p>
        ) : (
          <ul className="pl-list">
            {core.attentionItems.map((a) => (
              <li key={a.title}>
                <strong>{a.title}</strong>
                <p className="pl-muted">{a.text}</p>
              </li>
            ))}
          </ul>
        )}
        <h3 aria-level={2}>{U.overview.recent}</h3>
        {core.recentArtifacts.length === 0 ? (
          <p className="pl-muted">{U.overview.noArtifacts}</p>
        ) : (
          <ul className="pl-list">
            {core.recentArtifacts.map((a) => (
              <li key={a.id} className="pl-row">
                <ArtChip code={a.code} fg={a.fg} bg={a.bg} />
                <span className="pl-grow">{a.title}</span>
                <span className="pl-muted">{a.status}</span>
              </li>
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}

function OutcomeField({ plan }: { plan: PlanView }) {
  // The field keeps what is typed; a reload does not reset it while it has the focus.
  const stored = typeof plan.program.outcome === "string" ? plan.program.outcome : "";
  const [text, setText] = useState(stored);
  const [editing, setEditing] = useState(false);
  useEffect(() => {
    if (!editing) setText(stored);
  }, [stored, editing, plan.program.id]);
  return (
    <textarea
      className="pl-outcome"
      aria-label={U.create.outcome}
      value={text}
      disabled={!plan.planReal}
      onFocus={() => setEditing(true)}
      onBlur={() => setEditing(false)}
      onChange={(e) => {
        setText(e.target.value);
        plan.onOutcome(e.target.value);
      }}
    />
  );
}

export function Create({ plan, open }: { plan: PlanView; open: OpenDialog }) {
  const { core } = plan;
  return (
    <div className="pl-stack">
      <header>
        <h2>{U.create.title}</h2>
        <p className="pl-muted">{U.create.line}</p>
      </header>
      <section className="pl-card-box">
        <h3>{U.create.outcome}</h3>
        <OutcomeField plan={plan} />
      </section>
      <section className="pl-card-box" aria-label={U.create.dims}>
        <h3>{U.create.dims}</h3>
        <p className="pl-muted">{U.create.dimsLine}</p>
        <ul className="pl-list">
          {core.dims.map((d) => (
            <li key={d.id} className="pl-row" data-dim={d.id}>
              <Dot color={d.color} />
              <span className="pl-grow">
                <strong>
                  {d.id} · {d.name}
                </strong>
                <span className="pl-muted"> — {d.goal}</span>
              </span>
              <button type="button" className="zdx-button" onClick={() => open({ kind: "editDim", id: d.id })}>
                {U.create.edit}
              </button>
              <button type="button" className="zdx-button" onClick={() => open({ kind: "removeDim", id: d.id })}>
                {U.create.remove}
              </button>
            </li>
          ))}
        </ul>
        <button type="button" className="zdx-button" onClick={() => open({ kind: "addDim" })}>
          {U.create.addDim}
        </button>
      </section>
      <section className="pl-card-box" aria-label={U.create.cadence}>
        <h3>{U.create.cadence}</h3>
        <ul className="pl-list pl-cadence">
          {core.cadence.map((c) => (
            <li key={c.id} className={c.isCurrent ? "is-current" : undefined}>
              <strong>{c.name}</strong> <span className="pl-muted">{c.dates}</span>
            </li>
          ))}
        </ul>
        <p className="pl-muted">{core.cadenceNote}</p>
        <p className="pl-muted">{core.horizon}</p>
        <div className="pl-row pl-wrap">
          <button type="button" className="zdx-button" onClick={plan.onAddSprint}>
            {U.create.addSprint}
          </button>
          <span className="pl-row">
            {U.create.capacity}
            <button type="button" className="zdx-button" aria-label={U.create.capDown} onClick={plan.onCapDown}>
              −
            </button>
            <b data-testid="plan-capacity">{core.planStats.capacity}</b>
            <button type="button" className="zdx-button" aria-label={U.create.capUp} onClick={plan.onCapUp}>
              +
            </button>
          </span>
          <button type="button" className="zdx-button" onClick={() => open({ kind: "cadence" })}>
            {U.create.settings}
          </button>
          <button type="button" className="zdx-button pl-danger" disabled={!plan.planReal} onClick={() => open({ kind: "deleteProgram" })}>
            {U.create.deleteProgram}
          </button>
        </div>
      </section>
      <section className="pl-card-box">
        <h3>{U.create.generate}</h3>
        <p className="pl-muted">{U.create.generateLine}</p>
        <button type="button" className="zdx-button zdx-primary" onClick={plan.onGenerate}>
          {U.create.generate}
        </button>
      </section>
      <section className="pl-card-box" aria-label={U.create.milestones}>
        <h3>{U.create.milestones}</h3>
        <ul className="pl-list">
          {core.dims.map((d) => (
            <li key={d.id} className="pl-row">
              <Dot color={d.color} />
              <span className="pl-grow">
                {d.msTitle} · {d.msSprint}
              </span>
              <span className="pl-muted">
                {d.taskLabel} · {d.artCount} {U.overview.artifacts}
              </span>
            </li>
          ))}
        </ul>
      </section>
    </div>
  );
}

export function Tasks({ plan, open }: { plan: PlanView; open: OpenDialog }) {
  const hasTeam = plan.team.length > 0;
  return (
    <div className="pl-stack pl-tasks">
      <header className="pl-row pl-spread">
        <div>
          <h2>{U.tasks.title}</h2>
          <p className="pl-muted">{U.tasks.line}</p>
        </div>
        <button type="button" className="zdx-button zdx-primary" onClick={() => open({ kind: "addTask" })}>
          {U.tasks.add}
        </button>
      </header>
      <div className="pl-row pl-wrap" role="radiogroup" aria-label={U.tasks.title} onKeyDown={onArrowKeys}>
        {plan.filters.map((f) => (
          <button
            key={f.id}
            type="button"
            role="radio"
            aria-checked={f.active}
            tabIndex={rovingTabIndex(f.active)}
            className={`pl-chip${f.active ? " is-on" : ""}`}
            onClick={f.onPick}
          >
            {f.label}
          </button>
        ))}
        <span className="pl-muted">{plan.taskCountLabel}</span>
      </div>
      {plan.taskRows.length === 0 ? (
        <p className="pl-muted">{U.tasks.empty}</p>
      ) : (
        <table className="pl-table">
          <thead>
            <tr>
              {U.tasks.head.map((h, i) => (
                <th key={i}>{h}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {plan.taskRows.map((t) => {
              const row = plan.rowActions(t.id);
              return (
                <tr key={t.id} data-task-row={t.id} className={`is-${t.status}`}>
                  <td>
                    <strong>
                      {t.id} · {t.title}
                    </strong>
                    <div className="pl-muted">{t.deliverable}</div>
                  </td>
                  <td>
                    <span className="pl-row">
                      <Dot color={t.dimColor} /> {t.dim}
                    </span>
                  </td>
                  <td>
                    <select
                      aria-label={`${U.detail.sprint} ${t.id}`}
                      value={t.sprint ?? ""}
                      onChange={(e) => plan.onSprintChange(t.id, e.target.value)}
                    >
                      {plan.core.sprintOptions.map((o) => (
                        <option key={o.value} value={o.value}>
                          {o.label}
                        </option>
                      ))}
                    </select>
                  </td>
                  <td>
                    <select
                      aria-label={`${U.detail.points} ${t.id}`}
                      value={String(t.pts)}
                      onChange={(e) => plan.onPtsChange(t.id, e.target.value)}
                    >
                      {!plan.core.pointOptions.some((o) => o.value === t.pts) && <option value={String(t.pts)}>{t.ptsLabel}</option>}
                      {plan.core.pointOptions.map((o) => (
                        <option key={o.value} value={String(o.value)}>
                          {o.label}
                        </option>
                      ))}
                    </select>
                  </td>
                  <td>
                    <span className={`pl-status is-${t.status}`}>{t.statusLabel}</span>
                  </td>
                  <td>
                    {hasTeam && (
                      <select
                        aria-label={`${U.tasks.owner} ${t.id}`}
                        value={t.owner ?? ""}
                        onChange={(e) => plan.onOwner(t.id, e.target.value)}
                      >
                        <option value="">{U.tasks.unassigned}</option>
                        {plan.team.map((p) => (
                          <option key={p.id} value={p.id}>
                            {p.name}
                          </option>
                        ))}
                      </select>
                    )}
                    {hasTeam && <div className="pl-muted">{plan.ownerName(t.owner) ? U.tasks.owner : U.tasks.noOwner}</div>}
                  </td>
                  <td>
                    <span className="pl-row pl-wrap">
                      {t.proposed && (
                        <>
                          <button type="button" className="zdx-button" onClick={() => plan.onAccept(t.id)}>
                            {U.tasks.accept}
                          </button>
                          <button type="button" className="zdx-button" onClick={() => plan.onDiscard(t.id)}>
                            {U.tasks.discard}
                          </button>
                        </>
                      )}
                      {row && row.canBreakDown && (
                        <button type="button" className="zdx-button" onClick={row.onBreakDown}>
                          {PLAN_TEXT.breakDown}
                        </button>
                      )}
                      {row && row.piecesLabel && (
                        <>
                          <span className="pl-muted">{row.piecesLabel}</span>
                          <button type="button" className="zdx-button" onClick={row.onAcceptAll}>
                            {PLAN_TEXT.acceptAll}
                          </button>
                          <button type="button" className="zdx-button" onClick={row.onKeep}>
                            {row.keepLabel}
                          </button>
                        </>
                      )}
                      {row && (
                        <button type="button" className="zdx-button pl-danger" onClick={() => open({ kind: "deleteTask", id: t.id })}>
                          {PLAN_TEXT.delete}
                        </button>
                      )}
                    </span>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </div>
  );
}

export function Planning({ plan }: { plan: PlanView }) {
  const { core } = plan;
  const arrows = { onPrev: plan.onPrev, onNext: plan.onNext };
  return (
    <div className="pl-stack">
      <header className="pl-row pl-spread">
        <div>
          <h2>{U.planning.title}</h2>
          <p className="pl-muted">{U.planning.line}</p>
        </div>
        <span className="pl-row">
          <button type="button" className="zdx-button zdx-primary" onClick={plan.onAutoPlan}>
            {U.planning.suggest}
          </button>
          <button type="button" className="zdx-button" onClick={() => plan.setUi({ planTab: "roadmap" })}>
            {U.planning.roadmapView}
          </button>
        </span>
      </header>
      <div className="pl-board">
        <DropZone
          target={core.backlogCol.target}
          onDrop={plan.onDrop}
          className="pl-col"
          label={U.planning.unassigned(core.backlogCol.count)}
        >
          <h3>{U.planning.unassigned(core.backlogCol.count)}</h3>
          {core.backlogCol.empty && <p className="pl-muted">{U.planning.allPlanned}</p>}
          {core.backlogCol.tasks.map((t) => (
            <TaskCard key={t.id} task={t} arrows={arrows} />
          ))}
        </DropZone>
        {core.sprintCols.map((c) => (
          <DropZone
            key={c.id}
            target={c.target}
            onDrop={plan.onDrop}
            className={`pl-col${c.isCurrent ? " is-current" : ""}`}
            label={c.name}
          >
            <h3>
              {c.name} <span className="pl-muted">· {c.statusLabel}</span>
            </h3>
            <p className="pl-muted">{c.dates}</p>
            <LoadBar pct={c.pct} over={c.over} />
            <p className={c.over ? "pl-warn" : "pl-muted"}>
              {c.capLabel} {c.overLabel}
            </p>
            {c.empty && <p className="pl-muted">{U.planning.nothingPlanned}</p>}
            {c.tasks.map((t) => (
              <TaskCard key={t.id} task={t} arrows={arrows} />
            ))}
          </DropZone>
        ))}
      </div>
    </div>
  );
}

export function SprintTab({ plan }: { plan: PlanView }) {
  const cs = plan.core.currentSprint;
  if (!cs) return <p className="pl-muted">{U.sprint.none}</p>;
  return (
    <div className="pl-stack">
      <header className="pl-row">
        <h2>{cs.title}</h2>
        <span className="pl-badge">{cs.badge}</span>
        <span className="pl-muted">
          {cs.col.dates} · {cs.days} {cs.daysCaption} · {cs.ptsLabel}
        </span>
      </header>
      <section className="pl-card-box">
        <h3>{U.sprint.goal}</h3>
        <p>{cs.goal}</p>
      </section>
      <section className="pl-card-box">
        <h3>{U.sprint.tasks}</h3>
        {cs.col.empty ? <p className="pl-muted">{U.sprint.empty}</p> : cs.col.tasks.map((t) => <TaskCard key={t.id} task={t} />)}
      </section>
      <section className="pl-card-box">
        <h3>{U.sprint.ceremonies}</h3>
        <dl className="pl-dl">
          <dt>{U.sprint.review}</dt>
          <dd>{cs.review}</dd>
          <dt>{U.sprint.retro}</dt>
          <dd>{cs.retro}</dd>
          <dt>{U.sprint.demo}</dt>
          <dd>{cs.demo}</dd>
        </dl>
      </section>
    </div>
  );
}

export function Artifacts({ plan }: { plan: PlanView }) {
  return (
    <div className="pl-stack">
      <header>
        <h2>{U.artifacts.title}</h2>
        <p className="pl-muted">{U.artifacts.line}</p>
      </header>
      {plan.core.artGroups.length === 0 && <p className="pl-muted">{U.artifacts.empty}</p>}
      <div className="pl-grid2">
        {plan.core.artGroups.map((g) => (
          <section key={g.kind} className="pl-card-box" aria-label={g.name}>
            <div className="pl-row">
              <ArtChip code={g.code} fg={g.fg} bg={g.bg} />
              <strong className="pl-grow">{g.name}</strong>
              <span className="pl-muted">{g.countLabel}</span>
            </div>
            <ul className="pl-list">
              {g.items.map((a) => (
                <li key={a.id}>
                  <span>{a.title}</span>
                  <div className="pl-muted">
                    {a.ref} · {a.status}
                  </div>
                </li>
              ))}
            </ul>
          </section>
        ))}
      </div>
      <section className="pl-card-box" aria-label={U.artifacts.sync}>
        {plan.syncRows.map((r) => (
          <div key={r.tool} className="pl-row pl-sync" data-sync={r.tool}>
            <strong>{r.name}</strong>
            <span className="pl-muted">{r.what}</span>
            <span className="pl-grow">{r.text}</span>
            <button type="button" className="zdx-button" onClick={r.onSync}>
              {r.button}
            </button>
          </div>
        ))}
      </section>
    </div>
  );
}
