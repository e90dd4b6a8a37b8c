// The frame around every screen: sidebar, top bar, focus banner and page head, with the
// palette and the event drawer over it. Screens not built yet show the workspace list.
import type { ReactNode } from "react";
import type { Actions } from "../../app/actions";
import type { UiState } from "../../app/ui-state";
import type { WorkspaceState } from "../../model/records";
import type { ViewModel } from "../../model/view-model";
import { WorkspacePage } from "../../workspace-page/WorkspacePage";
import { CalendarScreen } from "../calendar/CalendarScreen";
import { CommitmentsScreen } from "../commitments/CommitmentsScreen";
import { ChatDock } from "../chat/ChatDock";
import { AgentsScreen } from "../agents/AgentsScreen";
import { AgentScreen } from "../agent/AgentScreen";
import { EventDrawer } from "../calendar/EventDrawer";
import { useCssVars } from "../css-vars";
import { CommandPalette } from "./CommandPalette";
import { ICONS } from "./icons";
import { PageHead } from "./PageHead";
import { Sidebar } from "./Sidebar";
import { SHELL_UI } from "./strings";
import { TopBar } from "./TopBar";

export interface ShellProps {
  vm: ViewModel;
  /** The workspace as stored (the model's copy may carry dark colours), for the workspace list. */
  workspace: WorkspaceState;
  ui: UiState;
  actions: Actions;
}

export function Shell({ vm, workspace, ui, actions }: ShellProps) {
  const screen = vm.isCalendar ? <CalendarScreen vm={vm} /> : vm.isCommitments ? <CommitmentsScreen vm={vm} /> :
    vm.isAgents ? <AgentsScreen vm={vm} actions={actions} /> : vm.isAgent ? <AgentScreen vm={vm} actions={actions} /> :
    <WorkspacePage workspace={workspace} ui={ui} actions={actions} />;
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
          <main className="zdx-content" data-view={String(vm.ui.view)}>
            {vm.showHead && vm.head && <PageHead head={vm.head} />}
            {screen}
            <ChatDock vm={vm} actions={actions} />
          </main>
        </div>
      </>
    );
  } else {
    // The Plan screen has no sidebar: its own column leads back to Flow and to the palette.
    body = (
      <div className="zdx-main">
        <div className="zdx-plan-bar">
          <button type="button" className="zdx-button" onClick={vm.navFlow.onPick}>
            {ICONS.flow}
            <span>{SHELL_UI.backToFlow}</span>
          </button>
          <button type="button" className="zdx-button" aria-label={SHELL_UI.palette} onClick={vm.openCmd}>
            {ICONS.search}
            <kbd>{SHELL_UI.paletteHint}</kbd>
          </button>
        </div>
        <main className="zdx-content" data-view={String(vm.ui.view)}>
          {screen}
        </main>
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
