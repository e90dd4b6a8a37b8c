// One agent run in the chat and on the agents screen: who, how long, its steps, and Stop.
import type { RunCard } from "../../model/agents/chat";
import { CHAT_TEXT } from "../../model/agents/chat";
import { useCssVars } from "../css-vars";
import { StepsList } from "./StepsList";

export function RunCardView({ card, onStop }: { card: RunCard; onStop(agentId: string): void }) {
  const ref = useCssVars<HTMLDivElement>({ "--dot": card.color || null });
  return (
    <div ref={ref} className={`ch-run${card.running ? " is-running" : ""}`} data-run={card.id}>
      <div className="ch-run-head">
        <span className="ch-run-dot" aria-hidden="true" />
        <span className="ch-run-name">{card.name}</span>
        <span className={`ch-badge is-${card.running ? "working" : card.badge === CHAT_TEXT.done ? "done" : "failed"}`}>{card.badge}</span>
        {card.meta && <span className="ch-run-meta">{card.meta}</span>}
        {card.running && (
          <button type="button" className="zdx-button ch-stop" title={CHAT_TEXT.stopTitle} onClick={() => onStop(card.agentId)}>
            {CHAT_TEXT.stop}
          </button>
        )}
      </div>
      {card.summary && <p className="ch-run-summary">{card.summary}</p>}
      {card.running && card.steps.length === 0 && <p className="ch-run-starting">{CHAT_TEXT.starting}</p>}
      <StepsList steps={card.steps} live={card.running} />
    </div>
  );
}
