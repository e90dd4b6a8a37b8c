// What the window tells the page: a resize changes the width the screens lay out for, and
// coming back to the window checks again every AI account that is not connected.
import { useEffect, useRef, type RefObject } from "react";
import type { ZarnApi } from "../bridge/api-types";
import type { WorkspaceState } from "../model/core/records";
import type { UiPatch } from "./actions";
import { windowHeight, windowWidth } from "./ui-state";

export function useWindowEvents(api: ZarnApi, workspace: RefObject<WorkspaceState | null>, setUi: (patch: UiPatch) => void): void {
  const accountPass = useRef(false);
  useEffect(() => {
    const onResize = () => setUi({ vw: windowWidth(), vh: windowHeight() });
    const onFocus = async () => {
      if (accountPass.current) return;
      accountPass.current = true;
      try {
        const accounts = workspace.current?.ai_accounts ?? [];
        for (const account of accounts) {
          if (account.status === "connected" || typeof account.id !== "string") continue;
          try {
            await api.checkAccount(account.id);
          } catch {
            // the check records its own outcome on the account
          }
        }
      } finally {
        accountPass.current = false;
      }
    };
    window.addEventListener("resize", onResize);
    window.addEventListener("focus", onFocus);
    return () => {
      window.removeEventListener("resize", onResize);
      window.removeEventListener("focus", onFocus);
    };
  }, [api, setUi, workspace]);
}
