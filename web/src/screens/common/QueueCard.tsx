// "Needs your OK" at the end of the chat: every open proposal, folded away on request.
import { useRef, useState } from "react";
import { QUEUE_TEXT, type QueueEntry } from "../../model/queue";
import { useFocusInList } from "./focus-in-list";
import { ProposalEntry } from "./ProposalEntry";
import { COMMON_UI } from "./strings";
import { VirtualRows } from "./VirtualRows";

export function QueueCard({ proposals }: { proposals: QueueEntry[] }) {
  const [open, setOpen] = useState(true);
  const list = useRef<HTMLDivElement>(null);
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
            <div ref={list} className="zdx-queue-list">
              <VirtualRows
                items={proposals}
                list={list}
                scroller=".ch-entries"
                estimate={120}
                row={(entry) => <ProposalEntry key={entry.id} entry={entry} />}
              />
            </div>
          )}
        </>
      )}
    </section>
  );
}
