// The app's root: loads the workspace, builds the view model and puts the shell, God's eye
// and the prompts over it.
import { useCallback, useMemo, useRef, type ReactNode } from "react";
import { BASE_AGENTS, type AgentBase } from "../agents/bases";
import { api as defaultApi } from "../bridge/api";
import type { ZarnApi } from "../bridge/api-types";
import { systemZone } from "../model/core/defaults";
import type { WorkspaceState } from "../model/core/records";
import { buildViewModel, createModelMemo } from "../model/shell/view-model";
import { Shell } from "../screens/shell/Shell";
import { createLayerStack, LayerContext } from "../screens/common/layers";
import { GodsEyeMode } from "../screens/godseye/GodsEyeMode";
import { useWindowCovers } from "../screens/lock/WindowCovers";
import { AppServicesContext } from "./services-context";
import { useNoticesStep } from "../notices/use-notices-step";
import { UpdatePrompt } from "../screens/update/UpdatePrompt";
import { useUpdateOffer } from "../screens/update/use-update-offer";
import { makeActions } from "./actions";
import { ErrorPage } from "./ErrorPage";
import { Toasts } from "./Toasts";
import { useAppearance } from "./use-appearance";
import { useClock } from "./use-clock";
import { useKeyCommands } from "./use-key-commands";
import { useNavRequests } from "./use-nav-requests";
import { useServiceAgents } from "./use-service-agents";
import { useToasts } from "./use-toasts";
import { useUiState } from "./use-ui-state";
import { useWindowEvents } from "./use-window-events";
import { useWorkspace } from "./use-workspace";

export { TOAST_MS, UNDO_MS } from "./use-toasts";

export interface AppRootProps {
  api?: ZarnApi;
  bases?: readonly AgentBase[];
  now?: () => number;
}

export function AppRoot({ api = defaultApi, bases: givenBases, now: givenNow }: AppRootProps) {
  // Kept in refs so that a new function or list from the caller never restarts loading.
  const nowRef = useRef(givenNow ?? Date.now);
  nowRef.current = givenNow ?? Date.now;
  const basesRef = useRef(givenBases ?? BASE_AGENTS);
  basesRef.current = givenBases ?? BASE_AGENTS;
  const now = useCallback(() => nowRef.current(), []);
  const modelMemo = useRef(createModelMemo());
  const layers = useRef(createLayerStack()).current;

  const { ui, uiRef, setUi, setUiState } = useUiState();
  const { toast, undo, offerUndo, runUndo } = useToasts(setUi);
  const actions = useMemo(() => makeActions({ api, setUi, toast, offerUndo, now }), [api, setUi, toast, offerUndo, now]);
  const storeServiceAgents = useServiceAgents(api, now, basesRef, toast);
  const inDialog = useCallback(() => uiRef.current.cmdOpen === true || layers.anyOpen(), [uiRef, layers]);
  const followNavRequest = useNavRequests(now, setUi, actions, inDialog);
  const afterLoad = useCallback(
    (state: WorkspaceState) => {
      void storeServiceAgents(state);
      followNavRequest(state);
    },
    [storeServiceAgents, followNavRequest],
  );
  const { workspace, workspaceRef, loadError, firstLoadDone } = useWorkspace({ api, now, bases: basesRef, toast, setUiState, afterLoad });
  const { mode: shownMode, shown } = useAppearance(workspace);
  useClock(ui.demo, now, setUi);
  useWindowEvents(api, workspaceRef, setUi);
  useKeyCommands({ workspace: workspaceRef, ui: uiRef, setUi, runUndo, layers });

  const { cover, locked } = useWindowCovers(api, workspace, now);
  const services = useMemo(
    () => ({ api, toast, now, settings: workspace?.settings, workspace, setUi }),
    [api, toast, now, workspace, setUi],
  );
  // Banners would show what the lock hides: they wait, still fresh, until it is lifted.
  useNoticesStep(api, firstLoadDone.current && !locked ? workspace : null, ui.quenbyOpen === true, now);
  const updateOffer = useUpdateOffer(toast);

  if (loadError !== null) return <ErrorPage message={loadError} />;
  if (!workspace || !shown) return <div className="zdx-blank" />;
  let content: ReactNode;
  if (cover) {
    // No Undo under a cover: it would change a workspace the cover hides.
    content = (
      <>
        {cover.node}
        {cover.toasts && <Toasts toast={ui.toast} undoLabel={null} onUndo={() => undefined} />}
      </>
    );
  } else if (shownMode === "god") {
    content = (
      <AppServicesContext.Provider value={services}>
        <GodsEyeMode
          workspace={workspace}
          ui={ui}
          setUi={setUi}
          setSetting={actions.setSetting}
          api={api}
          toast={toast}
          now={now}
          systemZone={systemZone()}
        />
        <Toasts toast={ui.toast} undoLabel={undo ? undo.label : null} onUndo={() => void runUndo()} />
      </AppServicesContext.Provider>
    );
  } else {
    const vm = buildViewModel(shown, ui, actions, {
      nowMs: now(),
      systemZone: systemZone(),
      latest: () => workspaceRef.current ?? workspace,
      bases: basesRef.current,
      memo: modelMemo.current,
      setup: { actions, api },
    });
    content = (
      <AppServicesContext.Provider value={services}>
        <Shell vm={vm} workspace={workspace} ui={ui} actions={actions} api={api} />
        <UpdatePrompt state={updateOffer} />
        <Toasts toast={ui.toast} undoLabel={undo ? undo.label : null} onUndo={() => void runUndo()} />
      </AppServicesContext.Provider>
    );
  }
  return <LayerContext.Provider value={layers}>{content}</LayerContext.Provider>;
}
