// The frame around every screen: sidebar, top bar, focus banner and page head, with the
// palette and the event drawer over it. Views no screen draws yet show the page head only.
import { useLayoutEffect, useRef, type ReactNode } from "react";
import type { Actions } from "../../app/actions";
import type { ZarnApi } from "../../bridge/api-types";
import type { UiState } from "../../app/ui-state";
import type { WorkspaceState } from "../../model/core/records";
import type { ViewModel } from "../../model/shell/view-model";
import { ChatDock } from "../chat/ChatDock";
import { EventDrawer } from "../calendar/EventDrawer";
import { useCssVars } from "../css-vars";
import { CommandPalette } from "./CommandPalette";
import { ICONS } from "./icons";
import { PageHead } from "./PageHead";
import { SCREEN_VIEWS } from "./screen-views";
import { Sidebar } from "./Sidebar";
import { SHELL_UI } from "./strings";
import { TopBar } from "./TopBar";

export interface ShellProps {
  vm: ViewModel;
  /** The workspace as stored (the model's copy may carry dark colours). */
  workspace: WorkspaceState;
  ui: UiState;
  actions: Actions;
  /** The bridge, for the panels of the Setup screen. */
  api?: ZarnApi;
}

/** Which screen is open: another view, or the same view on another agent or project. */
function openedScreen(ui: UiState): string {
  if (ui.view === "agent") return `agent:${ui.agentId ?? ""}`;
  if (ui.view === "project") return `project:${ui.projectId ?? ""}`;
  return String(ui.view);
}

/** The scrolling column of the screens. It stays mounted across views, so a newly opened
 * screen would otherwise start where the last one was scrolled to. */
function ScreenColumn({ ui, children }: { ui: UiState; children: ReactNode }) {
  const ref = useRef<HTMLElement>(null);
  const opened = openedScreen(ui);
  useLayoutEffect(() => {
    const el = ref.current;
    if (el) {
      el.scrollTop = 0;
      el.scrollLeft = 0;
      // A screen opened by an action whose button went with the last one: the next Tab goes
      // into the new screen rather than to the top of the window.
      const at = document.activeElement;
      if (at === null || at === document.body || !at.isConnected) el.focus({ preventScroll: true });
    }
  }, [opened]);
  return (
    <main ref={ref} className="zdx-content" data-view={String(ui.view)} tabIndex={-1}>
      {children}
    </main>
  );
}

export function Shell({ vm, ui, actions, api }: ShellProps) {
  const screen = vm.screen ? SCREEN_VIEWS[vm.screen]({ vm, ui, actions, api }) : null;
  const ref = useCssVars<HTMLDivElement>({
    "--zoom": vm.zoom,
    "--vh100": vm.vh100,
    "--shell-cols": vm.shellCols,
    "--accent": vm.theme.accent,
    "--accent-deep": vm.theme.deep,
    "--accent-tint": vm.theme.tint,
    "--accent-mid": vm.theme.mid,
    "--page": vm.theme.page,
  });
  let body: ReactNode;
  if (vm.showShell) {
    body = (
      <>
        <Sidebar vm={vm} />
        <div className="zdx-main">
          <TopBar vm={vm} />
          {vm.focusBanner && (
            <div className="zdx-focus-banner" role="status">
              <span>{vm.focusBanner.text}</span>
              <button type="button" className="zdx-banner-clear" onClick={vm.focusBanner.onClear}>
                {SHELL_UI.clearFocus}
              </button>
            </div>
          )}
          <ScreenColumn ui={ui}>
            {vm.showHead && vm.head && <PageHead head={vm.head} />}
            {screen}
          </ScreenColumn>
          {/* Below the scrolling content, so it never covers the end of a long column. */}
          <ChatDock vm={vm} actions={actions} />
        </div>
      </>
    );
  } else {
    // The Plan screen has no sidebar: its own column leads back to Flow and to the palette.
    body = (
      <div className="zdx-main">
        <div className="zdx-plan-bar">
          <button type="button" className="zdx-button" onClick={vm.openFlow}>
            {ICONS.flow}
            <span>{SHELL_UI.backToFlow}</span>
          </button>
          <button
            type="button"
            className="zdx-button"
            aria-label={`${SHELL_UI.palette} ${SHELL_UI.paletteHint}`}
            aria-keyshortcuts="Control+K"
            onClick={vm.openCmd}
          >
            {ICONS.search}
            <kbd>{SHELL_UI.paletteHint}</kbd>
          </button>
        </div>
        <ScreenColumn ui={ui}>{screen}</ScreenColumn>
        {/* No dock on this screen, but the chief-of-staff key still opens the panel. */}
        {ui.quenbyOpen === true && <ChatDock vm={vm} actions={actions} />}
      </div>
    );
  }
  return (
    <div ref={ref} className={`zdx-shell${vm.showShell ? "" : " is-bare"}`}>
      {body}
      <CommandPalette vm={vm} />
      {vm.drawer && <EventDrawer drawer={vm.drawer} />}
    </div>
  );
}
