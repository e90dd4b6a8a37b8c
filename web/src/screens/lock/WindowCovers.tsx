// What covers the window before the shell: the lock, then the sign-in screen.
import type { ReactNode } from "react";
import type { ZarnApi } from "../../bridge/api-types";
import { signInRequired } from "../../model/setup/account";
import { securitySetting } from "../../model/shell/lock";
import type { WorkspaceState } from "../../model/core/records";
import { SignInScreen } from "../sign-in/SignInScreen";
import { useAccountCheck } from "../sign-in/use-account-check";
import { LockPending, LockScreen } from "./LockScreen";
import { useAppLock } from "./use-app-lock";

// The name the first start writes into the profile is no name of a person.
const DEFAULT_PROFILE_NAME = "You";

export interface WindowCover {
  node: ReactNode;
  /** Toasts are drawn above the sign-in screen (signing out raises it with its own toast); the lock hides them. */
  toasts: boolean;
}

export interface WindowCovers {
  /** What to draw instead of the shell, or null. */
  cover: WindowCover | null;
  /** The lock is up or not yet decided: nothing of the workspace may show, banners included. */
  locked: boolean;
}

/** The covers over the window; `workspace` is null until the first load. */
export function useWindowCovers(api: ZarnApi, workspace: WorkspaceState | null, now: () => number): WindowCovers {
  const lock = useAppLock(api, workspace ? securitySetting(workspace.settings) : null, now);
  const { check, refresh } = useAccountCheck(api, workspace);
  return { cover: coverOf(), locked: lock.held };

  function coverOf(): WindowCover | null {
    if (lock.phase === "checking") return { node: <LockPending />, toasts: false };
    if (lock.phase === "locked" || lock.phase === "unlocking") {
      const name = workspace?.settings?.profile?.name;
      return {
        node: (
          <LockScreen
            name={typeof name === "string" && name !== DEFAULT_PROFILE_NAME ? name.trim() : ""}
            waiting={lock.phase === "unlocking"}
            refused={lock.refused}
            onUnlock={() => void lock.unlock()}
          />
        ),
        toasts: false,
      };
    }
    if (check && signInRequired(check, now()))
      return { node: <SignInScreen api={api} check={check} recheck={() => void refresh()} />, toasts: true };
    return null;
  }
}
