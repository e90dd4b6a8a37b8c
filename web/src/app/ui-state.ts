// The UI state a start opens with, and the window size it holds; its keys are declared with the models.
import type { WorkspaceSnapshot } from "../model/core/records";
import type { UiState } from "../model/core/ui-state";

export type { UiState, UiFields } from "../model/core/ui-state";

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
