// A proposal inside the chat history: answered ones show their answer instead of the buttons.
import type { DecisionCard as DecisionCardModel } from "../../model/commitments/queue";
import { useCssVars } from "../css-vars";
import { AnswerButtons } from "./AnswerButtons";
import { ProposalEffect } from "./ProposalEffect";
import { ProposalText } from "./ProposalText";
import { COMMON_UI } from "./strings";

export function DecisionCard({ card }: { card: DecisionCardModel }) {
  const ref = useCssVars<HTMLDivElement>({ "--dot": card.color || null });
  return (
    <div ref={ref} className={`zdx-decision is-${card.state}`} data-proposal={card.id}>
      <div className="zdx-decision-head">
        <span className="zdx-proposal-dot" aria-hidden="true" />
        <span>{card.head}</span>
      </div>
      <ProposalText text={card.text} />
      <ProposalEffect lines={card.effect} />
      <ProposalEffect lines={card.changes ?? []} label={COMMON_UI.changed} />
      {card.state === "open" ? (
        <AnswerButtons yes={card.yes} no={card.no} onYes={card.onYes} onNo={card.onNo} />
      ) : (
        <span className="zdx-decision-answer">{card.answer}</span>
      )}
    </div>
  );
}
