// "Needs your OK" at the end of the chat: every open proposal, folded away on request.
import { useRef, useState } from "react";
import { QUEUE_TEXT, type QueueEntry } from "../../model/commitments/queue";
import { useFocusInList } from "./focus-in-list";
import { ChatRows } from "./ChatRows";
import { ProposalEntry } from "./ProposalEntry";
import { COMMON_UI } from "./strings";

export function QueueCard({ proposals }: { proposals: QueueEntry[] }) {
  const [open, setOpen] = useState(true);
  const box = useRef<HTMLElement>(null);
  useFocusInList(box, "[data-proposal]");
  return (
    <section ref={box} className="zdx-queue-card" aria-label={QUEUE_TEXT.cardHead(proposals.length)}>
      {proposals.length === 0 ? (
        <p className="zdx-queue-empty">{QUEUE_TEXT.empty}</p>
      ) : (
        <>
          <button
            type="button"
            className="zdx-queue-head"
            aria-expanded={open}
            title={open ? COMMON_UI.collapse : COMMON_UI.expand}
            onClick={() => setOpen((o) => !o)}
          >
            {QUEUE_TEXT.cardHead(proposals.length)}
          </button>
          {open && (
            <ChatRows
              className="zdx-queue-list"
              items={proposals}
              estimate={120}
              row={(entry) => <ProposalEntry key={entry.id} entry={entry} />}
            />
          )}
        </>
      )}
    </section>
  );
}
