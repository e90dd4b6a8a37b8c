// The page's keys: Undo, the palette, the side panel, and Escape closing the topmost layer
// or else stepping back in the UI state.
import { useEffect, type RefObject } from "react";
import type { WorkspaceState } from "../model/core/records";
import type { LayerStack } from "../screens/common/layers";
import type { UiPatch } from "./actions";
import { escapePatch, keyCommand } from "./keys";
import type { UiState } from "./ui-state";

export interface KeyTargets {
  workspace: RefObject<WorkspaceState | null>;
  ui: RefObject<UiState>;
  setUi(patch: UiPatch): void;
  runUndo(): Promise<void>;
  layers: LayerStack;
}

export function useKeyCommands({ workspace, ui, setUi, runUndo, layers }: KeyTargets): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const target = event.target as HTMLElement | null;
      const command = keyCommand(
        {
          key: event.key,
          metaKey: event.metaKey,
          ctrlKey: event.ctrlKey,
          shiftKey: event.shiftKey,
          targetTag: target?.tagName?.toUpperCase(),
        },
        workspace.current?.settings?.appearance?.mode,
      );
      if (!command) return;
      if (command === "undo") {
        event.preventDefault();
        void runUndo();
      } else if (command === "palette") {
        event.preventDefault();
        setUi((u) => ({ cmdOpen: !u.cmdOpen, cmdQuery: "" }));
      } else if (command === "panel") {
        event.preventDefault();
        setUi((u) => ({ quenbyOpen: !u.quenbyOpen }));
      } else if (!layers.closeTop()) {
        const patch = escapePatch(ui.current);
        if (patch) setUi(patch);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [runUndo, setUi, layers, workspace, ui]);
}
