// The page's UI state, changed by patches; the ref always holds the state of the last render.
import { useCallback, useRef, useState, type Dispatch, type RefObject, type SetStateAction } from "react";
import type { UiPatch } from "./actions";
import { openingUiState, type UiState } from "./ui-state";

export interface UiStateHook {
  ui: UiState;
  uiRef: RefObject<UiState>;
  setUi(patch: UiPatch): void;
  /** Replaces the state whole (the opening screen after a load). */
  setUiState: Dispatch<SetStateAction<UiState>>;
}

export function useUiState(): UiStateHook {
  const [ui, setUiState] = useState<UiState>(() => openingUiState(null));
  const uiRef = useRef(ui);
  uiRef.current = ui;
  const setUi = useCallback((patch: UiPatch) => {
    setUiState((current) => ({ ...current, ...(typeof patch === "function" ? patch(current) : patch) }));
  }, []);
  return { ui, uiRef, setUi, setUiState };
}
