// The appearance mode the page shows, applied to the document once a workspace is loaded,
// and the workspace as the screens draw it in that mode.
import { useEffect, useMemo, useRef } from "react";
import { darkenWorkspaceColours, type DarkColourMemo } from "../model/core/colours";
import type { WorkspaceState } from "../model/core/records";
import { applyThemeMode } from "../theme/mode";

export interface Appearance {
  mode: string;
  shown: WorkspaceState | null;
}

export function useAppearance(workspace: WorkspaceState | null): Appearance {
  const loaded = workspace !== null;
  const stored = workspace?.settings?.appearance?.mode;
  const mode = typeof stored === "string" && stored ? stored : "light";
  useEffect(() => {
    if (loaded) applyThemeMode(mode);
  }, [loaded, mode]);
  // Outside the light mode the screens draw company colours as light-dark pairs.
  const darkMemo = useRef<DarkColourMemo>({});
  const shown = useMemo(
    () => (workspace && mode !== "light" ? darkenWorkspaceColours(workspace, darkMemo.current) : workspace),
    [workspace, mode],
  );
  return { mode, shown };
}
