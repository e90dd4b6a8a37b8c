import { describe, expect, it, vi } from "vitest";
import { makeActions } from "../../src/app/actions";
import type { ZarnApi } from "../../src/bridge/api-types";
import { emptyWorkspace } from "../../src/bridge/empty-workspace";
import { memoryApi } from "../../src/bridge/memory-api";
import { stripLightDark } from "../../src/model/core/colours";

function setup(api: ZarnApi = memoryApi(emptyWorkspace())) {
  const toast = vi.fn();
  const actions = makeActions({ api, setUi: vi.fn(), toast, offerUndo: vi.fn(), now: () => 1_789_000_000_123, random: () => 0.999 });
  return { actions, toast, api };
}

function failing(sentence: unknown): ZarnApi {
  const api = memoryApi(emptyWorkspace());
  const fail = () => Promise.reject(sentence);
  return {
    ...api,
    put: fail,
    patch: fail,
    remove: fail,
    setSetting: fail,
    decide: fail,
    sendToQuenby: fail,
    signIn: fail,
    revealData: fail,
    runAgent: fail,
    stopAgent: fail,
  };
}

describe("actions", () => {
  it("files run requests under a time-based id", async () => {
    const { actions, api } = setup();
    await actions.request({ agentId: "plan", reason: "you, from the app" });
    expect((memoryApiOf(api).ws as Record<string, unknown>).requests).toEqual([
      { id: "rq-1789000000123-zzzz", agentId: "plan", reason: "you, from the app" },
    ]);
  });

  it("stores only the light side of colour pairs", async () => {
    const { actions, api } = setup();
    await actions.put("companies", { id: "a", color: "light-dark(#3d8f7c, #7fbf99)", border: "1px solid light-dark(#e6ebe5, #2a352e)" });
    await actions.patch("companies", "a", { tint: ["light-dark(#e9f3ef,#1e2d24)"], deep: { c: "light-dark(var(--x), var(--y))" } });
    expect(memoryApiOf(api).ws.companies).toEqual([
      { id: "a", color: "#3d8f7c", border: "1px solid #e6ebe5", tint: ["#e9f3ef"], deep: { c: "light-dark(var(--x), var(--y))" } },
    ]);
  });

  it.each([
    ["put", (a: ReturnType<typeof makeActions>) => a.put("companies", { id: "x" })],
    ["patch", (a: ReturnType<typeof makeActions>) => a.patch("companies", "x", {})],
    ["remove", (a: ReturnType<typeof makeActions>) => a.remove("companies", "x")],
    ["setSetting", (a: ReturnType<typeof makeActions>) => a.setSetting("k", 1)],
    ["request", (a: ReturnType<typeof makeActions>) => a.request({ service: "Notes" })],
    ["decide", (a: ReturnType<typeof makeActions>) => a.decide("p", true)],
    ["sendToQuenby", (a: ReturnType<typeof makeActions>) => a.sendToQuenby("hi")],
    ["signIn", (a: ReturnType<typeof makeActions>) => a.signIn("ai-1")],
    ["revealData", (a: ReturnType<typeof makeActions>) => a.revealData()],
  ])("guarded %s toasts the sentence and passes the failure on", async (_label, run) => {
    const failure = new Error("The workspace store is busy.");
    const { actions, toast } = setup(failing(failure));
    await expect(run(actions)).rejects.toBe(failure);
    expect(toast).toHaveBeenCalledWith("The workspace store is busy.");
  });

  it("drops a leading Error: from a sentence that carries one", async () => {
    const { actions, toast } = setup(failing("Error: That collection name is not allowed."));
    await expect(actions.put("companies", { id: "x" })).rejects.toBeDefined();
    expect(toast).toHaveBeenCalledWith("That collection name is not allowed.");
  });

  it("runAgent and stopAgent toast their outcome and never throw", async () => {
    const ok = setup();
    await expect(ok.actions.runAgent("plan", "you, from the app")).resolves.toBe("run-preview");
    await ok.actions.stopAgent("plan");
    expect(ok.toast.mock.calls).toEqual([
      ["Started. You’ll see the result here when it finishes."],
      ["Stopping. The card shows it stopped in a moment."],
    ]);
    const bad = setup(failing(new Error("That agent is already running.")));
    await expect(bad.actions.runAgent("plan")).resolves.toBeUndefined();
    await expect(bad.actions.stopAgent("plan")).resolves.toBeUndefined();
    expect(bad.toast.mock.calls).toEqual([["That agent is already running."], ["That agent is already running."]]);
  });
});

describe("stripLightDark", () => {
  it("keeps values without hex pairs as they are", () => {
    expect(stripLightDark({ n: 1, b: true, z: null, s: "#fff" })).toEqual({ n: 1, b: true, z: null, s: "#fff" });
  });
});

function memoryApiOf(api: ZarnApi) {
  return api as ReturnType<typeof memoryApi>;
}
