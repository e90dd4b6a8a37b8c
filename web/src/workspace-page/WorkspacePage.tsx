// A plain page over the whole workspace: every collection with its count, its documents,
// and one document edited as JSON. Screens not built yet show it inside the shell.
import { useMemo, useState } from "react";
import type { Actions } from "../app/actions";
import type { UiState } from "../app/ui-state";
import { COLLECTIONS } from "../model/collections";
import type { CollectionName, WorkspaceDoc, WorkspaceState } from "../model/records";
import { PAGE_STRINGS } from "./strings";

const LABELS: Record<CollectionName, string> = {
  companies: "Companies",
  projects: "Projects",
  events: "Events",
  commitments: "Commitments",
  proposals: "Proposals",
  messages: "Messages",
  agents: "Agents",
  ai_accounts: "AI accounts",
  sources: "Calendar sources",
  roadmaps: "Programs",
  program_docs: "Program documents",
  people: "People",
  risks: "Risks",
  program_updates: "Program updates",
  publications: "Publications",
  playbooks: "Playbooks",
  attention: "Attention",
  notes: "Notes",
  runs: "Runs",
};

const SUMMARY_FIELDS = ["name", "title", "label", "text", "summary", "agent", "period", "reason"];

function summaryOf(doc: WorkspaceDoc): string {
  for (const field of SUMMARY_FIELDS) {
    const value = doc[field];
    if (typeof value === "string" && value.trim()) return value.trim();
  }
  return "";
}

function docsOf(workspace: WorkspaceState, name: CollectionName): WorkspaceDoc[] {
  const list = workspace[name];
  return Array.isArray(list) ? (list as WorkspaceDoc[]) : [];
}

interface Draft {
  key: string;
  text: string;
  /** The stored text the draft started from. */
  base: string;
}

export interface WorkspacePageProps {
  workspace: WorkspaceState;
  ui: UiState;
  actions: Actions;
}

export function WorkspacePage({ workspace, ui, actions }: WorkspacePageProps) {
  const [collection, setCollection] = useState<CollectionName>("companies");
  const [docId, setDocId] = useState<string | null>(null);
  const [draft, setDraft] = useState<Draft>({ key: "", text: "", base: "" });
  const [saving, setSaving] = useState(false);

  const docs = docsOf(workspace, collection);
  const doc = docId === null ? undefined : docs.find((d) => d.id === docId);
  const stored = doc ? JSON.stringify(doc, null, 2) : "";
  const key = `${collection}/${docId ?? ""}`;
  // Follow the stored document while the draft is untouched; keep the user's edits otherwise.
  if (draft.key !== key || (draft.text === draft.base && draft.base !== stored)) {
    setDraft({ key, text: stored, base: stored });
  }
  const dirty = draft.key === key && draft.text !== stored;

  const total = COLLECTIONS.reduce((sum, name) => sum + docsOf(workspace, name).length, 0);
  const profile = workspace.settings?.profile;

  const openCollection = (name: CollectionName) => {
    setCollection(name);
    setDocId(null);
  };

  const save = async () => {
    let parsed: unknown;
    try {
      parsed = JSON.parse(draft.text);
    } catch {
      actions.toast(PAGE_STRINGS.notJson);
      return;
    }
    if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) {
      actions.toast(PAGE_STRINGS.notObject);
      return;
    }
    const next = parsed as WorkspaceDoc;
    if (typeof next.id !== "string" || next.id.trim() === "") {
      actions.toast(PAGE_STRINGS.needsId);
      return;
    }
    setSaving(true);
    try {
      await actions.put(collection, next);
      actions.toast(PAGE_STRINGS.saved(next.id));
      // Saved text counts as untouched: the editor follows the stored document again.
      setDraft((d) => ({ ...d, base: d.text }));
      setDocId(next.id);
    } catch {
      // the guarded put has shown the sentence
    } finally {
      setSaving(false);
    }
  };

  // The list is the same elements while its documents are: a reload that kept the collection
  // (the page keeps unchanged collections as they were) does not draw it again.
  const docList = useMemo(
    () => (docs.length === 0 ? (
            <p className="wp-empty">{PAGE_STRINGS.noDocs}</p>
          ) : (
            <ul className="wp-list">
              {docs.map((d, i) => (
                <li key={`${d.id}-${i}`}>
                  <button
                    type="button"
                    className={`wp-row wp-doc${d.id === docId ? " is-selected" : ""}`}
                    aria-pressed={d.id === docId}
                    data-doc={d.id}
                    onClick={() => setDocId(d.id)}
                  >
                    <span className="wp-row-main">
                      <span className="wp-row-label">{summaryOf(d) || d.id}</span>
                      <span className="wp-row-key">{d.id}</span>
                    </span>
                  </button>
                </li>
              ))}
            </ul>
          )),
    [docs, docId],
  );

  return (
    <div className="wp" data-view={ui.view}>
      <header className="wp-head">
        <h2 className="wp-title">{PAGE_STRINGS.title}</h2>
        <p className="wp-subtitle">{PAGE_STRINGS.subtitle(profile?.name ?? "You", profile?.timeZone ?? "", total)}</p>
      </header>

      <div className="wp-body">
        <nav className="wp-panel wp-collections" aria-label={PAGE_STRINGS.collections}>
          <h2 className="wp-panel-title">{PAGE_STRINGS.collections}</h2>
          <ul className="wp-list">
            {COLLECTIONS.map((name) => {
              const count = docsOf(workspace, name).length;
              return (
                <li key={name}>
                  <button
                    type="button"
                    className={`wp-row wp-collection${name === collection ? " is-selected" : ""}${count === 0 ? " is-empty" : ""}`}
                    title={name}
                    aria-pressed={name === collection}
                    data-collection={name}
                    onClick={() => openCollection(name)}
                  >
                    <span className="wp-row-label">{LABELS[name]}</span>
                    <span className="wp-count" data-testid={`count-${name}`}>
                      {count}
                    </span>
                  </button>
                </li>
              );
            })}
          </ul>
        </nav>

        <section className="wp-panel wp-docs" aria-label={PAGE_STRINGS.documents}>
          <h2 className="wp-panel-title">
            <span>
              {LABELS[collection]} <span className="wp-panel-key">{collection}</span>
            </span>
            <span className="wp-panel-count">{PAGE_STRINGS.docCount(docs.length)}</span>
          </h2>
          {docList}
        </section>

        <section className="wp-panel wp-editor" aria-label={PAGE_STRINGS.editor}>
          {doc ? (
            <>
              <div className="wp-editor-head">
                <h2 className="wp-editor-title">
                  <span className="wp-editor-id">{doc.id}</span>
                  {dirty && <span className="wp-dirty">{PAGE_STRINGS.unsaved}</span>}
                </h2>
                <div className="wp-editor-actions">
                  <button
                    type="button"
                    className="wp-button"
                    disabled={!dirty || saving}
                    onClick={() => setDraft({ key, text: stored, base: stored })}
                  >
                    {PAGE_STRINGS.revert}
                  </button>
                  <button type="button" className="wp-button wp-primary" disabled={!dirty || saving} onClick={() => void save()}>
                    {PAGE_STRINGS.save}
                  </button>
                </div>
              </div>
              <textarea
                className="wp-json"
                aria-label={PAGE_STRINGS.jsonLabel}
                spellCheck={false}
                value={draft.key === key ? draft.text : stored}
                onChange={(event) => setDraft({ key, text: event.target.value, base: draft.base })}
              />
            </>
          ) : (
            <p className="wp-empty">{PAGE_STRINGS.pickDoc}</p>
          )}
        </section>
      </div>
    </div>
  );
}
