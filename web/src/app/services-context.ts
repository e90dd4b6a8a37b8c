// What a component deep in the shell needs from AppRoot without threading it through
// every screen model: the api, the toast and the clock, and the settings it reacts to.
import { createContext, useContext } from "react";
import { api as defaultApi } from "../bridge/api";
import type { ZarnApi } from "../bridge/api-types";
import type { Settings, WorkspaceState } from "../model/core/records";
import type { UiPatch } from "./actions";

export interface AppServices {
  api: ZarnApi;
  toast(text: string): void;
  now(): number;
  settings: Settings | undefined;
  workspace: WorkspaceState | null;
  setUi(patch: UiPatch): void;
}

export const AppServicesContext = createContext<AppServices>({
  api: defaultApi,
  toast: () => undefined,
  now: Date.now,
  settings: undefined,
  workspace: null,
  setUi: () => undefined,
});

export const useAppServices = () => useContext(AppServicesContext);
