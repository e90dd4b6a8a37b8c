// Each screen's view, under its id in model/shell/screens.ts. A view draws nothing while the model
// it needs is missing (Setup without the bridge).
import type { ReactNode } from "react";
import type { Actions } from "../../app/actions";
import type { UiState } from "../../app/ui-state";
import type { ZarnApi } from "../../bridge/api-types";
import type { ScreenId } from "../../model/shell/screens";
import type { ViewModel } from "../../model/shell/view-model";
import { AgentScreen } from "../agent/AgentScreen";
import { AgentsScreen } from "../agents/AgentsScreen";
import { CalendarScreen } from "../calendar/CalendarScreen";
import { CommitmentsScreen } from "../commitments/CommitmentsScreen";
import { CompaniesScreen } from "../companies/CompaniesScreen";
import { FlowScreen } from "../flow/FlowScreen";
import { MemoryScreen } from "../memory/MemoryScreen";
import { NotesScreen } from "../notes/NotesScreen";
import { PlanScreen } from "../plan/PlanScreen";
import { ProjectScreen } from "../project/ProjectScreen";
import { SetupScreen } from "../setup/SetupScreen";
import { TodayScreen } from "../today/TodayScreen";

export interface ScreenViewProps {
  vm: ViewModel;
  ui: UiState;
  actions: Actions;
  api?: ZarnApi;
}

export const SCREEN_VIEWS: Record<ScreenId, (props: ScreenViewProps) => ReactNode> = {
  flow: ({ vm }) => vm.flow && <FlowScreen flow={vm.flow} />,
  today: ({ vm }) => vm.today && <TodayScreen today={vm.today} lists={vm} act={vm.act} />,
  calendar: ({ vm }) => <CalendarScreen calendar={vm} />,
  commitments: ({ vm }) => <CommitmentsScreen commitments={vm} />,
  notes: ({ vm, actions }) =>
    vm.notesScreen && <NotesScreen model={vm.notesScreen} readDocument={actions.readDocument} toast={actions.toast} />,
  memory: ({ vm }) => vm.memoryScreen && <MemoryScreen model={vm.memoryScreen} />,
  plan: ({ vm, ui }) => vm.plan && <PlanScreen plan={vm.plan} langOpen={ui.planLangOpen === true} />,
  companies: ({ vm }) => vm.companiesScreen && <CompaniesScreen model={vm.companiesScreen} />,
  project: ({ vm }) => vm.projectScreen && <ProjectScreen model={vm.projectScreen} />,
  agents: ({ vm, actions }) => <AgentsScreen vm={vm} actions={actions} />,
  agent: ({ vm }) => <AgentScreen screen={vm.agentScreen} />,
  setup: ({ vm, actions, api }) =>
    vm.setup && api && <SetupScreen setup={vm.setup} mirroring={vm} workspace={vm.ws} latest={vm.latest} actions={actions} api={api} />,
};
