// The api the page uses: the native one in the desktop window, the in-memory preview elsewhere.
import { DateTime } from "luxon";
import type { ZarnApi } from "./api-types";
import { inDesktopShell } from "./invoke";
import { memoryApi } from "./memory-api";
import { nativeApi } from "./native-api";
import { sampleWorkspace } from "./sample-workspace";

declare global {
  interface Window {
    /** The preview's api, for the browser console. */
    __zdx?: ZarnApi;
  }
}

function chooseApi(): ZarnApi {
  if (inDesktopShell) return nativeApi;
  const preview = memoryApi(sampleWorkspace(DateTime.now()));
  if (typeof window !== "undefined") window.__zdx = preview;
  return preview;
}

export const api: ZarnApi = chooseApi();
