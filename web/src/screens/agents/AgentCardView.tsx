// One agent on the agents screen: status, name, account, base, reach, edits, last and next run.
import type { AgentCard } from "../../model/agents/agents";
import { useCssVars } from "../css-vars";
import { AGENTS_UI } from "./strings";

export interface AgentCardProps {
  card: AgentCard;
  /** Without it (the chief of staff before it exists) the card has no run controls. */
  onRun?(): void;
  onStop?(): void;
  onOpen?(): void;
}

export function AgentCardView({ card, onRun, onStop, onOpen }: AgentCardProps) {
  const ref = useCssVars<HTMLElement>({ "--dot": card.color || null });
  return (
    <article ref={ref} className={`ag-card${card.live ? " is-live" : ""}${card.warn ? " is-warn" : ""}`} data-agent={card.id}>
      <header className="ag-card-head">
        <span className="ag-dot" aria-hidden="true" />
        <h3 className="ag-name" aria-level={2}>
          {card.name}
        </h3>
        <span className="ag-status">{card.status}</span>
      </header>
      <p className="ag-blurb">{card.blurb}</p>
      <dl className="ag-facts">
        <div>
          <dt className="ag-base">{card.base}</dt>
          <dd className="ag-edits">{card.edits}</dd>
        </div>
        <div>
          <dt className="ag-account">{card.account}</dt>
          <dd className="ag-reach">{card.reach}</dd>
        </div>
        <div>
          <dt>{AGENTS_UI.last}</dt>
          <dd className="ag-last">{card.last}</dd>
        </div>
        <div>
          <dt>{AGENTS_UI.next}</dt>
          <dd className="ag-next">{card.next}</dd>
        </div>
      </dl>
      <div className="ag-actions">
        {!onRun ? null : card.live ? (
          <button type="button" className="zdx-button" onClick={onStop}>
            {AGENTS_UI.stop}
          </button>
        ) : (
          <button type="button" className="zdx-button zdx-primary" onClick={onRun}>
            {AGENTS_UI.runNow}
          </button>
        )}
        {onOpen && (
          <button type="button" className="zdx-button" onClick={onOpen}>
            {AGENTS_UI.open}
          </button>
        )}
      </div>
    </article>
  );
}
