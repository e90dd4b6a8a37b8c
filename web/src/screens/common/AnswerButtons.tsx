// The yes and no of a proposal. Both stay disabled while an answer is on its way and after it
// was taken: the proposal leaves the list with the reload that follows.
import type { MouseEvent } from "react";
import { useInFlight } from "./useInFlight";

export interface AnswerButtonsProps {
  /** Empty for a card that can only be dismissed. */
  yes: string;
  no: string;
  onYes(): Promise<void>;
  onNo(): Promise<void>;
}

export function AnswerButtons({ yes, no, onYes, onNo }: AnswerButtonsProps) {
  const { busy, run } = useInFlight();
  const answer = (work: () => Promise<void>) => (event: MouseEvent) => {
    event.stopPropagation();
    run(work, true);
  };
  return (
    <div className="zdx-answer">
      {yes && (
        <button type="button" className="zdx-button zdx-primary" disabled={busy} onClick={answer(onYes)}>
          {yes}
        </button>
      )}
      <button type="button" className="zdx-button" disabled={busy} onClick={answer(onNo)}>
        {no}
      </button>
    </div>
  );
}
