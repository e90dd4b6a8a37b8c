// What a component deep in the shell needs from AppRoot without threading it through
// every screen model: the api, the toast and the clock, and the settings it reacts to.
import { createContext, useContext } from "react";
import { api as defaultApi } from "../bridge/api";
import type { ZarnApi } from "../bridge/api-types";
import type { Settings } from "../model/records";

export interface AppServices {
  api: ZarnApi;
  toast(text: string): void;
  now(): number;
  settings: Settings | undefined;
}

export const AppServicesContext = createContext<AppServices>({
  api: defaultApi,
  toast: () => undefined,
  now: Date.now,
  settings: undefined,
});

export const useAppServices = () => useContext(AppServicesContext);
