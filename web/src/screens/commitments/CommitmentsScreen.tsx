// The Commitments screen: the review with Quenby, then candidates, your list, what others owe
// and what was done this week.
import { useRef, type ReactNode } from "react";
import type { CommitmentCard as Card, CommitmentsSection } from "../../model/commitments/commitments";
import { CommitmentCard, type CommitmentVariant } from "../common/CommitmentCard";
import { VirtualRows } from "../common/VirtualRows";
import { useFocusInList } from "../common/focus-in-list";
import { COMMITMENTS_UI } from "./strings";

interface ListProps {
  id: string;
  title: string;
  line?: string;
  cards: Card[];
  variant: CommitmentVariant;
  empty?: ReactNode;
}

/** A card's height as drawn, for the rows not measured yet: their actions and lines differ. */
const ESTIMATE: Record<CommitmentVariant, number> = { candidate: 218, confirmed: 152, waiting: 190, done: 112, summary: 120 };

function List({ id, title, line, cards, variant, empty }: ListProps) {
  const list = useRef<HTMLElement>(null);
  return (
    <section ref={list} className="cm-list" aria-labelledby={`cm-${id}`} data-list={id}>
      <header className="cm-list-head">
        <h2 id={`cm-${id}`}>{title}</h2>
        <span className="cm-count">{cards.length}</span>
        {line && <p className="cm-list-line">{line}</p>}
      </header>
      {cards.length === 0 && empty}
      <VirtualRows
        items={cards}
        list={list}
        scroller="main"
        estimate={ESTIMATE[variant]}
        lead={1}
        row={(card) => <CommitmentCard key={card.id} card={card} variant={variant} />}
      />
    </section>
  );
}

export function CommitmentsScreen({ commitments }: { commitments: CommitmentsSection }) {
  const review = commitments.reviewCandidates;
  const box = useRef<HTMLDivElement>(null);
  useFocusInList(box, "article.zdx-commit");
  return (
    <div ref={box} className="cm">
      {review && (
        <div className="cm-review">
          <button type="button" className="zdx-button zdx-primary" onClick={review.onReview}>
            {review.label}
          </button>
          <p>{review.note}</p>
        </div>
      )}
      <List
        id="candidates"
        title={COMMITMENTS_UI.candidates}
        line={COMMITMENTS_UI.candidatesLine}
        cards={commitments.cCandidates}
        variant="candidate"
        empty={<p className="cm-empty">{COMMITMENTS_UI.candidatesEmpty}</p>}
      />
      <List
        id="confirmed"
        title={COMMITMENTS_UI.confirmed}
        line={COMMITMENTS_UI.confirmedLine}
        cards={commitments.cConfirmed}
        variant="confirmed"
      />
      <List id="waiting" title={COMMITMENTS_UI.waiting} cards={commitments.cWaiting} variant="waiting" />
      <List id="done" title={COMMITMENTS_UI.done} cards={commitments.cDone} variant="done" />
    </div>
  );
}
