// The Context, Team and Risks tabs, the draft approval card and the language dialog.
import { useState } from "react";
import { countLabel } from "../../model/core/frame";
import type { PlanView } from "../../model/plans/plan-section";
import { RISK_STATUSES } from "../../model/plans/program-team";
import { Dialog, Dot, Empty, LoadBar } from "./parts";
import type { OpenDialog } from "./PlanDialogs";
import { PLAN_UI } from "./strings";

const U = PLAN_UI;

export function DraftCard({ plan }: { plan: PlanView }) {
  const [more, setMore] = useState(false);
  const d = plan.draft;
  if (!d) return null;
  return (
    <section className="pl-card-box pl-draft" aria-label={d.head}>
      <div className="pl-row pl-spread pl-wrap">
        <div>
          <div className="pl-eyebrow">{d.head}</div>
          <h3>{U.draft.waiting}</h3>
          <div className="pl-muted">{d.figures}</div>
        </div>
        <div className="pl-row">
          <button type="button" className="zdx-button zdx-primary" onClick={() => plan.approveDraft(true)}>
            {U.draft.approve}
          </button>
          <button type="button" className="zdx-button" onClick={() => plan.approveDraft(false)}>
            {U.draft.discard}
          </button>
        </div>
      </div>
      {d.summary && <p>{d.summary}</p>}
      <button type="button" className="pl-link" onClick={() => setMore(!more)}>
        {more ? U.draft.less : U.draft.more}
      </button>
      {more && (
        <div className="pl-stack">
          <h4>{U.draft.why}</h4>
          <ul className="pl-list">
            {d.rationale.map((line, i) => (
              <li key={i}>{line}</li>
            ))}
          </ul>
          {d.dims.map((dim, i) => (
            <div key={i}>
              <strong>{dim.name}</strong>
              <div className="pl-muted">{dim.line}</div>
              <ul className="pl-list">
                {dim.tasks.map((t, k) => (
                  <li key={k}>{t}</li>
                ))}
              </ul>
            </div>
          ))}
        </div>
      )}
    </section>
  );
}

export function LanguageDialog({ plan }: { plan: PlanView }) {
  const close = () => plan.setUi({ planLangOpen: false });
  return (
    <Dialog title={U.language.title} onClose={close}>
      <p>{plan.languageDialog.text}</p>
      <div className="pl-row">
        {plan.languageDialog.choices.map((c, i) => (
          <button
            key={c.code}
            type="button"
            className={`zdx-button${i === 0 ? " zdx-primary" : ""}`}
            onClick={() => void plan.chooseLanguage(c.code)}
          >
            {c.label}
          </button>
        ))}
        <button type="button" className="zdx-button" onClick={close}>
          {U.language.notNow}
        </button>
      </div>
    </Dialog>
  );
}

export function Context({ plan, open }: { plan: PlanView; open: OpenDialog }) {
  const [shown, setShown] = useState<string | null>(null);
  return (
    <div className="pl-stack">
      <header className="pl-row pl-spread">
        <h2>{U.context.title}</h2>
        <button type="button" className="zdx-button zdx-primary" onClick={() => open({ kind: "addContext" })}>
          {U.context.add}
        </button>
      </header>
      {plan.contextDocs.length === 0 ? (
        <Empty title={U.context.emptyTitle} line={U.context.emptyLine} />
      ) : (
        <ul className="pl-list">
          {plan.contextDocs.map((d) => (
            <li key={d.id} className="pl-card-box" data-context={d.id}>
              <div className="pl-row">
                <span className="pl-badge">{d.kind}</span>
                <button type="button" className="pl-link pl-grow" onClick={() => setShown(shown === d.id ? null : d.id)}>
                  {d.title}
                </button>
                <span className="pl-muted">{d.linesLabel}</span>
                <button type="button" className="pl-x" aria-label={U.context.remove(d.title)} onClick={() => plan.removeContext(d.id)}>
                  ×
                </button>
              </div>
              {shown === d.id && <pre className="pl-doc-text">{d.text}</pre>}
            </li>
          ))}
        </ul>
      )}
      <div className="pl-row pl-wrap">
        <button type="button" className="zdx-button zdx-primary" disabled={plan.draftButton.disabled} onClick={plan.onDraft}>
          {plan.draftButton.label}
        </button>
        {plan.draftButton.hint && <span className="pl-muted">{plan.draftButton.hint}</span>}
        {plan.languageLine && (
          <span className="pl-muted">
            {plan.languageLine.text}
            {plan.languageLine.change && (
              <button type="button" className="pl-link" onClick={() => plan.setUi({ planLangOpen: true })}>
                {U.context.change}
              </button>
            )}
          </span>
        )}
      </div>
    </div>
  );
}

export function Team({ plan, open }: { plan: PlanView; open: OpenDialog }) {
  return (
    <div className="pl-stack">
      <header className="pl-row pl-spread">
        <div>
          <h2>{U.team.title}</h2>
          <p className="pl-muted">{U.team.line}</p>
        </div>
        <button type="button" className="zdx-button zdx-primary" onClick={() => open({ kind: "addPerson" })}>
          {U.team.add}
        </button>
      </header>
      {plan.teamRows.length === 0 ? (
        <Empty title={U.team.emptyTitle} line={U.team.emptyLine} />
      ) : (
        <ul className="pl-list">
          {plan.teamRows.map((r) => (
            <li key={r.person.id} className="pl-card-box" data-person={r.person.id}>
              <div className="pl-row">
                <strong>{r.name}</strong>
                <span className="pl-muted pl-grow">{r.role}</span>
                <button type="button" className="zdx-button" onClick={() => open({ kind: "editPerson", id: r.person.id })}>
                  {U.team.edit}
                </button>
                <button type="button" className="zdx-button" onClick={() => plan.removePerson(r.person.id)}>
                  {U.team.remove}
                </button>
              </div>
              <div className="pl-muted">{r.line}</div>
              <LoadBar pct={r.pct} over={r.over} />
              {r.tasks && <div className="pl-muted">{r.tasks}</div>}
              {r.overText && <div className="pl-warn">{r.overText}</div>}
            </li>
          ))}
        </ul>
      )}
      {plan.unowned.length > 0 && (
        <section className="pl-card-box" aria-label={U.team.unowned}>
          <h3>
            {U.team.unowned} <span className="pl-badge">{plan.unowned.length}</span>
          </h3>
          <ul className="pl-list">
            {plan.unowned.map((t) => (
              <li key={t.id} className="pl-row">
                <Dot color={t.dimColor} />
                <span className="pl-grow">{t.title}</span>
                <span className="pl-muted">{countLabel(t.pts, "pt")}</span>
                <select
                  aria-label={`${U.team.assign} ${t.id}`}
                  value=""
                  onChange={(e) => e.target.value && plan.onOwner(t.id, e.target.value)}
                >
                  <option value="">{U.team.assign}</option>
                  {plan.team.map((p) => (
                    <option key={p.id} value={p.id}>
                      {p.name}
                    </option>
                  ))}
                </select>
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}

export function Risks({ plan, open }: { plan: PlanView; open: OpenDialog }) {
  return (
    <div className="pl-stack">
      <header className="pl-row pl-spread pl-wrap">
        <div>
          <h2>{U.risks.title}</h2>
          <p className="pl-muted">{U.risks.line}</p>
        </div>
        <span className="pl-row">
          <button type="button" className="zdx-button" disabled={!plan.hasRoadmapAgent} onClick={plan.askRisks}>
            {U.risks.ask}
          </button>
          <button type="button" className="zdx-button zdx-primary" onClick={() => open({ kind: "logRisk" })}>
            {U.risks.add}
          </button>
        </span>
      </header>
      {plan.riskRows.length === 0 ? (
        <Empty title={U.risks.emptyTitle} line={U.risks.emptyLine} />
      ) : (
        <ul className="pl-list">
          {plan.riskRows.map(({ risk, closed, ownerLine }) => (
            <li key={risk.id} className={`pl-card-box${closed ? " is-faded" : ""}`} data-risk={risk.id}>
              <div className="pl-row pl-wrap">
                <span className={`pl-level is-${String(risk.impact ?? "")}`}>{U.risks.impactBadge(String(risk.impact ?? ""))}</span>
                <span className={`pl-level is-${String(risk.likelihood ?? "")}`}>
                  {U.risks.likelihoodBadge(String(risk.likelihood ?? ""))}
                </span>
                <strong className="pl-grow">{risk.title}</strong>
                <select
                  aria-label={`${U.risks.status} · ${String(risk.title ?? "")}`}
                  value={String(risk.status ?? "open")}
                  onChange={(e) => plan.setRiskStatus(risk.id, e.target.value)}
                >
                  {RISK_STATUSES.map((s) => (
                    <option key={s.id} value={s.id}>
                      {s.label}
                    </option>
                  ))}
                </select>
                <button type="button" className="zdx-button" onClick={() => plan.removeRisk(risk.id)}>
                  {U.risks.remove}
                </button>
              </div>
              {risk.mitigation && <p>{risk.mitigation}</p>}
              <div className="pl-muted">{ownerLine}</div>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
