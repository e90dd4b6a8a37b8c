// The Plan screen's program and cadence edits, shared by the Overview, Roadmap and Create
// tabs: the outcome, dimensions, sprints and capacity, generating and planning the tasks,
// creating and deleting a program.
import { DateTime } from "luxon";
import { changedFields, withChanges } from "../core/form-edits";
import { randomDocId } from "../core/ids";
import type { PlanView } from "./plan-view";
import { missing, type PlanScope } from "./plan-scope";
import {
  addSprint,
  applyCadence,
  autoPlanSprints,
  cadenceFormOf,
  cadencePreview,
  capDown,
  capUp,
  newProgram,
  setOutcome,
} from "./plan-planner";
import { PLAN_TEXT as T } from "./plan-text";
import { deleteSummary, deleteProgramCascade } from "./program-delete";
import type { CompanyDoc } from "../core/records";
import { addDimension, editDimension, removeDimension } from "./roadmap-edit";
import { TEXT_LIMITS, tooLong } from "../core/text-limits";

export type PlanProgramPart = Pick<
  PlanView,
  | "onOutcome"
  | "todayKey"
  | "addDimension"
  | "editDimension"
  | "removeDimension"
  | "onAddSprint"
  | "onCapDown"
  | "onCapUp"
  | "onGenerate"
  | "onAutoPlan"
  | "cadencePreview"
  | "saveCadence"
  | "createProgram"
  | "deleteSummary"
  | "deleteProgram"
>;

export function planProgramPart(s: PlanScope, companyList: CompanyDoc[]): PlanProgramPart {
  const { frame, actions, latest, clock, program, planReal, id, name, writer, put, patch, remove, edit, fire, agentNow, ask, nowIso } = s;
  return {
    onOutcome: (text) => void edit((p) => setOutcome(p, text), true).catch(() => undefined),
    todayKey: frame.todayKey,
    addDimension: async (dimName) => !!(await edit((p) => addDimension(p, dimName)))?.program,
    editDimension: async (dimId, start, form) => !!(await edit((p) => editDimension(p, dimId, start, form)))?.program,
    removeDimension: async (dimId, target) => !!(await edit((p) => removeDimension(p, dimId, target)))?.program,
    onAddSprint: () => fire(addSprint),
    onCapDown: () => fire(capDown),
    onCapUp: () => fire(capUp),
    onGenerate: () => {
      if (!planReal) return actions.toast(T.createFirst);
      if (!agentNow()) return actions.toast(T.noRoadmapAgent);
      ask(T.generateReason(name), T.generateToast);
    },
    onAutoPlan: () => fire((p) => autoPlanSprints(p, frame.now)),
    cadencePreview: (form) => cadencePreview(writer.current(id) ?? program, form, frame.zone),
    saveCadence: async (start, form) =>
      !!(await edit((p) => applyCadence(p, withChanges(cadenceFormOf(p), changedFields(start, form)), frame.zone)))?.program,
    createProgram: async (programName, co) => {
      if (!programName.trim()) {
        actions.toast(T.nameProgram);
        return false;
      }
      const refusal = tooLong([["Name", programName, TEXT_LIMITS.name]]);
      if (refusal) {
        actions.toast(refusal);
        return false;
      }
      const chosen = companyList.find((c) => c.id === co) ?? companyList[0];
      const now = DateTime.fromMillis(clock(), { zone: frame.zone });
      const doc = newProgram(programName, chosen?.id ?? null, now, randomDocId("rm"));
      try {
        await put("roadmaps", doc);
      } catch {
        return false;
      }
      actions.setUi({ view: "plan", planId: doc.id, planTab: "create" });
      return true;
    },
    deleteSummary: () => deleteSummary(latest(), writer.current(id) ?? program, clock()),
    deleteProgram: async () => {
      if (!planReal) return false;
      const ok = await deleteProgramCascade(
        { patch, remove, revoke: actions.revokePublication ?? missing, toast: actions.toast, nowIso },
        latest(),
        writer.current(id) ?? program,
        clock(),
      );
      if (ok) actions.setUi({ planId: null, planTab: "overview" });
      return ok;
    },
  };
}
