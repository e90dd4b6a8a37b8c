import { STRINGS } from "../strings";

export interface ToastsProps {
  toast: string;
  undoLabel: string | null;
  onUndo(): void;
}

/** The one-line toast and the Undo offer at the bottom of the window. */
export function Toasts({ toast, undoLabel, onUndo }: ToastsProps) {
  return (
    <div className="zdx-toasts">
      {undoLabel !== null && (
        <div className="zdx-toast zdx-toast-undo" role="status">
          <span className="zdx-toast-text">{undoLabel}</span>
          <button type="button" className="zdx-toast-button" onClick={onUndo}>
            {STRINGS.undo}
          </button>
          <kbd className="zdx-toast-hint">{STRINGS.undoHint}</kbd>
        </div>
      )}
      {toast !== "" && (
        <div className="zdx-toast" role="status" aria-live="polite">
          <span className="zdx-toast-text">{toast}</span>
        </div>
      )}
    </div>
  );
}
