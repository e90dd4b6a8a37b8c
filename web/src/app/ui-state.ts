// What the interface shows right now, held in memory only.
import type { WorkspaceSnapshot } from "../model/core/records";
import type { ScreenId } from "../model/shell/screens";

/** What the interface shows right now; held in memory only, never stored. */
export interface UiState {
  view: ScreenId | string;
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
  [key: string]: unknown;
}

export function windowWidth(): number {
  return typeof window !== "undefined" && typeof window.innerWidth === "number" ? window.innerWidth : 1440;
}

export function windowHeight(): number {
  return typeof window !== "undefined" && typeof window.innerHeight === "number" ? window.innerHeight : 900;
}

export function openingUiState(workspace: WorkspaceSnapshot | null | undefined): UiState {
  const hasCompany = Array.isArray(workspace?.companies) && workspace.companies.length > 0;
  return {
    view: hasCompany ? "flow" : "setup",
    focus: null,
    quenbyOpen: false,
    cmdOpen: false,
    cmdQuery: "",
    chatInput: "",
    toast: "",
    clock: null,
    demo: false,
    planId: null,
    planTab: "overview",
    planFilter: "all",
    calView: "hub",
    weekOffset: 0,
    godScene: "today",
    godAxis: "today",
    projectId: null,
    projectTab: "overview",
    agentId: null,
    setupStep: 0,
    mcpInput: "",
    skipInput: "",
    vw: windowWidth(),
    vh: windowHeight(),
    drafts: {},
    stepsDone: {},
  };
}
