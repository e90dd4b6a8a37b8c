import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { BASE_AGENTS, type AgentBase } from "../agents/bases";
import { api as defaultApi } from "../bridge/api";
import type { ZarnApi } from "../bridge/api-types";
import { systemZone } from "../model/defaults";
import { resolveZone } from "../model/frame";
import type { WorkspaceState } from "../model/records";
import { STRINGS } from "../strings";
import { applyThemeMode } from "../theme/mode";
import { darkenWorkspaceColours, type DarkColourMemo } from "../model/colours";
import { buildViewModel, createModelMemo } from "../model/view-model";
import { Shell } from "../screens/shell/Shell";
import { createLayerStack, LayerContext } from "../screens/common/layers";
import { GodsEyeMode } from "../screens/godseye/GodsEyeMode";
import { useWindowCovers } from "../screens/lock/WindowCovers";
import { AppServicesContext } from "./services-context";
import { useNoticesStep } from "../notices/use-notices-step";
import { UpdatePrompt } from "../screens/update/UpdatePrompt";
import { useUpdateOffer } from "../screens/update/use-update-offer";
import { makeActions, type UiPatch } from "./actions";
import { startDefaultWrites, type DefaultWrites } from "./default-settings";
import { ErrorPage } from "./ErrorPage";
import { takeFirstLoad, type FirstLoad } from "./first-load";
import { useMinuteRedraw } from "./minute-redraw";
import { errorSentence } from "./errors";
import { escapePatch, keyCommand } from "./keys";
import { followNav } from "./nav";
import { ensureServiceAgents } from "./service-agents";
import { Toasts } from "./Toasts";
import { openingUiState, windowWidth, type UiState } from "./ui-state";

export const TOAST_MS = 3200;
export const UNDO_MS = 8000;
const DEMO_STEP_MS = 180000;
const DEMO_TICK_MS = 900;

export interface AppRootProps {
  api?: ZarnApi;
  bases?: readonly AgentBase[];
  now?: () => number;
}

function profileZone(state: WorkspaceState | null): string {
  return resolveZone(state?.settings?.profile?.timeZone, systemZone());
}

interface UndoOffer {
  label: string;
  reversal: () => unknown;
}

export function AppRoot({ api = defaultApi, bases: givenBases, now: givenNow }: AppRootProps) {
  // Kept in refs so that a new function or list from the caller never restarts loading.
  const nowRef = useRef(givenNow ?? Date.now);
  nowRef.current = givenNow ?? Date.now;
  const basesRef = useRef(givenBases ?? BASE_AGENTS);
  basesRef.current = givenBases ?? BASE_AGENTS;
  const now = useCallback(() => nowRef.current(), []);
  const [workspace, setWorkspace] = useState<WorkspaceState | null>(null);
  const [ui, setUiState] = useState<UiState>(() => openingUiState(null));
  const [loadError, setLoadError] = useState<string | null>(null);
  const [undo, setUndo] = useState<UndoOffer | null>(null);

  const workspaceRef = useRef<WorkspaceState | null>(null);
  const modelMemo = useRef(createModelMemo());
  const uiRef = useRef(ui);
  uiRef.current = ui;
  const undoRef = useRef<UndoOffer | null>(null);
  const layers = useRef(createLayerStack()).current;
  const toastTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const undoTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const firstLoadDone = useRef(false);
  const servicePass = useRef(false);
  const servicesComplete = useRef<readonly unknown[] | null>(null);
  const accountPass = useRef(false);
  const startedAt = useRef<number>(now());
  const lastNavAt = useRef<number>(startedAt.current);

  const setUi = useCallback((patch: UiPatch) => {
    setUiState((current) => ({ ...current, ...(typeof patch === "function" ? patch(current) : patch) }));
  }, []);

  const toast = useCallback(
    (text: string) => {
      clearTimeout(toastTimer.current);
      setUi({ toast: text });
      toastTimer.current = setTimeout(() => setUi({ toast: "" }), TOAST_MS);
    },
    [setUi],
  );

  const offerUndo = useCallback((label: string, reversal: () => unknown) => {
    clearTimeout(undoTimer.current);
    const offer = { label, reversal };
    undoRef.current = offer;
    setUndo(offer);
    undoTimer.current = setTimeout(() => {
      undoRef.current = null;
      setUndo(null);
    }, UNDO_MS);
  }, []);

  const runUndo = useCallback(async () => {
    const offer = undoRef.current;
    if (!offer) return;
    clearTimeout(undoTimer.current);
    undoRef.current = null;
    setUndo(null);
    try {
      await offer.reversal();
      toast(STRINGS.undone);
    } catch (failure) {
      toast(errorSentence(failure));
    }
  }, [toast]);

  const actions = useMemo(
    () => makeActions({ api, setUi, toast, offerUndo, now }),
    [api, setUi, toast, offerUndo, now],
  );

  // Loading: the first load writes the defaults and reloads; every change event reloads.
  useEffect(() => {
    let alive = true;

    const accept = (state: WorkspaceState) => {
      workspaceRef.current = state;
      setWorkspace(state);
    };

    // A workspace that is already shown stays; only a page with nothing to show gets the error page.
    const failed = (failure: unknown) => {
      if (workspaceRef.current === null) setLoadError((shown) => shown ?? errorSentence(failure));
      else toast(errorSentence(failure));
    };

    const storeServiceAgents = async (state: WorkspaceState) => {
      if (servicePass.current) return;
      // Agents and accounts that were complete at the last look still are.
      const key = [state.agents, state.ai_accounts, basesRef.current];
      if (servicesComplete.current?.every((k, i) => k === key[i])) return;
      const missing = ensureServiceAgents(state, now(), basesRef.current);
      if (missing.length === 0) {
        servicesComplete.current = key;
        return;
      }
      servicePass.current = true;
      try {
        for (const agent of missing) await api.put("agents", agent);
      } catch (failure) {
        toast(errorSentence(failure));
      } finally {
        servicePass.current = false;
      }
    };

    const afterLoad = (state: WorkspaceState) => {
      void storeServiceAgents(state);
      const outcome = followNav(state.settings?.ui_nav, lastNavAt.current, state.settings?.appearance, now(), profileZone(state));
      if (outcome) {
        lastNavAt.current = outcome.at;
        if (outcome.appearance) actions.setSetting("appearance", outcome.appearance).catch(() => undefined);
        setUi(outcome.ui);
      }
    };

    let firstLoad: FirstLoad | null = null;
    const load = async (first = false): Promise<WorkspaceState | null> => {
      try {
        const state = await (first ? (firstLoad = takeFirstLoad(api)).state : api.getState());
        return alive ? state : null;
      } catch (failure) {
        if (alive) failed(failure);
        return null;
      }
    };

    // One reload at a time: events that arrive during it ask for one more, which then reads
    // everything they announced. On a large workspace a load takes a while, and overlapping
    // loads would only queue behind each other.
    let reloading = false;
    let again = false;
    const reload = async (first?: () => Promise<void>) => {
      if (reloading && !first) {
        again = true;
        return;
      }
      reloading = true;
      try {
        if (first) await first();
        else again = true;
        while (again && alive) {
          again = false;
          const state = await load();
          if (!state) continue;
          accept(state);
          if (firstLoadDone.current) afterLoad(state);
        }
      } finally {
        reloading = false;
      }
    };

    // While the first start writes its defaults, their change events only mark the
    // workspace as changed: one load afterwards shows them all.
    let starting = true;
    let changedWhileStarting = false;
    const unsubscribe = api.onChange(() => {
      if (!alive) return;
      if (starting) changedWhileStarting = true;
      else void reload();
    });

    void reload(async () => {
      const first = await load(true);
      starting = first !== null;
      if (!first) return;
      accept(first);
      // The screen opens from the first load; the user may move on before the second lands.
      const opening = openingUiState(first);
      setUiState((current) => ({ ...opening, toast: current.toast }));
      let writes: DefaultWrites | null = null;
      try {
        writes = startDefaultWrites(api, first, { zone: systemZone(), nowMs: now(), bases: basesRef.current });
      } catch (failure) {
        toast(errorSentence(failure));
      }
      // Nothing written and nothing announced: the first load is already the workspace.
      // Otherwise the second load goes right behind the writes and reads what they wrote,
      // as the native side answers a page's calls in order; a change announced after it
      // was sent asks for one more load.
      again = false;
      const changedEarly = firstLoad?.changed() ?? false;
      firstLoad?.stop();
      const secondLoad = writes === null || writes.wrote || changedWhileStarting || changedEarly ? load() : null;
      starting = false;
      try {
        await writes?.done;
      } catch (failure) {
        if (alive) toast(errorSentence(failure));
      }
      if (!alive) return;
      let second: WorkspaceState | null = first;
      if (secondLoad) {
        second = await secondLoad;
        if (!second) return;
        accept(second);
      }
      // The second load may open another screen (companies written meanwhile), but never
      // over one the user picked since the first.
      const opened = second;
      const reopened = openingUiState(opened).view;
      setUiState((current) => (current.view === opening.view && reopened !== current.view ? { ...current, view: reopened } : current));
      firstLoadDone.current = true;
      afterLoad(opened);
    });

    return () => {
      alive = false;
      unsubscribe();
      firstLoad?.stop();
    };
  }, [api, now, toast, setUi, actions]);

  const loaded = workspace !== null;
  const mode = workspace?.settings?.appearance?.mode;
  const shownMode = typeof mode === "string" && mode ? mode : "light";
  useEffect(() => {
    if (loaded) applyThemeMode(shownMode);
  }, [loaded, shownMode]);
  // Outside the light mode the screens draw company colours as light-dark pairs.
  const darkMemo = useRef<DarkColourMemo>({});
  const shown = useMemo(
    () => (workspace && shownMode !== "light" ? darkenWorkspaceColours(workspace, darkMemo.current) : workspace),
    [workspace, shownMode],
  );

  // The clock: the demo clock runs three minutes per tick; otherwise the page redraws as each
  // minute begins, since every time it shows is to the minute.
  useEffect(() => {
    if (!ui.demo) return;
    const timer = setInterval(() => setUi((u) => ({ clock: (u.clock ?? now()) + DEMO_STEP_MS })), DEMO_TICK_MS);
    return () => clearInterval(timer);
  }, [ui.demo, setUi, now]);
  useMinuteRedraw(!ui.demo, now);

  useEffect(() => {
    const onResize = () => setUi({ vw: windowWidth() });
    const onFocus = async () => {
      if (accountPass.current) return;
      accountPass.current = true;
      try {
        const accounts = workspaceRef.current?.ai_accounts ?? [];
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
  }, [api, setUi]);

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
        workspaceRef.current?.settings?.appearance?.mode,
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
        const patch = escapePatch(uiRef.current);
        if (patch) setUi(patch);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [runUndo, setUi, layers]);

  useEffect(
    () => () => {
      clearTimeout(toastTimer.current);
      clearTimeout(undoTimer.current);
    },
    [],
  );

  const { cover, locked } = useWindowCovers(api, workspace, now);
  const services = useMemo(() => ({ api, toast, now, settings: workspace?.settings, workspace, setUi }), [api, toast, now, workspace, setUi]);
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
        <GodsEyeMode workspace={workspace} ui={ui} setUi={setUi} setSetting={actions.setSetting} api={api} toast={toast} now={now} systemZone={systemZone()} />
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
