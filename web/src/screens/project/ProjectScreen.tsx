// One project: head, tabs, what to know when switching in, meetings, commitments, notes,
// decisions and people.
import { useRef, useState, type FormEvent } from "react";
import type { NoteAttempt } from "../../model/notes/notes";
import { bareQuote, PROJECT_TEXT, type ProjectScreenModel } from "../../model/companies/project";
import { useLayer } from "../common/layers";
import { useCssVars } from "../css-vars";
import { onArrowKeys, rovingTabIndex } from "../common/arrow-keys";
import { useSwapFocus } from "../common/swap-focus";

/** "+ Add meeting notes": a title and the pasted notes for this project. */
export function NoteAdd({ onAdd }: { onAdd(title: string, text: string, attempt: NoteAttempt): Promise<boolean> }) {
  const [open, setOpen] = useState(false);
  const [title, setTitle] = useState("");
  const [text, setText] = useState("");
  // What an earlier press stored when its run request failed: a retry keeps that note.
  const attempt = useRef<NoteAttempt>({});
  useLayer(() => setOpen(false), open);
  const { opener, panel } = useSwapFocus<HTMLButtonElement, HTMLFormElement>(open);
  if (!open) {
    return (
      <button ref={opener} type="button" className="zdx-button" onClick={() => setOpen(true)}>
        {PROJECT_TEXT.addNotes}
      </button>
    );
  }
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    try {
      if (await onAdd(title, text, attempt.current)) {
        setTitle("");
        setText("");
        setOpen(false);
      }
    } catch {
      // the guarded write has toasted its sentence
    }
  };
  return (
    <form ref={panel} className="prj-note-form" onSubmit={(e) => void submit(e)}>
      <label className="notes-field">
        <span>{PROJECT_TEXT.title}</span>
        <input type="text" placeholder={PROJECT_TEXT.titlePlaceholder} value={title} onChange={(e) => setTitle(e.target.value)} />
      </label>
      <label className="notes-field">
        <span>{PROJECT_TEXT.notesField}</span>
        <textarea rows={8} placeholder={PROJECT_TEXT.notesPlaceholder} value={text} onChange={(e) => setText(e.target.value)} />
      </label>
      <button type="submit" className="zdx-button zdx-primary">
        {PROJECT_TEXT.addAndAnalyse}
      </button>
    </form>
  );
}

export function ProjectScreen({ model }: { model: ProjectScreenModel }) {
  const ref = useCssVars<HTMLElement>({ "--co": model.color || null, "--co-tint": model.tint || null, "--co-deep": model.deep || null });
  if (!model.hasProject) return <p className="prj-none">{PROJECT_TEXT.none}</p>;
  return (
    <section ref={ref} className="prj" aria-label={model.name}>
      <header className="prj-head">
        <span className="prj-company">
          <span className="co-card-dot" aria-hidden="true" />
          {model.companyName}
        </span>
        <h1 className="prj-name">{model.name}</h1>
        <p className="prj-role">{model.roleLine}</p>
      </header>
      <div className="cal-lenses prj-tabs" role="tablist" aria-label={model.name} onKeyDown={onArrowKeys}>
        {model.tabs.map((t) => (
          <button
            key={t.id}
            type="button"
            role="tab"
            aria-selected={t.active}
            tabIndex={rovingTabIndex(t.active)}
            className={`cal-lens${t.active ? " is-active" : ""}`}
            onClick={t.onPick}
          >
            {t.label}
          </button>
        ))}
      </div>
      <div className="prj-body">
        <div className="prj-main">
          {model.showMeetings && (
            <section className="prj-section">
              <h3 aria-level={2}>{PROJECT_TEXT.meetingsThisWeek}</h3>
              {model.meetings.length === 0 ? (
                <p className="prj-quiet">{PROJECT_TEXT.noMeetings}</p>
              ) : (
                <ul className="prj-list">
                  {model.meetings.map((m) => (
                    <li key={m.id}>
                      <button type="button" className="prj-row" onClick={m.onOpen}>
                        <span className="prj-row-day">{m.day}</span>
                        <span className="prj-row-time">{m.time}</span>
                        <span>{m.title}</span>
                      </button>
                    </li>
                  ))}
                </ul>
              )}
            </section>
          )}
          {model.showCommitments && (
            <section className="prj-section">
              <h3 aria-level={2}>{PROJECT_TEXT.commitments}</h3>
              <ul className="prj-list">
                {model.commitments.map((c) => (
                  <li key={c.id} className="prj-commitment">
                    <span className="prj-commitment-text">{c.text}</span>
                    {typeof c.evidence === "string" && c.evidence && <q className="prj-evidence">{bareQuote(c.evidence)}</q>}
                    <span className="prj-commitment-meta">
                      {c.statusLabel}
                      {c.dueLabel && ` · ${c.dueLabel}`}
                    </span>
                  </li>
                ))}
              </ul>
            </section>
          )}
          {model.showNotes && (
            <section className="prj-section">
              <h3 aria-level={2}>{PROJECT_TEXT.notes}</h3>
              <ul className="prj-list">
                {model.notes.map((n) => (
                  <li key={n.id} className="prj-note" data-note={n.id}>
                    <span className="prj-note-title">{n.title}</span>
                    <span className="prj-note-line">{n.line}</span>
                    <button type="button" className="zdx-button" onClick={n.onAnalyzeAgain}>
                      {PROJECT_TEXT.analyzeAgain}
                    </button>
                  </li>
                ))}
              </ul>
              <NoteAdd onAdd={model.addNote} />
            </section>
          )}
          {model.showDecisions && (
            <section className="prj-section">
              <h3 aria-level={2}>{PROJECT_TEXT.decisions}</h3>
              <ul className="prj-list">
                {model.decisions.map((d, i) => (
                  <li key={i}>{d}</li>
                ))}
              </ul>
              <h3 aria-level={2}>{PROJECT_TEXT.people}</h3>
              <ul className="prj-people">
                {model.people.map((p, i) => (
                  <li key={i}>
                    <span className="prj-initials" aria-hidden="true">
                      {p.initials}
                    </span>
                    {p.name}
                  </li>
                ))}
              </ul>
            </section>
          )}
        </div>
        <aside className="prj-switch">
          <h3 aria-level={2}>{PROJECT_TEXT.switchingIn}</h3>
          <dl>
            <dt>{PROJECT_TEXT.lastTouched}</dt>
            <dd>{model.lastTouched}</dd>
            <dt>{PROJECT_TEXT.sinceThen}</dt>
            <dd>{model.sinceThen}</dd>
            <dt>{PROJECT_TEXT.next}</dt>
            <dd>{model.next}</dd>
          </dl>
          <button type="button" className="zdx-button zdx-primary" onClick={model.onFocus}>
            {model.focusLabel}
          </button>
        </aside>
      </div>
    </section>
  );
}
