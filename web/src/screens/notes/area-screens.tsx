// The notes, memory, companies and project screens, as the shell picks them by view.
import type { ReactNode } from "react";
import type { Actions } from "../../app/actions";
import type { ViewModel } from "../../model/view-model";
import { CompaniesScreen } from "../companies/CompaniesScreen";
import { MemoryScreen } from "../memory/MemoryScreen";
import { ProjectScreen } from "../project/ProjectScreen";
import { NotesScreen } from "./NotesScreen";

export function notesAreaScreen(vm: ViewModel, actions: Actions): ReactNode | null {
  if (vm.notesScreen) return <NotesScreen model={vm.notesScreen} readDocument={actions.readDocument} toast={actions.toast} />;
  if (vm.memoryScreen) return <MemoryScreen model={vm.memoryScreen} />;
  if (vm.companiesScreen) return <CompaniesScreen model={vm.companiesScreen} />;
  if (vm.projectScreen) return <ProjectScreen model={vm.projectScreen} />;
  return null;
}
