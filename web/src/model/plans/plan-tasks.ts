// The Plan screen's Tasks and Roadmap tabs: the filtered task rows, the task and artifact
// opened in the drawer, the sync rows, and every edit of a task on the list or the board.
import { DateTime } from "luxon";
import { filterTasks, syncRow, TASK_FILTERS } from "./plan";
import type { PlanView, TaskRowActions } from "./plan-view";
import { str, type PlanScope } from "./plan-scope";
import { PLAN_TEXT as T, PROGRAM_TEXT as P } from "./plan-text";
import { autoPlanSprints } from "./plan-planner";
import {
  acceptAllPieces,
  acceptTask,
  addTask,
  deleteTask,
  deleteTaskText,
  discardTask,
  dropTask,
  keepSplitTask,
  moveToSprint,
  setPoints,
  stepMove,
  withOwner,
} from "./roadmap-edit";

export type PlanTasksPart = Pick<
  PlanView,
  | "filters"
  | "taskRows"
  | "taskCountLabel"
  | "rmView"
  | "rmArts"
  | "detail"
  | "artView"
  | "syncRows"
  | "onPrev"
  | "onNext"
  | "onSprintChange"
  | "onPtsChange"
  | "onAccept"
  | "onDiscard"
  | "onDrop"
  | "onOwner"
  | "rowActions"
  | "addTask"
  | "onReplan"
>;

export function planTasksPart(s: PlanScope): PlanTasksPart {
  const { ui, frame, actions, bases, clock, program, planReal, id, name, tab, core, agent, writer, edit, fire, agentNow, ask, personName } =
    s;
  const filter = TASK_FILTERS.some((f) => f.id === ui.planFilter) ? String(ui.planFilter) : "all";
  const taskRows = tab === "tasks" ? filterTasks(core, filter) : [];
  const detailId = str(ui.rmTask);
  const detail = detailId ? (core.byId.get(detailId) ?? null) : null;
  const artId = str(ui.rmArt);
  const artView = artId ? (core.artifacts.find((a) => a.id === artId) ?? null) : null;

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

  return {
    filters: TASK_FILTERS.map((f) => ({ ...f, active: f.id === filter, onPick: () => actions.setUi({ planFilter: f.id }) })),
    taskRows,
    taskCountLabel: T.taskLabel(taskRows.length),
    rmView: ui.rmView === "bars" || ui.rmView === "cols" ? String(ui.rmView) : "grid",
    rmArts: ui.rmArts === true,
    detail,
    artView,
    syncRows,

    onPrev: (t) => fire((p) => stepMove(p, t, -1)),
    onNext: (t) => fire((p) => stepMove(p, t, 1)),
    onSprintChange: (t, sprint) => fire((p) => moveToSprint(p, t, sprint || null)),
    onPtsChange: (t, value) => fire((p) => setPoints(p, t, value)),
    onAccept: (t) => fire((p) => acceptTask(p, t)),
    onDiscard: (t) => fire((p) => discardTask(p, t)),
    onDrop: (t, target) => fire((p) => dropTask(p, t, target)),
    onOwner: (taskId, personId) => {
      const title = core.byId.get(taskId)?.title ?? taskId;
      const who = personId ? (personName(personId) ?? "") : null;
      fire((p) => ({ program: withOwner(p, taskId, personId || null), toast: who ? P.owned(title, who) : P.unowned(title) }));
    },
    rowActions,
    addTask: async (form) => !!(await edit((p) => addTask(p, form)))?.program,
    onReplan: () => fire((p) => autoPlanSprints(p, frame.now)),
  };
}
