// The Plan screen's part of the screen model: the plan core for the shown program, the tab
// bar, the rows of the shown tab and every handler that edits the program, its context, team
// and risks. Handlers read the newest loaded workspace when used.
import { DateTime } from "luxon";
import type { AgentBase } from "../agents/bases";
import { LOCALE, type Frame } from "./frame";
import { randomDocId } from "./ids";
import { detectContextLanguage, languageName, type LanguageCode } from "./language";
import {
  buildPlanCore, filterTasks, isPlaceholder, PLAN_TABS, planCounters, planPicks, programIndex, roadmapAgent, shownProgram, syncRow, TASK_FILTERS,
  type DecoratedTask, type PlanCore, type PlanCounters, type PlanPick, type ProgramIndex, type SyncRow,
} from "./plan";
import { firstById, remember, type MemoSlot } from "./memo-slot";
import { deleteSummary, deleteProgramCascade, type DeleteSummary } from "./program-delete";
import { changedFields, withChanges } from "./form-edits";
import { addSprint, applyCadence, autoPlanSprints, cadenceFormOf, cadencePreview, capDown, capUp, newProgram, setOutcome, type CadenceForm } from "./plan-planner";
import { TEXT_LIMITS, tooLong } from "./text-limits";
import { PLAN_TEXT as T, PROGRAM_TEXT as P } from "./plan-text";
import { createProgramWriter, type ProgramWriter } from "./program-writer";
import {
  buildContextDoc, capacityEntered, contextDocsOf, draftFigures, kindLabel, languageChoices, personLoad, programTeam, riskList, risksOf, unownedTasks,
} from "./program-team";
import { buildUpdatesView, exportWorkbookOf, type UpdatesActions, type UpdatesView } from "./updates-section";
import type { AgentDoc, CompanyDoc, PersonDoc, ProgramContextDoc, RiskDoc, RoadmapDoc, StoredCollection, WorkspaceDoc, WorkspaceState } from "./records";
import {
  acceptAllPieces, acceptTask, addDimension, addTask, deleteTask, deleteTaskText, discardTask, dropTask, editDimension, keepSplitTask, moveToSprint,
  removeDimension, setPoints, stepMove, withOwner, withoutOwner, type DimensionForm, type DropTarget, type Edit, type NewTask,
} from "./roadmap-edit";

export interface PersonForm {
  name: string;
  role: string;
  capacity: string;
}

const personRefusal = (form: Partial<PersonForm>) =>
  tooLong([
    ["Name", form.name, TEXT_LIMITS.name],
    ["Role, like Tech lead", form.role, TEXT_LIMITS.name],
  ]);

export interface PlanActions {
  setUi(patch: Record<string, unknown>): void;
  toast(text: string): void;
  request(fields: { agentId?: string; service?: string; reason: string }): Promise<unknown>;
  put?(collection: StoredCollection, doc: WorkspaceDoc): Promise<unknown>;
  patch?(collection: StoredCollection, id: string, patch: Record<string, unknown>): Promise<unknown>;
  remove?(collection: StoredCollection, id: string): Promise<unknown>;
  decide?(id: string, approve: boolean): Promise<unknown>;
  revokePublication?(id: string): Promise<unknown>;
  readDocument?(name: string, data: string): Promise<string>;
  exportFile?: UpdatesActions["exportFile"];
  exportWorkbook?: UpdatesActions["exportWorkbook"];
  publishDocument?: UpdatesActions["publishDocument"];
  copyText?: UpdatesActions["copyText"];
}

export interface PlanMemo {
  core?: { keys: unknown[]; value: PlanCore };
  writer?: { actions: PlanActions; latest: () => WorkspaceState; value: ProgramWriter };
  // Each keyed on the collections it reads: a reload keeps an unchanged collection's array.
  programs?: MemoSlot<ProgramIndex>;
  companies?: MemoSlot<CompanyIndex>;
  picks?: MemoSlot<PlanView["picks"]>;
  lists?: MemoSlot<ProgramLists>;
  agent?: MemoSlot<{ agent: AgentDoc | null }>;
}

interface CompanyIndex {
  list: CompanyDoc[];
  byId: Map<string, CompanyDoc>;
  choices: { id: string; label: string }[];
}

function companyIndex(companies: WorkspaceState["companies"]): CompanyIndex {
  const list = (companies ?? []).filter((c): c is CompanyDoc => !!c && typeof c.id === "string");
  return { list, byId: firstById(list), choices: list.map((c) => ({ id: c.id, label: str(c.name) || c.id })) };
}

/** What the shown program reads of the context, people and risk collections. */
interface ProgramLists {
  counters: PlanCounters;
  team: PersonDoc[];
  docs: ProgramContextDoc[];
  risks: RiskDoc[];
}

export interface PlanInput {
  workspace: WorkspaceState;
  ui: Record<string, unknown>;
  frame: Frame;
  actions: PlanActions;
  latest: () => WorkspaceState;
  bases: readonly AgentBase[];
  dark: boolean;
  memo?: PlanMemo;
  /** The real time when a handler runs. */
  clock?: () => number;
}

const str = (v: unknown): string => (typeof v === "string" ? v : "");
const missing = () => Promise.reject(new Error("This action is not available here."));

export interface TaskRowActions {
  canBreakDown: boolean;
  piecesLabel: string | null;
  keepLabel: string;
  onBreakDown(): void;
  onAcceptAll(): void;
  onKeep(): void;
  deleteText: { title: string; text: string };
  onDelete(): void;
}

export interface PlanView {
  core: PlanCore;
  counters: PlanCounters;
  program: RoadmapDoc;
  planReal: boolean;
  tab: string;
  tabs: { id: string; label: string; active: boolean; mark: string; warn: boolean; onPick(): void }[];
  picks: (PlanPick & { onPick(): void })[];
  companies: { id: string; label: string }[];
  company: { name: string; color: string } | null;
  filters: { id: string; label: string; active: boolean; onPick(): void }[];
  taskRows: DecoratedTask[];
  taskCountLabel: string;
  rmView: string;
  rmArts: boolean;
  detail: DecoratedTask | null;
  artView: PlanCore["artifacts"][number] | null;
  syncRows: (SyncRow & { onSync(): void })[];
  team: PersonDoc[];
  ownerName(id: string | null): string | null;
  hasRoadmapAgent: boolean;
  readDocument(name: string, data: string): Promise<string>;
  toast(text: string): void;
  // task edits
  onPrev(id: string): void;
  onNext(id: string): void;
  onSprintChange(id: string, sprint: string): void;
  onPtsChange(id: string, value: string): void;
  onAccept(id: string): void;
  onDiscard(id: string): void;
  onDrop(id: string, target: DropTarget): void;
  onOwner(taskId: string, personId: string): void;
  rowActions(id: string): TaskRowActions | null;
  addTask(form: NewTask): Promise<boolean>;
  // board
  setUi(patch: Record<string, unknown>): void;
  onReplan(): void;
  // program and cadence
  onOutcome(text: string): void;
  addDimension(name: string): Promise<boolean>;
  /** Today in the profile's zone, what a date field shows when the program has no date. */
  todayKey: string;
  /** `start` is the dialog as it opened: only what changed from it is saved. */
  editDimension(id: string, start: DimensionForm, form: DimensionForm): Promise<boolean>;
  removeDimension(id: string, target: string | null): Promise<boolean>;
  onAddSprint(): void;
  onCapDown(): void;
  onCapUp(): void;
  onGenerate(): void;
  onAutoPlan(): void;
  cadencePreview(form: CadenceForm): ReturnType<typeof cadencePreview>;
  /** `start` is the dialog as it opened: only what changed from it is saved. */
  saveCadence(start: CadenceForm, form: CadenceForm): Promise<boolean>;
  createProgram(name: string, co: string): Promise<boolean>;
  deleteSummary(): DeleteSummary;
  deleteProgram(): Promise<boolean>;
  // context
  contextDocs: { id: string; kind: string; title: string; text: string; linesLabel: string }[];
  addContext(form: { title: string; kind: string; text: string }): Promise<boolean>;
  removeContext(id: string): void;
  draftButton: { label: string; disabled: boolean; hint: string | null };
  languageLine: { text: string; change: boolean } | null;
  onDraft(): void;
  languageDialog: { detected: boolean; text: string; choices: { code: LanguageCode; label: string }[] };
  chooseLanguage(code: LanguageCode): Promise<void>;
  draft: null | { head: string; figures: string; summary: string; rationale: string[]; dims: { name: string; line: string; tasks: string[] }[] };
  approveDraft(approve: boolean): void;
  // team
  teamRows: { person: PersonDoc; name: string; role: string; line: string; pct: number; over: boolean; tasks: string; overText: string | null }[];
  unowned: DecoratedTask[];
  addPerson(form: PersonForm): Promise<boolean>;
  /** `start` is the dialog as it opened: only what changed from it is saved. */
  editPerson(id: string, start: PersonForm, form: PersonForm): Promise<boolean>;
  removePerson(id: string): void;
  // risks
  riskRows: { risk: RiskDoc; closed: boolean; ownerLine: string }[];
  logRisk(form: { title: string; mitigation: string; impact: string; likelihood: string; owner: string }): Promise<boolean>;
  askRisks(): void;
  setRiskStatus(id: string, status: string): void;
  removeRisk(id: string): void;
  // updates, documents and shared links
  updates: UpdatesView | null;
  exportWorkbook(): void;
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
  const core = remembered(memo, [program, frame.zone, frame.todayKey, frame.now.hour, dark], () => buildPlanCore(program, planReal, frame.now, dark), "core");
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
    void actions.request({ agentId: a.id, reason }).then(() => actions.toast(toast), () => undefined);
  };
  const nowIso = () => DateTime.fromMillis(clock(), { zone: frame.zone }).toISO() ?? "";
  const team = lists.team;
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

  const filter = TASK_FILTERS.some((f) => f.id === ui.planFilter) ? String(ui.planFilter) : "all";
  const taskRows = tab === "tasks" ? filterTasks(core, filter) : [];
  const detailId = str(ui.rmTask);
  const detail = detailId ? core.byId.get(detailId) ?? null : null;
  const artId = str(ui.rmArt);
  const artView = artId ? core.artifacts.find((a) => a.id === artId) ?? null : null;

  const syncRows = (["jira", "linear"] as const).map((tool) => ({
    ...syncRow(program, tool, agent, bases),
    onSync: () => {
      if (!planReal) return actions.toast(T.createFirst);
      const a = agentNow();
      if (!a) return actions.toast(T.addRoadmapAgent);
      const current = writer.current(id) ?? program;
      if (!syncRow(current, tool, a, bases).reachable) {
        actions.setUi({ view: "agent", agentId: a.id });
        return actions.toast(T.addServer(T.toolName[tool]!));
      }
      const last = DateTime.fromMillis(clock(), { zone: frame.zone }).toFormat("HH:mm");
      void edit((p) => {
        const sync = p.sync && typeof p.sync === "object" ? p.sync : {};
        const key = str(sync[tool]?.key) || p.id.toUpperCase().slice(0, 4);
        return { program: { ...p, sync: { ...sync, [tool]: { ...sync[tool], on: true, key, last, pending: 0 } } }, toast: "" };
      }).then((done) => {
        if (done?.program) ask(T.syncReason(name, T.toolName[tool]!), T.syncStarted(T.toolName[tool]!));
      });
    },
  }));

  const rowActions = (taskId: string): TaskRowActions | null => {
    const d = core.byId.get(taskId);
    if (!d || d.proposed) return null;
    const pieces = core.decorated.filter((x) => x.splitOf === taskId);
    const proposedPieces = pieces.filter((x) => x.proposed).length;
    return {
      canBreakDown: pieces.length === 0,
      piecesLabel: proposedPieces > 0 ? T.piecesProposed(proposedPieces) : null,
      keepLabel: T.keep(taskId),
      onBreakDown: () => {
        if (!agentNow()) return actions.toast(T.breakDownNoAgent);
        ask(T.breakDownReason(taskId, d.title, name), T.breakDownToast(taskId));
      },
      onAcceptAll: () => fire((p) => acceptAllPieces(p, taskId)),
      onKeep: () => fire((p) => keepSplitTask(p, taskId)),
      deleteText: deleteTaskText(program, taskId),
      onDelete: () => fire((p) => deleteTask(p, taskId)),
    };
  };

  // Context, language and draft.
  const docs = lists.docs;
  const contextDocs = tab === "context"
    ? docs.map((d) => {
        const added = typeof d.addedAt === "string" ? DateTime.fromISO(d.addedAt, { zone: frame.zone, locale: LOCALE }) : null;
        return {
          id: d.id,
          kind: kindLabel(d.kind),
          title: str(d.title),
          text: str(d.text),
          linesLabel: `${T.plural(typeof d.lines === "number" ? d.lines : 0, "line")} · added ${added && added.isValid ? added.toFormat("LLL d") : "—"}`,
        };
      })
    : [];
  const draftWaits = counters.hasDraft;
  const draftButton = {
    label: typeof program.version === "number" ? "Re-plan from this context" : "Draft the plan",
    disabled: docs.length === 0 || !agent || draftWaits,
    hint: draftWaits ? "A draft is already waiting for your answer." : !agent ? "No Roadmap agent — add one in Agents." : null,
  };
  const lang = program.lang === "en" || program.lang === "es" ? program.lang : null;
  const languageLine = lang
    ? { text: `Planned in ${languageName(lang, "en")} · `, change: true }
    : docs.length > 0
      ? { text: "The plan's language is chosen before the first draft.", change: false }
      : null;
  const detected = tab === "context" ? detectContextLanguage(docs) : null;
  const languageDialog = {
    detected: detected !== null,
    text:
      (detected ? `This program's context is written in ${languageName(detected, "en")}. ` : "") +
      "Your answer decides the words in the plan itself — task titles, deliverables, dimension goals, milestones, risks and stakeholder updates. Whoever opens a shared link can still read the page furniture in either language.",
    choices: languageChoices(detected).map((c) => ({ code: c.code, label: `${languageName(c.code, "en")}${c.like ? " · like the context" : ""}` })),
  };
  const requestDraft = () => ask(P.draftReason(name), P.drafting);
  const draft = program.draft && typeof program.draft === "object" ? program.draft : null;

  // Team.
  const teamRows = tab === "team"
    ? team.map((person) => {
        const load = personLoad(person, program);
        const first = str(person.name).trim().split(/\s+/)[0] ?? "";
        const count = Math.max(1, load.room / load.capacity);
        return {
          person,
          name: str(person.name),
          role: str(person.role),
          line: `${T.plural(load.points, "point")} · ${T.plural(load.tasks.length, "task")} · ${load.capacity}/sprint`,
          pct: load.pct,
          over: load.over,
          tasks: load.tasks.map((t) => `${str(t.title)} (${typeof t.pts === "number" ? t.pts : 0})`).join(" · "),
          overText: load.over
            ? `${load.points - load.room} points more than ${first} can take across ${count} sprints — move something, or raise their capacity.`
            : null,
        };
      })
    : [];
  const unownedIds = new Set(tab === "team" ? unownedTasks(program).map((t) => t.id) : []);
  const unowned = core.decorated.filter((d) => unownedIds.has(d.id));

  // Risks.
  const risks = lists.risks;
  const riskRows = tab === "risks"
    ? riskList(risks).map((risk) => ({
        risk,
        closed: risk.status === "closed",
        ownerLine: (personName(typeof risk.owner === "string" ? risk.owner : null) ?? "No owner") + (risk.source ? ` · from ${risk.source}` : ""),
      }))
    : [];

  const shownCompany = companyOf(program.co);
  const plan: PlanView = {
    core,
    counters,
    program,
    planReal,
    tab,
    tabs,
    picks: remember(memo && (memo.picks ??= {}), [programs, companies, id, actions], () =>
      planPicks(workspace, id, companyOf).map((p) => ({ ...p, onPick: () => actions.setUi({ planId: p.id, rmTask: null, rmArt: null }) })),
    ),
    companies: companies.choices,
    company: shownCompany ? { name: str(shownCompany.name), color: str(shownCompany.color) } : null,
    filters: TASK_FILTERS.map((f) => ({ ...f, active: f.id === filter, onPick: () => actions.setUi({ planFilter: f.id }) })),
    taskRows,
    taskCountLabel: T.taskLabel(taskRows.length),
    rmView: ui.rmView === "bars" || ui.rmView === "cols" ? String(ui.rmView) : "grid",
    rmArts: ui.rmArts === true,
    detail,
    artView,
    syncRows,
    team,
    ownerName: personName,
    hasRoadmapAgent: !!agent,
    toast: actions.toast,
    readDocument: (fileName, data) => (actions.readDocument ?? missing)(fileName, data),

    onPrev: (t) => fire((p) => stepMove(p, t, -1)),
    onNext: (t) => fire((p) => stepMove(p, t, 1)),
    onSprintChange: (t, sprint) => fire((p) => moveToSprint(p, t, sprint || null)),
    onPtsChange: (t, value) => fire((p) => setPoints(p, t, value)),
    onAccept: (t) => fire((p) => acceptTask(p, t)),
    onDiscard: (t) => fire((p) => discardTask(p, t)),
    onDrop: (t, target) => fire((p) => dropTask(p, t, target)),
    onOwner: (taskId, personId) => {
      const title = core.byId.get(taskId)?.title ?? taskId;
      const who = personId ? personName(personId) ?? "" : null;
      fire((p) => ({ program: withOwner(p, taskId, personId || null), toast: who ? P.owned(title, who) : P.unowned(title) }));
    },
    rowActions,
    addTask: async (form) => !!(await edit((p) => addTask(p, form)))?.program,

    setUi: actions.setUi,
    onReplan: () => fire((p) => autoPlanSprints(p, frame.now)),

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

    contextDocs,
    addContext: async (form) => {
      if (refusedOnPlaceholder()) return false;
      if (!form.text.trim()) {
        actions.toast(P.pasteFirst);
        return false;
      }
      const refusal = tooLong([
        ["Title", form.title, TEXT_LIMITS.name],
        ["Text", form.text, TEXT_LIMITS.text],
      ]);
      if (refusal) {
        actions.toast(refusal);
        return false;
      }
      const doc: ProgramContextDoc = buildContextDoc(program, form, randomDocId("pd"), nowIso(), clock());
      try {
        await put("program_docs", doc);
      } catch {
        return false;
      }
      const title = str(doc.title);
      const a = agentNow();
      if (a) ask(P.contextReason(name, title), P.contextAdded(title));
      else actions.toast(P.contextAddedNoAgent(title));
      return true;
    },
    removeContext: (docId) => {
      const doc = docs.find((d) => d.id === docId);
      void remove("program_docs", docId).then(() => actions.toast(P.contextRemoved(str(doc?.title))), () => undefined);
    },
    draftButton,
    languageLine,
    onDraft: () => {
      if (draftButton.disabled) return;
      if (lang) requestDraft();
      else actions.setUi({ planLangOpen: true });
    },
    languageDialog,
    chooseLanguage: async (code) => {
      actions.setUi({ planLangOpen: false });
      if (!planReal) return;
      // Without a language the dialog stands in front of the first draft; with one it only changes it.
      const stored = (latest().roadmaps ?? []).find((r) => r && r.id === id) ?? program;
      const beforeDraft = stored.lang !== "en" && stored.lang !== "es";
      try {
        await patch("roadmaps", id, { lang: code });
      } catch {
        return;
      }
      actions.toast(P.languageSet(name, languageName(code, "en")));
      if (!beforeDraft) return;
      const now = latest();
      const p = (now.roadmaps ?? []).find((r) => r && r.id === id) ?? program;
      if (roadmapAgent(now) && contextDocsOf(now.program_docs ?? [], id).length > 0 && !p.draft) requestDraft();
    },
    draft: draft
      ? {
          head: `Draft v${draft.version ?? ""}`,
          figures: draftFigures(draft),
          summary: str(draft.summary),
          rationale: Array.isArray(draft.rationale) ? draft.rationale.map(str) : [],
          dims: (Array.isArray(draft.dimensions) ? draft.dimensions : []).map((d, i) => ({
            name: str(d?.name),
            line: `${str(d?.goal)} · milestone “${str(d?.milestone?.title)}” in ${str(d?.milestone?.sprint)}`,
            tasks: (Array.isArray(draft.tasks) ? draft.tasks : [])
              .filter((t) => t && (t.dim === d?.id || (d?.id === undefined && t.dim === `D${i + 1}`)))
              .map((t) => `${str(t.title)} · ${T.plural(typeof t.pts === "number" ? t.pts : 0, "pt")}${t.owner ? "" : " · unassigned"}`),
          })),
        }
      : null,
    approveDraft: (approve) => {
      const current = (writer.current(id) ?? program).draft;
      const proposalId = current && typeof current === "object" ? str(current.proposalId) : "";
      if (!proposalId) return actions.toast(P.noApprovalCard);
      const version = current?.version;
      void (actions.decide ?? missing)(proposalId, approve).then(
        () => actions.toast(approve ? P.approved(version) : P.discarded),
        () => undefined,
      );
    },

    teamRows,
    unowned,
    addPerson: async (form) => {
      if (refusedOnPlaceholder()) return false;
      if (!form.name.trim()) {
        actions.toast(P.namePerson);
        return false;
      }
      const refusal = personRefusal(form);
      if (refusal) {
        actions.toast(refusal);
        return false;
      }
      const n = Number(form.capacity);
      const person: PersonDoc = {
        id: randomDocId("pe"),
        co: program.co ?? "",
        name: form.name.trim(),
        role: form.role.trim(),
        capacity: form.capacity.trim() !== "" && Number.isFinite(n) ? n : 8,
        sort: clock(),
      };
      try {
        await put("people", person);
      } catch {
        return false;
      }
      actions.toast(P.personAdded(str(person.name)));
      return true;
    },
    editPerson: async (pid, start, form) => {
      if (refusedOnPlaceholder()) return false;
      const changed = changedFields(start, form);
      if (changed.name !== undefined && !form.name.trim()) {
        actions.toast(P.personNeedsName);
        return false;
      }
      const refusal = personRefusal(changed);
      if (refusal) {
        actions.toast(refusal);
        return false;
      }
      const written: Record<string, unknown> = {};
      if (changed.name !== undefined) written.name = form.name.trim();
      if (changed.role !== undefined) written.role = form.role.trim();
      if (changed.capacity !== undefined) written.capacity = capacityEntered(form.capacity);
      try {
        if (Object.keys(written).length > 0) await patch("people", pid, written);
      } catch {
        return false;
      }
      const stored = (latest().people ?? []).find((x) => x && x.id === pid);
      actions.toast(P.personUpdated(form.name.trim() || str(stored?.name)));
      return true;
    },
    removePerson: (pid) => {
      if (refusedOnPlaceholder()) return;
      const who = personName(pid) ?? "";
      void (async () => {
        try {
          await remove("people", pid);
        } catch {
          return;
        }
        await edit((p) => ({ program: withoutOwner(p, pid), toast: "" }), true);
        actions.toast(P.personRemoved(who));
      })();
    },

    riskRows,
    logRisk: async (form) => {
      if (refusedOnPlaceholder()) return false;
      if (!form.title.trim()) {
        actions.toast(P.sayRisk);
        return false;
      }
      const refusal = tooLong([
        ["What could go wrong?", form.title, TEXT_LIMITS.line],
        ["What we do about it", form.mitigation, TEXT_LIMITS.line],
      ]);
      if (refusal) {
        actions.toast(refusal);
        return false;
      }
      const risk: RiskDoc = {
        id: randomDocId("rk"),
        roadmapId: id,
        co: program.co ?? "",
        title: form.title.trim(),
        impact: form.impact,
        likelihood: form.likelihood,
        owner: form.owner || null,
        mitigation: form.mitigation.trim(),
        status: "open",
        source: "you",
        createdAt: nowIso(),
        sort: clock(),
      };
      try {
        await put("risks", risk);
      } catch {
        return false;
      }
      actions.toast(P.riskLogged);
      return true;
    },
    askRisks: () => {
      if (refusedOnPlaceholder() || !agentNow()) return;
      ask(P.risksReason(name), P.risksAsked);
    },
    setRiskStatus: (rid, status) => void patch("risks", rid, { status }).catch(() => undefined),
    removeRisk: (rid) => void remove("risks", rid).catch(() => undefined),

    updates: tab === "updates" ? buildUpdatesView({ workspace, latest, program, planReal, zone: frame.zone, actions, clock }) : null,
    exportWorkbook: () => exportWorkbookOf({ latest, program, planReal, actions, clock }),
  };
  return { plan };
}
