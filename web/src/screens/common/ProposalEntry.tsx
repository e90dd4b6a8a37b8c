// One open proposal: a dot in its colour, the agent, the text, what approving does and the answers. The queue card,
// the chief-of-staff bar and the Today screen all draw entries with it.
import type { QueueEntry } from "../../model/commitments/queue";
import { useCssVars } from "../css-vars";
import { AnswerButtons } from "./AnswerButtons";
import { COMMON_UI } from "./strings";
import { ProposalEffect } from "./ProposalEffect";
import { ProposalText } from "./ProposalText";

export interface ProposalEntryProps {
  entry: QueueEntry;
  /** The whole entry as a control, where the card opens something. */
  onOpen?(): void;
}

export function ProposalEntry({ entry, onOpen }: ProposalEntryProps) {
  const ref = useCssVars<HTMLDivElement>({ "--dot": entry.color || null });
  return (
    <div ref={ref} className={`zdx-proposal${onOpen ? " is-openable" : ""}`} data-proposal={entry.id} onClick={onOpen}>
      <span className="zdx-proposal-dot" aria-hidden="true" />
      <div className="zdx-proposal-body">
        <span className="zdx-proposal-agent">{entry.agent}</span>
        <ProposalText text={entry.text} />
      </div>
      <ProposalEffect lines={entry.effect} />
      <ProposalEffect lines={entry.changes ?? []} label={COMMON_UI.changed} />
      <AnswerButtons yes={entry.yes} no={entry.no} onYes={entry.onYes} onNo={entry.onNo} />
    </div>
  );
}
