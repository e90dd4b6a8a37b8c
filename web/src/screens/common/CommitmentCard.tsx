// A commitment as each list shows it: a candidate to keep or drop, an item on your list, a
// follow-up someone owes, a done one, or a plain summary line (priorities, a project's list).
import { memo, type ReactNode } from "react";
import { COMMITMENT_TEXT, type CommitmentCard as Card } from "../../model/commitments/commitments";
import { useCssVars } from "../css-vars";
import { COMMON_UI } from "./strings";
import { useInFlight } from "./useInFlight";

export type CommitmentVariant = "candidate" | "confirmed" | "waiting" | "done" | "summary";

export interface CommitmentCardProps {
  card: Card;
  variant: CommitmentVariant;
  /** Summary cards: show the quoted evidence too. */
  evidence?: boolean;
}

function Actions({ children }: { children: ReactNode }) {
  return <div className="zdx-commit-actions">{children}</div>;
}

// A card is the same object while its commitment is: a scrolled list redraws only the cards it adds.
export const CommitmentCard = memo(function CommitmentCard({ card, variant, evidence = false }: CommitmentCardProps) {
  const ref = useCssVars<HTMLElement>({ "--co": card.color || null, "--co-tint": card.tint || null, "--co-deep": card.deep || null });
  const { busy, run } = useInFlight();
  const act = (label: string, work: () => Promise<void>, primary = false) => (
    <button type="button" className={`zdx-button${primary ? " zdx-primary" : ""}`} disabled={busy} onClick={() => run(work)}>
      {label}
    </button>
  );
  const due = card.hasDue && <span className="zdx-commit-due">{card.dueLabel}</span>;
  const quote = card.evidence ? <blockquote className="zdx-commit-evidence">{card.evidence}</blockquote> : null;
  let head: ReactNode;
  let body: ReactNode = null;
  let actions: ReactNode = null;
  switch (variant) {
    case "candidate":
      head = `${card.coName} · ${card.kindLabel} · ${card.statusLabel}`;
      body = (
        <>
          {quote}
          <div className="zdx-commit-meta">
            <button type="button" className="zdx-link" onClick={card.onProject}>
              {card.source || COMMON_UI.openProject}
            </button>
            {due}
          </div>
        </>
      );
      actions = (
        <Actions>
          {act(COMMON_UI.keep, card.onKeep, true)}
          {act(COMMON_UI.dismiss, card.onDismiss)}
        </Actions>
      );
      break;
    case "confirmed":
      head = card.coName;
      body = (
        <div className="zdx-commit-meta">
          {due}
          {card.hasBlock && <span className="zdx-commit-block">{card.block}</span>}
        </div>
      );
      actions = (
        <Actions>
          {act(COMMON_UI.done, card.onDone, true)}
          {act(COMMON_UI.tomorrow, card.onSnooze)}
        </Actions>
      );
      break;
    case "waiting": {
      const owner = typeof card.owner === "string" && card.owner ? card.owner : COMMON_UI.someone;
      head = card.coName;
      body = (
        <div className="zdx-commit-meta">
          <span className="zdx-commit-owner">{owner}</span>
          {typeof card.since === "string" && card.since && <span className="zdx-commit-due">{COMMITMENT_TEXT.since(card.since)}</span>}
        </div>
      );
      actions = (
        <Actions>
          <button type="button" className="zdx-button" onClick={card.onNudge}>
            {COMMON_UI.nudge}
          </button>
          {act(COMMON_UI.delivered, card.onDone, true)}
          {act(COMMON_UI.mine, card.onMine)}
        </Actions>
      );
      break;
    }
    case "done":
      head = card.coName;
      body = <div className="zdx-commit-meta">{due}</div>;
      break;
    default:
      head = `${card.coName} · ${card.statusLabel}`;
      body = (
        <>
          {evidence && quote}
          <div className="zdx-commit-meta">{due}</div>
        </>
      );
  }
  return (
    <article ref={ref} className={`zdx-commit is-${variant}`} data-commitment={card.id}>
      <div className="zdx-commit-head">
        <span className="zdx-commit-dot" aria-hidden="true" />
        <span>{head}</span>
      </div>
      <p className="zdx-commit-text">{card.text}</p>
      {body}
      {actions}
    </article>
  );
});
