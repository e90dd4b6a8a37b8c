// A proposal's text: its first line, with the other lines folded behind a link.
import { useMemo, useState, type MouseEvent } from "react";
import { splitProposalText } from "../../model/commitments/queue";
import { COMMON_UI } from "./strings";

export function ProposalText({ text }: { text: string }) {
  const { first, rest } = useMemo(() => splitProposalText(text), [text]);
  const [open, setOpen] = useState(false);
  const toggle = (event: MouseEvent) => {
    // The link lives inside clickable cards; it only folds.
    event.stopPropagation();
    setOpen((o) => !o);
  };
  return (
    <div className="zdx-ptext">
      <p className="zdx-ptext-first">{first}</p>
      {rest.length > 0 && (
        <button type="button" className="zdx-ptext-toggle" aria-expanded={open} onClick={toggle}>
          {open ? COMMON_UI.hideDetails : COMMON_UI.showLines(rest.length)}
        </button>
      )}
      {open && (
        <div className="zdx-ptext-rest">
          {rest.map((line, i) => (
            <p key={i}>{line}</p>
          ))}
        </div>
      )}
    </div>
  );
}
