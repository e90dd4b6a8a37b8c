import { describe, expect, it } from "vitest";
import { BASE_AGENTS } from "../../src/agents/bases";
import { buildAgentScreen, type AgentScreenActions } from "../../src/model/agents/agent-screen";
import { modelFrame } from "../../src/model/core/frame";
import type { AgentDoc, WorkspaceState } from "../../src/model/core/records";

const frame = modelFrame({ settings: {} } as Pick<WorkspaceState, "settings">, {}, { nowMs: Date.UTC(2026, 2, 3, 9), systemZone: "UTC" });
const agent = (id: string, config: AgentDoc["config"] = {}): AgentDoc => ({ id, name: id, base: "blank", config }) as AgentDoc;

/** Actions that apply setUi patches to `ui` and record the writes. */
function harness(workspace: WorkspaceState, ui: Record<string, unknown> = {}) {
  const state = { ui, workspace, patches: [] as [string, string, Record<string, unknown>][], toasts: [] as string[] };
  const actions: AgentScreenActions = {
    setUi: (patch) => Object.assign(state.ui, typeof patch === "function" ? patch(state.ui) : patch),
    toast: (text) => void state.toasts.push(text),
    patch: async (collection, id, fields) => void state.patches.push([collection, id, fields]),
    remove: async () => undefined,
  };
  const build = () =>
    buildAgentScreen({ workspace, ui: state.ui, frame, actions, latest: () => state.workspace, bases: BASE_AGENTS, slotLabel: (l) => l });
  return { state, build };
}

describe("buildAgentScreen", () => {
  it("shows the named agent, else the first, and nothing without agents", () => {
    expect(harness({ agents: [] } as unknown as WorkspaceState).build()).toBeNull();
    const ws = { agents: [agent("a"), agent("b")] } as unknown as WorkspaceState;
    expect(harness(ws, { agentId: "b" }).build()?.agent.id).toBe("b");
    expect(harness(ws, { agentId: "gone" }).build()?.agent.id).toBe("a");
  });

  it("saves only the user's change over the agent as it stands at the save, then drops the draft", async () => {
    const ws = { agents: [agent("a", { improvements: "Mine", schedule: { "09:00": true } })] } as unknown as WorkspaceState;
    const { state, build } = harness(ws, { agentId: "a" });
    build()!.write("improvements", "Edited");
    expect(build()!.hasDraft).toBe(true);
    // Another writer changes the schedule before the save.
    state.workspace = { agents: [agent("a", { improvements: "Mine", schedule: { "09:00": false } })] } as unknown as WorkspaceState;
    await build()!.save();
    const [collection, id, fields] = state.patches[0]!;
    expect([collection, id]).toEqual(["agents", "a"]);
    expect(fields.config).toMatchObject({ improvements: "Edited", schedule: { "09:00": false } });
    expect(build()!.hasDraft).toBe(false);
    expect(state.toasts).toHaveLength(1);
  });
});
