// A run's or the chief of staff's tool steps, behind a toggle; open while the work goes on.
import { useState } from "react";
import { CHAT_TEXT, type StepLine } from "../../model/agents/chat";

export function StepsList({ steps, live }: { steps: StepLine[]; live: boolean }) {
  const [shown, setShown] = useState<boolean | null>(null);
  if (steps.length === 0) return null;
  const open = shown ?? live;
  return (
    <div className="ch-steps">
      <button type="button" className="ch-steps-toggle" aria-expanded={open} onClick={() => setShown(!open)}>
        {CHAT_TEXT.steps(steps.length)}
      </button>
      {open && (
        <ol className="ch-steps-list">
          {steps.map((step, i) => (
            <li key={i} className={`${step.warn ? "is-warn" : ""}${live && i === steps.length - 1 ? " is-live" : ""}`}>
              {step.text}
            </li>
          ))}
        </ol>
      )}
    </div>
  );
}
