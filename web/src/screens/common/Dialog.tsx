// A modal dialog over the page: a title, its content and a way out (backdrop, Escape, ×).
import { useRef, type ReactNode } from "react";
import { ICONS } from "../shell/icons";
import { useFocusTrap } from "./focus-trap";
import { useLayer } from "./layers";

export interface DialogProps {
  title: string;
  onClose(): void;
  children: ReactNode;
  closeLabel?: string;
}

export function Dialog({ title, onClose, children, closeLabel = "Close" }: DialogProps) {
  const ref = useRef<HTMLDivElement>(null);
  useLayer(onClose);
  useFocusTrap(ref);
  return (
    <div className="zdx-dialog-layer">
      <div className="zdx-backdrop" onClick={onClose} />
      <div ref={ref} className="zdx-dialog" role="dialog" aria-modal="true" aria-label={title} tabIndex={-1}>
        <div className="zdx-dialog-head">
          <h2 className="zdx-dialog-title">{title}</h2>
          <button type="button" className="zdx-icon-button" data-close aria-label={closeLabel} onClick={onClose}>
            {ICONS.close}
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}
