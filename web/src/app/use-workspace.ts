// Loading: the first load writes the defaults and reloads; every change event reloads.
import { useEffect, useRef, useState, type Dispatch, type RefObject, type SetStateAction } from "react";
import type { AgentBase } from "../agents/bases";
import type { ZarnApi } from "../bridge/api-types";
import { systemZone } from "../model/core/defaults";
import type { WorkspaceState } from "../model/core/records";
import { startDefaultWrites, type DefaultWrites } from "./default-settings";
import { errorSentence } from "./errors";
import { takeFirstLoad, type FirstLoad } from "./first-load";
import { openingUiState, type UiState } from "./ui-state";

export interface WorkspaceLoading {
  api: ZarnApi;
  now: () => number;
  bases: RefObject<readonly AgentBase[]>;
  toast(text: string): void;
  setUiState: Dispatch<SetStateAction<UiState>>;
  /** Runs after every load from the second on (the first one once its defaults are written). */
  afterLoad(state: WorkspaceState): void;
}

export interface LoadedWorkspace {
  workspace: WorkspaceState | null;
  /** The newest loaded workspace, for handlers that run between renders. */
  workspaceRef: RefObject<WorkspaceState | null>;
  loadError: string | null;
  /** Whether the first start's writes and second load are over. */
  firstLoadDone: RefObject<boolean>;
}

/** Resolves once the page has painted what is rendered now. */
function afterPaint(): Promise<void> {
  if (typeof requestAnimationFrame !== "function") return Promise.resolve();
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

export function useWorkspace({ api, now, bases, toast, setUiState, afterLoad }: WorkspaceLoading): LoadedWorkspace {
  const [workspace, setWorkspace] = useState<WorkspaceState | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const workspaceRef = useRef<WorkspaceState | null>(null);
  const firstLoadDone = useRef(false);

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
        writes = startDefaultWrites(api, first, { zone: systemZone(), nowMs: now(), bases: bases.current });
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
      // A first load of a part is painted before the rest is asked for, which then fills in the
      // screens; on a first start the rest goes right behind the defaults, reading them too.
      const partial = (first.pending?.length ?? 0) > 0;
      const wroteDefaults = writes?.wrote ?? false;
      // Until it is sent, the writes' change events stay marks: it reads what they wrote.
      const sendSecond = () => {
        starting = false;
        return load();
      };
      const secondLoad =
        partial && !wroteDefaults
          ? afterPaint().then(() => (alive ? sendSecond() : null))
          : partial || writes === null || writes.wrote || changedWhileStarting || changedEarly
            ? sendSecond()
            : null;
      if (!secondLoad) starting = false;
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
  }, [api, now, bases, toast, setUiState, afterLoad]);

  return { workspace, workspaceRef, loadError, firstLoadDone };
}
