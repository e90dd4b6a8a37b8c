// The Plan screen's part of the screen model: the plan core for the shown program, the tab
// bar, and the parts of each tab (plan-tasks, plan-program, plan-context, plan-team,
// plan-risks, updates-section), which hold the rows of the shown tab and every handler that
// edits the program, its context, team and risks. Handlers read the newest loaded workspace
// when used.
import { DateTime } from "luxon";
import {
  buildPlanCore,
  isPlaceholder,
  PLAN_TABS,
  planCounters,
  planPicks,
  programIndex,
  roadmapAgent,
  shownProgram,
  type PlanCore,
} from "./plan";
import { firstById, remember } from "../core/memo-slot";
import { PLAN_TEXT as T } from "./plan-text";
import { planContextPart } from "./plan-context";
import { planProgramPart } from "./plan-program";
import { planRisksPart } from "./plan-risks";
import { missing, str, type PlanScope } from "./plan-scope";
import { planTasksPart } from "./plan-tasks";
import { planTeamPart } from "./plan-team";
import type { CompanyIndex, PlanInput, PlanMemo, PlanView } from "./plan-view";
import { createProgramWriter, type ProgramWriter } from "./program-writer";
import { contextDocsOf, programTeam, risksOf } from "./program-team";
import { buildUpdatesView, exportWorkbookOf } from "./updates-section";
import type { CompanyDoc, RoadmapDoc, WorkspaceState } from "../core/records";
import type { Edit } from "./roadmap-edit";

export type { PersonForm, PlanActions, PlanInput, PlanMemo, PlanView, TaskRowActions } from "./plan-view";

function companyIndex(companies: WorkspaceState["companies"]): CompanyIndex {
  const list = (companies ?? []).filter((c): c is CompanyDoc => !!c && typeof c.id === "string");
  return { list, byId: firstById(list), choices: list.map((c) => ({ id: c.id, label: str(c.name) || c.id })) };
}

function remembered<T>(memo: PlanMemo | undefined, keys: unknown[], make: () => T, slot: "core"): T {
  const held = memo?.[slot];
  if (held && held.keys.length === keys.length && held.keys.every((k, i) => k === keys[i])) return held.value as T;
  const value = make();
  if (memo) memo[slot] = { keys, value: value as PlanCore };
  return value;
}

export function buildPlanSection(input: PlanInput): { plan: PlanView } {
  const { workspace, ui, frame, actions, latest, bases, dark, memo } = input;
  const clock = input.clock ?? (() => frame.nowMs);
  const programs = remember(memo && (memo.programs ??= {}), [workspace.roadmaps], () => programIndex(workspace.roadmaps));
  const program = shownProgram(workspace, ui.planId, frame.now, programs);
  const planReal = !isPlaceholder(program);
  const core = remembered(
    memo,
    [program, frame.zone, frame.todayKey, frame.now.hour, dark],
    () => buildPlanCore(program, planReal, frame.now, dark),
    "core",
  );
  const { people, program_docs, risks: allRisks, program_updates } = workspace;
  const lists = remember(memo && (memo.lists ??= {}), [program, people, program_docs, allRisks, program_updates], () => ({
    counters: planCounters(workspace, program),
    team: programTeam(people ?? [], program),
    docs: contextDocsOf(program_docs ?? [], program.id),
    risks: risksOf(allRisks ?? [], program.id),
  }));
  const counters = lists.counters;
  const id = program.id;
  const name = str(program.name);
  const tab = PLAN_TABS.some((t) => t.id === ui.planTab) ? String(ui.planTab) : "overview";
  const companies = remember(memo && (memo.companies ??= {}), [workspace.companies], () => companyIndex(workspace.companies));
  const companyList = companies.list;
  const companyOf = (co: unknown) => (typeof co === "string" ? companies.byId.get(co) : undefined);
  const put = actions.put ?? missing;
  const patch = actions.patch ?? missing;
  const remove = actions.remove ?? missing;

  // The writer outlives a render: it remembers writes the next reload has not shown yet. The
  // caller's `latest` may be a new function on every render, so the writer asks the memo for it.
  let writer: ProgramWriter;
  if (memo?.writer && memo.writer.actions === actions) {
    memo.writer.latest = latest;
    writer = memo.writer.value;
  } else {
    const held = { latest };
    writer = createProgramWriter({ latest: () => held.latest(), put: (doc) => put("roadmaps", doc), toast: actions.toast });
    if (memo) memo.writer = Object.assign(held, { actions, value: writer });
  }

  const edit = (change: (p: RoadmapDoc) => Edit, quiet = false): Promise<Edit | null> => {
    if (!planReal) {
      if (!quiet) actions.toast(T.createFirst);
      return Promise.resolve(null);
    }
    return writer.edit(id, change);
  };
  const fire = (change: (p: RoadmapDoc) => Edit) => void edit(change).catch(() => undefined);
  // The placeholder owns no team or register: its edits would land on real people.
  const refusedOnPlaceholder = () => {
    if (!planReal) actions.toast(T.createFirst);
    return !planReal;
  };
  const { agent } = remember(memo && (memo.agent ??= {}), [workspace.agents], () => ({ agent: roadmapAgent(workspace) }));
  const agentNow = () => roadmapAgent(latest());
  const ask = (reason: string, toast: string) => {
    const a = agentNow();
    if (!a) return;
    void actions.request({ agentId: a.id, reason }).then(
      () => actions.toast(toast),
      () => undefined,
    );
  };
  const nowIso = () => DateTime.fromMillis(clock(), { zone: frame.zone }).toISO() ?? "";
  const personName = (pid: string | null) => (pid ? str((workspace.people ?? []).find((p) => p && p.id === pid)?.name) || null : null);

  const tabs = PLAN_TABS.map((t) => {
    let mark = "";
    let warn = false;
    if (t.id === "context" && counters.contextCount > 0) mark = String(counters.contextCount);
    if (t.id === "team" && counters.teamCount > 0) mark = String(counters.teamCount);
    if (t.id === "risks" && counters.riskCount > 0) {
      mark = String(counters.riskCount);
      warn = counters.riskColor !== "";
    }
    if (t.id === "updates" && counters.hasDraftUpdate) mark = "draft";
    return { id: t.id, label: t.label, active: t.id === tab, mark, warn, onPick: () => actions.setUi({ planTab: t.id }) };
  });

  const scope: PlanScope = {
    workspace,
    ui,
    frame,
    actions,
    latest,
    bases,
    clock,
    program,
    planReal,
    id,
    name,
    tab,
    core,
    lists,
    agent,
    writer,
    put,
    patch,
    remove,
    edit,
    fire,
    refusedOnPlaceholder,
    agentNow,
    ask,
    nowIso,
    personName,
  };

  const shownCompany = companyOf(program.co);
  // Object.assign rather than spreads: each tab adds its own rows and handlers.
  const plan: PlanView = Object.assign(
    {
      core,
      counters,
      program,
      planReal,
      tab,
      tabs,
      picks: remember(memo && (memo.picks ??= {}), [programs, companies, id, actions], () =>
        planPicks(workspace, id, companyOf).map((p) => ({
          ...p,
          onPick: () => actions.setUi({ planId: p.id, rmTask: null, rmArt: null }),
        })),
      ),
      companies: companies.choices,
      company: shownCompany ? { name: str(shownCompany.name), color: str(shownCompany.color) } : null,
      team: lists.team,
      ownerName: personName,
      hasRoadmapAgent: !!agent,
      toast: actions.toast,
      readDocument: (fileName: string, data: string) => (actions.readDocument ?? missing)(fileName, data),
      setUi: actions.setUi,
      updates: tab === "updates" ? buildUpdatesView({ workspace, latest, program, planReal, zone: frame.zone, actions, clock }) : null,
      exportWorkbook: () => exportWorkbookOf({ latest, program, planReal, actions, clock }),
    },
    planTasksPart(scope),
    planProgramPart(scope, companyList),
    planContextPart(scope),
    planTeamPart(scope),
    planRisksPart(scope),
  );
  return { plan };
}
