// The meeting notes: a company filter, the list, an opened note's findings and its text.
import { useRef, useState } from "react";
import type { DocumentReader } from "../../model/notes/notes";
import type { NoteItem, NotesScreenModel } from "../../model/notes/notes-screen";
import { VirtualRows } from "../common/VirtualRows";
import { ImportDialog } from "./ImportDialog";
import { NOTES_UI } from "./strings";
import { onArrowKeys, rovingTabIndex } from "../common/arrow-keys";

function OpenedNote({ item }: { item: NoteItem }) {
  const [showText, setShowText] = useState(false);
  return (
    <div className="notes-opened">
      {item.summary && <p className="notes-summary">{item.summary}</p>}
      {item.decisions.length > 0 && (
        <div className="notes-block">
          <h4>{NOTES_UI.decisions}</h4>
          <ul>
            {item.decisions.map((d, i) => (
              <li key={i}>{d}</li>
            ))}
          </ul>
        </div>
      )}
      {item.found.length > 0 && (
        <div className="notes-block">
          <h4>{NOTES_UI.found}</h4>
          <ul className="notes-found">
            {item.found.map((c) => (
              <li key={c.id}>
                <button type="button" className="notes-found-item" onClick={item.onOpenCommitments}>
                  <span className="notes-found-text">{c.text}</span>
                  <span className="notes-found-meta">
                    {c.owes}
                    {c.source}
                    {c.due}
                  </span>
                  <span className="notes-found-status">{c.status}</span>
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
      {item.nothingFound && <p className="notes-nothing">{NOTES_UI.nothingFound}</p>}
      <button type="button" className="zdx-button" onClick={() => setShowText((s) => !s)}>
        {showText ? NOTES_UI.hideText : NOTES_UI.showText(item.lineCount)}
      </button>
      {showText && (
        <ol className="notes-text">
          {item.lines.map((line, i) => (
            <li key={i}>{line}</li>
          ))}
        </ol>
      )}
      <div className="notes-actions">
        {item.canReview && (
          <button type="button" className="zdx-button zdx-primary" onClick={item.onReview}>
            {NOTES_UI.review}
          </button>
        )}
        <button type="button" className="zdx-button" onClick={item.onAnalyseAgain}>
          {NOTES_UI.again}
        </button>
        <button type="button" className="zdx-button" onClick={item.onDelete}>
          {NOTES_UI.remove}
        </button>
      </div>
    </div>
  );
}

export interface NotesScreenProps {
  model: NotesScreenModel;
  readDocument: DocumentReader;
  toast(text: string): void;
}

export function NotesScreen({ model, readDocument, toast }: NotesScreenProps) {
  const [importing, setImporting] = useState(false);
  const list = useRef<HTMLUListElement>(null);
  return (
    <section className="notes" aria-label={NOTES_UI.heading}>
      <div className="notes-toolbar">
        <div className="cal-lenses" role="radiogroup" aria-label={NOTES_UI.filter} onKeyDown={onArrowKeys}>
          {model.filters.map((f) => (
            <button
              key={f.value}
              type="button"
              role="radio"
              aria-checked={f.active}
              tabIndex={rovingTabIndex(f.active)}
              className={`cal-lens${f.active ? " is-active" : ""}`}
              onClick={() => model.onFilter(f.value)}
            >
              {f.label}
            </button>
          ))}
        </div>
        <button type="button" className="zdx-button zdx-primary" onClick={() => setImporting(true)}>
          {NOTES_UI.importNotes}
        </button>
      </div>
      {importing && <ImportDialog model={model} readDocument={readDocument} toast={toast} onClose={() => setImporting(false)} />}
      <div className="notes-list-head">
        <h2>
          {NOTES_UI.heading} <span className="notes-count">{model.count}</span>
        </h2>
        <span className="notes-list-line">{NOTES_UI.headingLine}</span>
      </div>
      {model.items.length === 0 ? (
        <p className="notes-empty">{NOTES_UI.empty}</p>
      ) : (
        <ul ref={list} className="notes-list">
          <VirtualRows
            items={model.items}
            list={list}
            scroller="main"
            estimate={56}
            spacer="li"
            row={(item) => (
              <li key={item.id} className={`notes-item${item.open ? " is-open" : ""}`} data-note={item.id}>
                <button type="button" className="notes-item-head" aria-expanded={item.open} onClick={item.onToggle}>
                  <span className="notes-item-title">{item.title}</span>
                  <span className="notes-item-meta">{item.meta}</span>
                  <span className={`notes-badge${item.reading ? " is-reading" : ""}${item.blocked ? " is-blocked" : ""}`}>
                    <span className={item.reading ? "zdx-dots" : undefined}>{item.badge}</span>
                  </span>
                </button>
                {item.blocked && (
                  <div className="notes-opened notes-blocked" role="status">
                    <p className="notes-agent-line">{item.blocked.why}</p>
                    <button type="button" className="zdx-button" onClick={item.onFix}>
                      {item.blocked.fix}
                    </button>
                  </div>
                )}
                {item.open && <OpenedNote item={item} />}
              </li>
            )}
          />
        </ul>
      )}
    </section>
  );
}
