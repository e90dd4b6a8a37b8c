// `noteAdd`: "+ Add meeting notes" on the project screen: a title and the pasted text.
import type { DateTime } from "luxon";
import { useState } from "react";
import { addNotes, FORM_TEXT, type FormActions, type NoteProject } from "../../model/setup-forms";

export interface NoteAddProps {
  /** The shown project, else the first; null draws nothing. */
  project: NoteProject | null;
  act: FormActions;
  /** Now in the profile's zone. */
  today: DateTime;
  nowMs: number;
}

export function NoteAdd({ project, act, today, nowMs }: NoteAddProps) {
  const [draft, setDraft] = useState<{ title: string; text: string } | null>(null);
  if (!project) return null;
  if (draft === null) {
    return (
      <button type="button" className="zdx-button" onClick={() => setDraft({ title: "", text: "" })}>
        {FORM_TEXT.addNotes}
      </button>
    );
  }
  return (
    <form
      className="zdx-add-form"
      onSubmit={async (e) => {
        e.preventDefault();
        if (await addNotes(project, draft.title, draft.text, act, today, nowMs)) setDraft(null);
      }}
    >
      <label className="setup-field">
        <span>{FORM_TEXT.title}</span>
        <input type="text" placeholder={FORM_TEXT.titlePlaceholder} value={draft.title} onChange={(e) => setDraft({ ...draft, title: e.target.value })} />
      </label>
      <label className="setup-field">
        <span>{FORM_TEXT.notes}</span>
        <textarea rows={8} placeholder={FORM_TEXT.notesPlaceholder} value={draft.text} onChange={(e) => setDraft({ ...draft, text: e.target.value })} />
      </label>
      <button type="submit" className="zdx-button zdx-primary">
        {FORM_TEXT.addAndAnalyse}
      </button>
    </form>
  );
}
