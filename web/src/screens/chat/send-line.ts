// Enter in the chat input: to the chief of staff, or a new run of one agent with the line as its brief.
import type { Actions } from "../../app/actions";
import { chatSendPlan } from "../../model/agents/chat";
import type { WorkspaceState } from "../../model/core/records";

export type ChatLineActions = Pick<Actions, "sendToQuenby" | "toast" | "put" | "runAgent" | "setUi">;

/**
 * Sends the line; the input is cleared unless the line needs fixing first. A send that fails
 * before anything was stored gives the line back, unless the user has typed anew meanwhile.
 */
export async function sendChatLine(ws: WorkspaceState, line: string, nowMs: number, actions: ChatLineActions): Promise<void> {
  const plan = chatSendPlan(ws, line, nowMs);
  if (plan.kind === "none") return;
  if (plan.kind === "toast") {
    actions.toast(plan.text);
    return;
  }
  actions.setUi({ chatInput: "" });
  const restore = () => actions.setUi((ui) => (ui.chatInput ? {} : { chatInput: line }));
  if (plan.kind === "quenby") {
    await actions.sendToQuenby(plan.text).catch(restore);
    return;
  }
  try {
    await actions.put("messages", plan.message);
  } catch {
    restore();
    return;
  }
  // The line is in the chat now; a run that does not start toasts why.
  await actions.runAgent(plan.agentId, plan.reason);
}
