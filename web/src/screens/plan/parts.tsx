// Small pieces the Plan tabs share: dialogs, drop zones, task cards, load bars and colour dots.
import { useRef, type DragEvent, type ReactNode, type RefObject } from "react";
import type { DecoratedTask } from "../../model/plans/plan";
import type { DropTarget } from "../../model/plans/roadmap-edit";
import { useFocusTrap } from "../common/focus-trap";
import { useLayer } from "../common/layers";
import { useCssVars } from "../css-vars";
import { PLAN_UI } from "./strings";

export function Dialog({
  title,
  line,
  onClose,
  busy = false,
  children,
}: {
  title: string;
  line?: string;
  onClose(): void;
  busy?: boolean;
  children: ReactNode;
}) {
  const box = useRef<HTMLDivElement>(null);
  useLayer(() => {
    if (!busy) onClose();
  });
  useFocusTrap(box);
  return (
    <div className="pl-scrim" onClick={() => !busy && onClose()}>
      <div
        ref={box}
        className="pl-dialog"
        role="dialog"
        aria-modal="true"
        aria-label={title}
        tabIndex={-1}
        onClick={(e) => e.stopPropagation()}
      >
        <div className="pl-dialog-head">
          <h2>{title}</h2>
          <button type="button" className="pl-x" data-close aria-label={PLAN_UI.close} disabled={busy} onClick={onClose}>
            ×
          </button>
        </div>
        {line && <p className="pl-muted">{line}</p>}
        {children}
      </div>
    </div>
  );
}

export function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="pl-field">
      <span>{label}</span>
      {children}
    </label>
  );
}

/** A drop target for task cards; the dropped card's id arrives as plain text. */
export function DropZone({
  target,
  onDrop,
  className,
  label,
  children,
}: {
  target: DropTarget;
  onDrop(id: string, target: DropTarget): void;
  className: string;
  label?: string;
  children: ReactNode;
}) {
  const over = (e: DragEvent) => {
    e.preventDefault();
    e.dataTransfer.dropEffect = "move";
  };
  return (
    <div
      className={className}
      aria-label={label}
      data-drop-sprint={target.sprint ?? "backlog"}
      data-drop-dim={target.dim}
      onDragOver={over}
      onDrop={(e) => {
        e.preventDefault();
        const id = e.dataTransfer.getData("text/plain");
        if (id) onDrop(id, target);
      }}
    >
      {children}
    </div>
  );
}

export function Dot({ color, className = "pl-dot" }: { color: string; className?: string }) {
  const ref = useCssVars<HTMLSpanElement>({ "--dot": color || null });
  return <span ref={ref} className={className} aria-hidden="true" />;
}

export function LoadBar({ pct, over }: { pct: number; over: boolean }) {
  const ref = useCssVars<HTMLSpanElement>({ "--pct": `${pct}%` });
  return (
    <span className={`pl-load${over ? " is-over" : ""}`} aria-hidden="true">
      <span ref={ref} className="pl-load-fill" />
    </span>
  );
}

export function ArtChip({ code, fg, bg }: { code: string; fg: string; bg: string }) {
  const ref = useCssVars<HTMLSpanElement>({ "--art-fg": fg, "--art-bg": bg });
  return (
    <span ref={ref} className="pl-art">
      {code}
    </span>
  );
}

export interface CardProps {
  task: DecoratedTask;
  arrows?: { onPrev(id: string): void; onNext(id: string): void };
  showArts?: boolean;
  artColours?: Map<string, { fg: string; bg: string }>;
  onOpen?(id: string): void;
  compact?: boolean;
}

export function TaskCard({ task, arrows, showArts, artColours, onOpen, compact }: CardProps) {
  const ref = useCssVars<HTMLDivElement>({ "--dim": task.dimColor || null });
  const body = (
    <>
      <span className="pl-card-top">
        <span className="pl-card-id">{task.id}</span>
        <span className="pl-card-dim">{task.dim}</span>
        <span className="pl-card-pts">{task.ptsLabel}</span>
      </span>
      <span className="pl-card-title">{task.title}</span>
      {!compact && <span className="pl-card-status">{task.statusLabel}</span>}
    </>
  );
  return (
    <div
      ref={ref as RefObject<HTMLDivElement>}
      className={`pl-card is-${task.status}`}
      data-task={task.id}
      draggable={task.canDrag}
      onDragStart={(e) => {
        e.dataTransfer.setData("text/plain", task.id);
        e.dataTransfer.effectAllowed = "move";
      }}
    >
      {onOpen ? (
        <button type="button" className="pl-card-open" onClick={() => onOpen(task.id)}>
          {body}
        </button>
      ) : (
        <div className="pl-card-open">{body}</div>
      )}
      {showArts && task.arts.length > 0 && (
        <span className="pl-card-arts">
          {task.arts.map((a) => {
            const c = artColours?.get(a.key);
            return <ArtChip key={a.key} code={a.code} fg={c?.fg ?? ""} bg={c?.bg ?? ""} />;
          })}
        </span>
      )}
      {arrows && (
        <span className="pl-arrows">
          <button
            type="button"
            className="pl-arrow"
            aria-label={PLAN_UI.planning.prev(task.id)}
            disabled={!task.canPrev}
            onClick={() => arrows.onPrev(task.id)}
          >
            ←
          </button>
          <button
            type="button"
            className="pl-arrow"
            aria-label={`${PLAN_UI.planning.next(task.id)} ${task.nextLabel}`}
            disabled={!task.canNext}
            onClick={() => arrows.onNext(task.id)}
          >
            {task.nextLabel}
          </button>
        </span>
      )}
    </div>
  );
}

export function Empty({ title, line }: { title: string; line?: string }) {
  return (
    <div className="pl-empty">
      <strong>{title}</strong>
      {line && <p className="pl-muted">{line}</p>}
    </div>
  );
}
