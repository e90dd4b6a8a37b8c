// A cascade of writes as data: made by a pure function from the workspace held at the click,
// then run in order through the guarded actions. The first failure (already toasted by the
// action) stops the run; what was written before it stays.
import type { StoredCollection, WorkspaceDoc } from "../core/records";

export type PlanOp =
  | { op: "put"; collection: StoredCollection; doc: WorkspaceDoc }
  | { op: "patch"; collection: StoredCollection; id: string; patch: Record<string, unknown> }
  | { op: "remove"; collection: StoredCollection; id: string }
  | { op: "setSetting"; key: string; value: unknown }
  | { op: "stopAgent"; id: string };

export interface Plan {
  ops: PlanOp[];
  /** Shown once every write went through. */
  toast: string;
}

/** A cascade that cannot start, with the sentence that says why. */
export interface PlanRefusal {
  refused: string;
}

export type PlanResult = Plan | PlanRefusal;

export function isRefusal(result: PlanResult): result is PlanRefusal {
  return "refused" in result;
}

export interface PlanActions {
  toast(text: string): void;
  put(collection: StoredCollection, doc: WorkspaceDoc): Promise<unknown>;
  patch(collection: StoredCollection, id: string, patch: Record<string, unknown>): Promise<unknown>;
  remove(collection: StoredCollection, id: string): Promise<unknown>;
  setSetting(key: string, value: unknown): Promise<unknown>;
  stopAgent(id: string): Promise<unknown>;
}

function runOp(op: PlanOp, act: PlanActions): Promise<unknown> {
  switch (op.op) {
    case "put":
      return act.put(op.collection, op.doc);
    case "patch":
      return act.patch(op.collection, op.id, op.patch);
    case "remove":
      return act.remove(op.collection, op.id);
    case "setSetting":
      return act.setSetting(op.key, op.value);
    case "stopAgent":
      return act.stopAgent(op.id);
  }
}

/** Runs the plan, or toasts the refusal. True when every write went through. */
export async function runPlan(result: PlanResult, act: PlanActions): Promise<boolean> {
  if (isRefusal(result)) {
    act.toast(result.refused);
    return false;
  }
  for (const op of result.ops) {
    try {
      await runOp(op, act);
    } catch {
      return false;
    }
  }
  act.toast(result.toast);
  return true;
}
