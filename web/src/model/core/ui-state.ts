// What the interface shows right now, key by key: the one declaration the app's state and the
// screen models' writes are both checked against, so a mistyped key does not compile.

/** What the interface shows right now; held in memory only, never stored. */
export interface UiState {
  /** A screen's id (`ScreenId`), or a view name the screen table does not know. */
  view: string;
  focus: string | null;
  quenbyOpen: boolean;
  cmdOpen: boolean;
  cmdQuery: string;
  chatInput: string;
  toast: string;
  clock: number | null;
  demo: boolean;
  planId: string | null;
  planTab: string;
  planFilter: string;
  calView: string;
  weekOffset: number;
  godScene: string;
  godAxis: string;
  projectId: string | null;
  projectTab: string;
  agentId: string | null;
  setupStep: number;
  mcpInput: string;
  skipInput: string;
  vw: number;
  /** The window's height in CSS pixels, for the zoomed shell's own height. */
  vh: number;
  drafts: Record<string, Record<string, unknown>>;
  /** Per agent, each draft key's value before the user first changed it. */
  draftStarts?: Record<string, Record<string, unknown>>;
  /** Ticked step indexes by block id. */
  stepsDone: Record<string, number[]>;
  eventId?: string | null;
  /** Calendar: whether events the rules skip show too. */
  showSkipped?: boolean;
  /** Plan: the language dialog, the roadmap's view, its artifacts row, and the task and artifact opened. */
  planLangOpen?: boolean;
  rmView?: string;
  rmArts?: boolean;
  rmTask?: string | null;
  rmArt?: string | null;
  /** Notes: the company filter and the opened note. */
  notesFilter?: string;
  openNoteId?: string | null;
  /** Memory: the company filter, the hidden kinds, the search and the selected node. */
  memoryCo?: string;
  memoryHidden?: string[];
  memoryQuery?: string;
  memorySelected?: string | null;
}

/** A change of some of the keys, as the models and the screens write it. */
export type UiFields = Partial<UiState>;
