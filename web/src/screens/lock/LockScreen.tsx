// The app lock over the window, and the plain cover shown while the start asks whether it can lock.
import { useEffect, useRef } from "react";
import { LOCK_TEXT } from "./strings";

export interface LockScreenProps {
  /** The profile's name, or empty. */
  name: string;
  waiting: boolean;
  refused: boolean;
  onUnlock(): void;
}

/** Covers the whole window until the device owner confirms. */
export function LockScreen({ name, waiting, refused, onUnlock }: LockScreenProps) {
  const button = useRef<HTMLButtonElement>(null);
  // A disabled button takes no focus: it gets it whenever it can be pressed, after a refusal too.
  useEffect(() => {
    if (!waiting) button.current?.focus();
  }, [waiting]);
  return (
    <div className="zdx-cover" role="dialog" aria-modal="true" aria-label={LOCK_TEXT.label}>
      <div className="zdx-cover-card">
        <h1 className="zdx-cover-heading">{LOCK_TEXT.heading}</h1>
        <p className="zdx-cover-line">
          {name ? LOCK_TEXT.owner(name) : LOCK_TEXT.ownerless}
          {LOCK_TEXT.why}
        </p>
        <button ref={button} type="button" className="zdx-cover-button" disabled={waiting} onClick={onUnlock}>
          {waiting ? LOCK_TEXT.waiting : LOCK_TEXT.unlock}
        </button>
        {refused && !waiting && (
          <p className="zdx-cover-error" role="alert">
            {LOCK_TEXT.refused}
          </p>
        )}
      </div>
    </div>
  );
}

/** The plain cover while the start lock asks whether the owner check exists. */
export function LockPending() {
  return <div className="zdx-cover" aria-busy="true" data-lock="checking" />;
}
