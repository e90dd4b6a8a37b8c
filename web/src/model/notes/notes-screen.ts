// The notes screen's model: the company filter, the list with badges and opened notes, and
// what the import dialog offers and writes.
import { PLATFORM_WORDS as W } from "../../platform-words";
import { companyShort } from "../calendar/calendar";
import type { Frame } from "../core/frame";
import type { RandomSource } from "../core/ids";
import {
  NOTES_TEXT,
  analyseAgain,
  buildImportedNote,
  filterNotes,
  foundCommitmentLine,
  noteBadge,
  noteMetaLine,
  notesAgentState,
  noteTooLong,
  saveNote,
  savedNoteToast,
  shortDate,
  sortNotes,
  type FoundCommitment,
  type NoteAttempt,
  type NoteWriteActions,
  type NotesAgentState,
  type NotesBlocked,
} from "./notes";
import type { CommitmentDoc, CompanyDoc, NoteDoc, ProjectDoc, StoredCollection, WorkspaceState } from "../core/records";
import { groupBy, remember, type MemoSlot } from "../core/memo-slot";
import type { UiFields } from "../core/ui-state";

export interface NotesActions extends NoteWriteActions {
  setUi(patch: UiFields): void;
  remove(collection: StoredCollection, id: string): Promise<unknown>;
  sendToQuenby(text: string): Promise<unknown>;
}

export interface NotesFilterOption {
  value: string;
  label: string;
  active: boolean;
}

export interface NoteItem {
  id: string;
  title: string;
  meta: string;
  badge: string;
  reading: boolean;
  /** Set while the note waits on a Notes agent that cannot run: why, and the way to the fix. */
  blocked: NotesBlocked | null;
  onFix(): void;
  open: boolean;
  onToggle(): void;
  summary: string;
  decisions: string[];
  found: FoundCommitment[];
  nothingFound: boolean;
  onOpenCommitments(): void;
  lines: string[];
  lineCount: number;
  canReview: boolean;
  onReview(): void;
  onAnalyseAgain(): void;
  onDelete(): void;
}

export interface ImportChoice {
  value: string;
  label: string;
}

export interface ImportFields {
  title: string;
  date: string;
  co: string;
  projectId: string;
  text: string;
  /** The file being read, when one is. */
  readingName: string | null;
  /** Held by the dialog, so that a retry keeps what an earlier press stored. */
  attempt?: NoteAttempt;
}

export interface NotesScreenModel {
  filters: NotesFilterOption[];
  filter: string;
  onFilter(value: string): void;
  count: number;
  items: NoteItem[];
  importCompanies: ImportChoice[];
  importProjects(co: string): ImportChoice[];
  defaultCompany: string;
  today: string;
  agentLine: string;
  /** Writes the imported note; a refusal is toasted and gives false. */
  saveImport(fields: ImportFields): Promise<boolean>;
}

export interface NotesInput {
  workspace: WorkspaceState;
  ui: { notesFilter?: unknown; openNoteId?: unknown };
  frame: Frame;
  actions: NotesActions;
  nowMs: number;
  random?: RandomSource;
  memo?: NotesMemo;
}

/** Kept by the caller: the list for one set of notes, commitments, filter and open note. */
export interface NotesMemo {
  found?: MemoSlot<Map<string, CommitmentDoc[]>>;
  agent?: MemoSlot<NotesAgentState>;
  items?: MemoSlot<NoteItem[]>;
  /** Each note's item with what it was built from: a change rebuilds the items it touches only. */
  byNote?: WeakMap<NoteDoc, { from: readonly unknown[]; item: NoteItem }>;
}

const str = (v: unknown): string => (typeof v === "string" ? v : "");
export const PERSONAL = "personal";

/** "The Notes agent reads it as …" with the account the Notes agent runs as. */
export function notesAgentLine(workspace: Pick<WorkspaceState, "agents" | "ai_accounts">): string {
  const agent = (workspace.agents ?? []).find((a) => a && a.service === "Notes");
  const tail = " Every suggestion needs your review.";
  if (!agent) return `There is no Notes agent yet: it is added when the app starts.${tail}`;
  const account = (workspace.ai_accounts ?? []).find((x) => x && x.id === agent.accountId);
  const as = account && str(account.label) ? ` as ${str(account.label)}` : "";
  return `The Notes agent reads it${as}. Nothing leaves ${W.thisComputer} except through that account.${tail}`;
}

export function buildNotesScreen({ workspace, ui, frame, actions, nowMs, random, memo }: NotesInput): NotesScreenModel {
  const companies = (workspace.companies ?? []).filter((c): c is CompanyDoc => !!c && typeof c.id === "string");
  const projects = (workspace.projects ?? []).filter((p): p is ProjectDoc => !!p && typeof p.id === "string");
  const allNotes = (workspace.notes ?? []).filter((n): n is NoteDoc => !!n && typeof n.id === "string");
  const commitments = (workspace.commitments ?? []).filter((c): c is CommitmentDoc => !!c && typeof c.id === "string");
  const hasPersonal = allNotes.some((n) => !n.co);
  const stored = str(ui.notesFilter) || "all";
  const filter = stored === "all" || (stored === PERSONAL && hasPersonal) || companies.some((c) => c.id === stored) ? stored : "all";
  const filters: NotesFilterOption[] = [
    { value: "all", label: NOTES_TEXT.allCompanies, active: filter === "all" },
    ...companies.map((c) => ({ value: c.id, label: companyShort(c), active: filter === c.id })),
    ...(hasPersonal ? [{ value: PERSONAL, label: NOTES_TEXT.personal, active: filter === PERSONAL }] : []),
  ];
  const companyOf = new Map(companies.map((c) => [c.id, c]));
  const projectOf = new Map(projects.map((p) => [p.id, p]));
  const agent = remember(memo && (memo.agent ??= {}), [workspace.agents, workspace.running, workspace.runs, workspace.ai_accounts], () =>
    notesAgentState(workspace),
  );
  const openId = str(ui.openNoteId);

  const foundOf = remember(memo && (memo.found ??= {}), [workspace.commitments], () => groupBy(commitments, (c) => c.noteId));
  const itemsKey = [
    workspace.notes,
    workspace.commitments,
    workspace.companies,
    workspace.projects,
    agent,
    filter,
    openId,
    frame.zone,
    actions,
  ];
  const byNote = memo ? (memo.byNote ??= new WeakMap()) : new WeakMap<NoteDoc, { from: readonly unknown[]; item: NoteItem }>();
  const items = remember(memo && (memo.items ??= {}), itemsKey, () =>
    sortNotes(filterNotes(allNotes, filter)).map((note): NoteItem => {
      const found = foundOf.get(note.id) ?? [];
      const company = typeof note.co === "string" ? companyOf.get(note.co) : undefined;
      const project = typeof note.projectId === "string" ? projectOf.get(note.projectId) : undefined;
      const from = [agent, openId === note.id, company, project, frame.zone, actions, ...found];
      const kept = byNote.get(note);
      if (kept && kept.from.length === from.length && kept.from.every((v, i) => v === from[i])) return kept.item;
      const item = noteItem(note, found, company, project);
      byNote.set(note, { from, item });
      return item;
    }),
  );

  function noteItem(note: NoteDoc, found: CommitmentDoc[], company: CompanyDoc | undefined, project: ProjectDoc | undefined): NoteItem {
    const badge = noteBadge(note, found, agent);
    const decisions = (Array.isArray(note.decisions) ? note.decisions : []).filter((d): d is string => typeof d === "string");
    const title = str(note.title);
    const open = openId === note.id;
    return {
      id: note.id,
      title,
      meta: noteMetaLine(note, company, project, frame.zone),
      badge: badge.text,
      reading: badge.reading,
      blocked: badge.blocked,
      onFix: () => {
        if (badge.blocked) actions.setUi(badge.blocked.go);
      },
      open,
      onToggle: () => actions.setUi({ openNoteId: open ? null : note.id }),
      summary: str(note.summary),
      decisions,
      found: found.map(foundCommitmentLine),
      nothingFound: note.analyzed === true && found.length === 0 && decisions.length === 0,
      onOpenCommitments: () => actions.setUi({ view: "commitments" }),
      // Split when the text is first shown: most notes are never opened.
      get lines() {
        return str(note.text).split(/\r\n|\n|\r/);
      },
      lineCount: Number(note.lines) || 0,
      canReview: found.some((c) => c.status === "candidate"),
      onReview: () => {
        actions.setUi({ quenbyOpen: true });
        void actions.sendToQuenby(NOTES_TEXT.reviewAsk(title, shortDate(note.date, frame.zone))).catch(() => undefined);
      },
      onAnalyseAgain: () => {
        void analyseAgain(note, actions, NOTES_TEXT.againToast).catch(() => undefined);
      },
      onDelete: () => {
        void actions
          .remove("notes", note.id)
          .then(() => actions.toast(NOTES_TEXT.deletedToast(title)))
          .catch(() => undefined);
      },
    };
  }

  const importCompanies: ImportChoice[] = [
    ...companies.map((c) => ({ value: c.id, label: companyShort(c) })),
    { value: PERSONAL, label: NOTES_TEXT.personal },
  ];

  return {
    filters,
    filter,
    onFilter: (value) => actions.setUi({ notesFilter: value, openNoteId: null }),
    count: items.length,
    items,
    importCompanies,
    importProjects: (co) => projects.filter((p) => p.co === co).map((p) => ({ value: p.id, label: str(p.name) || p.id })),
    defaultCompany: companies[0]?.id ?? PERSONAL,
    today: frame.todayKey,
    agentLine: notesAgentLine(workspace),
    saveImport: async (fields) => {
      if (fields.readingName !== null) {
        actions.toast(NOTES_TEXT.stillReading(fields.readingName));
        return false;
      }
      if (fields.text.trim() === "") {
        actions.toast(NOTES_TEXT.emptyImport);
        return false;
      }
      const refusal = noteTooLong(fields.title, fields.text, { title: "Meeting title", text: "Notes" });
      if (refusal) {
        actions.toast(refusal);
        return false;
      }
      const co = fields.co && fields.co !== PERSONAL ? fields.co : null;
      const note = buildImportedNote(
        {
          title: fields.title,
          text: fields.text,
          date: fields.date || frame.todayKey,
          co,
          projectId: co && fields.projectId ? fields.projectId : null,
        },
        frame.zone,
        nowMs,
        random,
      );
      await saveNote(note, actions, savedNoteToast(NOTES_TEXT.importedToast, agent), fields.attempt);
      return true;
    },
  };
}
