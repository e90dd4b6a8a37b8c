// "+ Import notes": a file or pasted text, the meeting's title, date, company and project.
import { useRef, useState, type ChangeEvent } from "react";
import {
  countLines,
  readFileText,
  stripCaptionTimings,
  titleFromFileName,
  type DocumentReader,
  type NoteAttempt,
} from "../../model/notes/notes";
import type { NotesScreenModel } from "../../model/notes/notes-screen";
import { DateField } from "../common/DateField";
import { useFocusTrap } from "../common/focus-trap";
import { useLayer } from "../common/layers";
import { useReadTurns } from "../common/useReadTurns";
import { NOTES_UI } from "./strings";

type FileState =
  | { kind: "none" }
  | { kind: "reading"; name: string }
  | { kind: "read"; name: string; lines: number }
  | { kind: "failed"; message: string };

export interface ImportDialogProps {
  model: NotesScreenModel;
  readDocument: DocumentReader;
  toast(text: string): void;
  onClose(): void;
}

export function ImportDialog({ model, readDocument, toast, onClose }: ImportDialogProps) {
  const [title, setTitle] = useState("");
  const [date, setDate] = useState(model.today);
  const [co, setCo] = useState(model.defaultCompany);
  const [projectId, setProjectId] = useState("");
  const [text, setText] = useState("");
  const [file, setFile] = useState<FileState>({ kind: "none" });
  const input = useRef<HTMLInputElement>(null);
  const reads = useReadTurns();
  // What an earlier press stored when its run request failed: a retry keeps that note.
  const attempt = useRef<NoteAttempt>({});
  const box = useRef<HTMLDivElement>(null);
  useLayer(onClose);
  useFocusTrap(box);

  const onFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const chosen = event.target.files?.[0];
    if (!chosen) return;
    const current = reads.begin();
    setFile({ kind: "reading", name: chosen.name });
    try {
      const read = stripCaptionTimings(chosen.name, await readFileText(chosen, readDocument));
      if (!current()) return;
      setText(read);
      setTitle((t) => (t.trim() === "" ? titleFromFileName(chosen.name) : t));
      setFile({ kind: "read", name: chosen.name, lines: countLines(read) });
    } catch (failure) {
      if (!current()) return;
      const message = failure instanceof Error ? failure.message : String(failure);
      setFile({ kind: "failed", message });
      toast(message);
      if (input.current) input.current.value = "";
    }
  };

  const fileLine =
    file.kind === "reading"
      ? NOTES_UI.fileReading(file.name)
      : file.kind === "read"
        ? NOTES_UI.fileRead(file.name, file.lines)
        : file.kind === "failed"
          ? file.message
          : NOTES_UI.fileHint;

  const save = async () => {
    try {
      const saved = await model.saveImport({
        title,
        date,
        co,
        projectId,
        text,
        readingName: file.kind === "reading" ? file.name : null,
        attempt: attempt.current,
      });
      if (saved) onClose();
    } catch {
      // the guarded write has toasted its sentence
    }
  };

  return (
    <div ref={box} className="notes-dialog" role="dialog" aria-modal="true" aria-label={NOTES_UI.dialogTitle} tabIndex={-1}>
      <h2 className="notes-dialog-title">{NOTES_UI.dialogTitle}</h2>
      <p className="notes-dialog-line">{NOTES_UI.dialogLine}</p>
      <div className="notes-field">
        <label className="notes-field">
          <span>{NOTES_UI.file}</span>
          <input ref={input} type="file" accept={NOTES_UI.fileAccept} onChange={(e) => void onFile(e)} />
        </label>
        <span className={`notes-file-line${file.kind === "failed" ? " is-failed" : ""}`} role="status">
          {fileLine}
        </span>
      </div>
      <div className="notes-field-row">
        <label className="notes-field">
          <span>{NOTES_UI.meetingTitle}</span>
          <input type="text" value={title} onChange={(e) => setTitle(e.target.value)} />
        </label>
        <div className="notes-field">
          <span>{NOTES_UI.meetingDate}</span>
          <DateField value={date} fallback={model.today} label={NOTES_UI.meetingDate} onChange={setDate} />
        </div>
      </div>
      <div className="notes-field-row">
        <label className="notes-field">
          <span>{NOTES_UI.company}</span>
          <select
            value={co}
            onChange={(e) => {
              setCo(e.target.value);
              setProjectId("");
            }}
          >
            {model.importCompanies.map((c) => (
              <option key={c.value} value={c.value}>
                {c.label}
              </option>
            ))}
          </select>
        </label>
        <label className="notes-field">
          <span>{NOTES_UI.project}</span>
          <select value={projectId} onChange={(e) => setProjectId(e.target.value)}>
            <option value="">{NOTES_UI.noProject}</option>
            {model.importProjects(co).map((p) => (
              <option key={p.value} value={p.value}>
                {p.label}
              </option>
            ))}
          </select>
        </label>
      </div>
      <label className="notes-field">
        <span>{NOTES_UI.notes}</span>
        <textarea
          rows={10}
          value={text}
          onChange={(e) => {
            setText(e.target.value);
            if (file.kind !== "none") {
              reads.outdate();
              setFile({ kind: "none" });
            }
          }}
        />
      </label>
      <p className="notes-agent-line">{model.agentLine}</p>
      <div className="notes-dialog-actions">
        <button type="button" className="zdx-button" onClick={onClose}>
          {NOTES_UI.cancel}
        </button>
        <button type="button" className="zdx-button zdx-primary" onClick={() => void save()}>
          {NOTES_UI.save}
        </button>
      </div>
    </div>
  );
}
