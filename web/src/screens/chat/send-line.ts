// Enter in the chat input: to the chief of staff, or a new run of one agent with the line as its brief.
import type { Actions } from "../../app/actions";
import { chatSendPlan } from "../../model/chat";
import type { WorkspaceState } from "../../model/records";

export type ChatLineActions = Pick<Actions, "sendToQuenby" | "toast" | "put" | "runAgent" | "setUi">;

/** Sends the line; the input is cleared unless the line needs fixing first. */
export async function sendChatLine(ws: WorkspaceState, line: string, nowMs: number, actions: ChatLineActions): Promise<void> {
  const plan = chatSendPlan(ws, line, nowMs);
  if (plan.kind === "none") return;
  if (plan.kind === "toast") {
    actions.toast(plan.text);
    return;
  }
  actions.setUi({ chatInput: "" });
  if (plan.kind === "quenby") {
    await actions.sendToQuenby(plan.text).catch(() => undefined);
    return;
  }
  try {
    await actions.put("messages", plan.message);
  } catch {
    return;
  }
  await actions.runAgent(plan.agentId, plan.reason);
}
