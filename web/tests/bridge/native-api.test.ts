// @vitest-environment jsdom
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ZarnInternals } from "../../src/plugins/internals";
import { nativeApi } from "../../src/bridge/native-api";
import type { ZarnApi } from "../../src/bridge/api-types";

interface Call {
  cmd: string;
  args: object;
}

function installShell(answer: (cmd: string, args: object) => unknown) {
  const calls: Call[] = [];
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const unlistened: string[] = [];
  const internals: ZarnInternals = {
    invoke: (cmd, args) => {
      calls.push({ cmd, args });
      try {
        return Promise.resolve(answer(cmd, args));
      } catch (sentence) {
        return Promise.reject(sentence);
      }
    },
    listen: (event, handler) => {
      const set = handlers.get(event) ?? new Set();
      set.add(handler);
      handlers.set(event, set);
      return () => {
        unlistened.push(event);
        set.delete(handler);
      };
    },
  };
  window.__ZARN_INTERNALS__ = internals;
  const emit = (event: string, payload: unknown = null) => {
    for (const handler of handlers.get(event) ?? []) handler(payload);
  };
  const listening = (event: string) => handlers.get(event)?.size ?? 0;
  return { calls, emit, listening, unlistened };
}

afterEach(() => {
  delete window.__ZARN_INTERNALS__;
});

// The native command table as both sides agree on it; the native tests check it against the host.
interface ContractCommand {
  name: string;
  args: [key: string, kind: "text" | "optional text" | "boolean" | "json"][];
  waits: boolean;
}
const contract = JSON.parse(readFileSync(join(__dirname, "../../../contract/commands.json"), "utf8")) as ContractCommand[];
// Commands the page has no use for; the scripts and the chat's own restart call them.
const notCalledByThePage = ["base_agents", "restart_quenby"];

function fitsKind(value: unknown, kind: ContractCommand["args"][number][1]): boolean {
  switch (kind) {
    case "text":
      return typeof value === "string";
    case "optional text":
      return value === null || typeof value === "string";
    case "boolean":
      return typeof value === "boolean";
    case "json":
      return value !== undefined;
  }
}

type Row = [label: string, run: (api: ZarnApi) => Promise<unknown>, cmd: string, args: object, reply: unknown, result: unknown];

const doc = { id: "tolvane", name: "Tolvane" };
const rows: Row[] = [
  ["getState", (a) => a.getState(), "get_state", {}, { companies: [] }, { companies: [] }],
  ["put", (a) => a.put("companies", doc), "put_doc", { collection: "companies", doc }, null, null],
  [
    "patch drops the merged document",
    (a) => a.patch("companies", "tolvane", { name: "T" }),
    "patch_doc",
    { collection: "companies", id: "tolvane", patch: { name: "T" } },
    { ...doc, name: "T" },
    undefined,
  ],
  ["remove", (a) => a.remove("companies", "tolvane"), "delete_doc", { collection: "companies", id: "tolvane" }, null, null],
  [
    "setSetting",
    (a) => a.setSetting("rules", { busyBlocks: false }),
    "set_setting",
    { key: "rules", value: { busyBlocks: false } },
    null,
    null,
  ],
  ["importSnapshot", (a) => a.importSnapshot({ companies: [] }), "import_snapshot", { snapshot: { companies: [] } }, null, null],
  ["wipe", (a) => a.wipe(), "wipe_workspace", {}, null, null],
  ["environment", (a) => a.environment(), "environment", {}, { appDir: "/d" }, { appDir: "/d" }],
  [
    "addAiAccount without email sends null",
    (a) => a.addAiAccount("claude", "Work"),
    "add_ai_account",
    { provider: "claude", label: "Work", email: null },
    { id: "ai-1" },
    { id: "ai-1" },
  ],
  [
    "addAiAccount with email",
    (a) => a.addAiAccount("codex", "Lab", "me@x.example"),
    "add_ai_account",
    { provider: "codex", label: "Lab", email: "me@x.example" },
    { id: "ai-2" },
    { id: "ai-2" },
  ],
  ["signIn", (a) => a.signIn("ai-1"), "sign_in_account", { id: "ai-1" }, null, null],
  ["checkAccount", (a) => a.checkAccount("ai-1"), "check_account", { id: "ai-1" }, { loggedIn: true }, { loggedIn: true }],
  ["removeAiAccount", (a) => a.removeAiAccount("ai-1"), "remove_ai_account", { id: "ai-1" }, null, null],
  ["runAgent without reason sends null", (a) => a.runAgent("plan"), "run_agent", { id: "plan", reason: null }, "run-1", "run-1"],
  [
    "runAgent with reason",
    (a) => a.runAgent("plan", "you, from the app"),
    "run_agent",
    { id: "plan", reason: "you, from the app" },
    "run-2",
    "run-2",
  ],
  ["stopAgent", (a) => a.stopAgent("plan"), "stop_agent", { id: "plan" }, null, null],
  ["sendToQuenby", (a) => a.sendToQuenby("hi"), "send_to_quenby", { text: "hi" }, null, null],
  [
    "decide drops the proposal",
    (a) => a.decide("p1", true),
    "decide_proposal",
    { id: "p1", approve: true },
    { id: "p1", status: "approved" },
    undefined,
  ],
  ["exportFile", (a) => a.exportFile("u.md", "# U"), "export_file", { name: "u.md", contents: "# U" }, "/x/u.md", "/x/u.md"],
  [
    "exportWorkbook",
    (a) => a.exportWorkbook("p.xlsx", [{ name: "S" }]),
    "export_workbook",
    { name: "p.xlsx", sheets: [{ name: "S" }] },
    "/x/p.xlsx",
    "/x/p.xlsx",
  ],
  ["readDocument", (a) => a.readDocument("a.docx", "QUJD"), "read_document", { name: "a.docx", data: "QUJD" }, "text", "text"],
  ["unlock", (a) => a.unlock("open Zarn"), "unlock", { reason: "open Zarn" }, true, true],
  ["lockAvailable", (a) => a.lockAvailable(), "lock_available", {}, false, false],
  ["publishingStatus", (a) => a.publishingStatus(), "publishing_status", {}, { configured: true }, { configured: true }],
  ["accountCheck", (a) => a.accountCheck(), "account_check", {}, { state: "ok" }, { state: "ok" }],
  ["setPublishingSecret", (a) => a.setPublishingSecret("s"), "set_publishing_secret", { secret: "s" }, null, undefined],
  ["voiceStatus", (a) => a.voiceStatus(), "voice_status", {}, { ready: true }, { ready: true }],
  ["setVoiceKey", (a) => a.setVoiceKey("k"), "set_voice_key", { key: "k" }, null, undefined],
  ["transcribe", (a) => a.transcribe("AAAA", "audio/webm"), "transcribe", { audio: "AAAA", mime: "audio/webm" }, "hello", "hello"],
  ["speak", (a) => a.speak("hello"), "speak", { text: "hello" }, "TVAz", "TVAz"],
  ["publishSignIn", (a) => a.publishSignIn(), "publish_sign_in", {}, { email: "e" }, { email: "e" }],
  ["publishSignOut", (a) => a.publishSignOut(), "publish_sign_out", {}, null, undefined],
  [
    "publishDocument",
    (a) => a.publishDocument({ title: "T" }),
    "publish_document",
    { document: { title: "T" } },
    { id: "pub1" },
    { id: "pub1" },
  ],
  ["revokePublication", (a) => a.revokePublication("pub1"), "revoke_publication", { id: "pub1" }, { ok: true }, { ok: true }],
];

describe("nativeApi", () => {
  it.each(rows)("%s", async (_label, run, cmd, args, reply, result) => {
    const shell = installShell(() => reply);
    await expect(run(nativeApi)).resolves.toEqual(result);
    expect(shell.calls).toEqual([{ cmd, args }]);
  });

  it.each(rows)("%s calls a command of the native table with its arguments", (_label, _run, cmd, args) => {
    const command = contract.find((c) => c.name === cmd);
    expect(command, `${cmd} is not in contract/commands.json`).toBeDefined();
    expect(Object.keys(args).sort()).toEqual(command!.args.map(([key]) => key).sort());
    for (const [key, kind] of command!.args) {
      expect(fitsKind((args as Record<string, unknown>)[key], kind), `${cmd}.${key} should be ${kind}`).toBe(true);
    }
  });

  it("calls every command of the native table the page needs", () => {
    const called = new Set(rows.map(([, , cmd]) => cmd));
    expect(contract.map((c) => c.name).filter((name) => !called.has(name))).toEqual(notCalledByThePage);
  });

  it("offers the commands the page uses and nothing for base_agents or restart_quenby", () => {
    const methods = Object.keys(nativeApi).sort();
    // one method a page command, and revealData and onChange besides
    expect(methods).toHaveLength(contract.length - notCalledByThePage.length + 2);
    expect(methods).not.toContain("baseAgents");
    expect(methods).not.toContain("restartQuenby");
    // every method but revealData and onChange is one table row
    expect(new Set(rows.map(([label]) => label.split(" ")[0]))).toEqual(
      new Set(methods.filter((m) => m !== "revealData" && m !== "onChange")),
    );
  });

  it("rejects with the command's sentence and adds nothing", async () => {
    installShell(() => {
      throw "That agent is already running.";
    });
    const failure = await nativeApi.runAgent("plan").catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe("That agent is already running.");
  });

  it("reveals the data folder the environment reports", async () => {
    const shell = installShell((cmd) => (cmd === "environment" ? { appDir: "/home/u/.local/share/app.zarn.Zarn" } : null));
    await expect(nativeApi.revealData()).resolves.toBeUndefined();
    expect(shell.calls).toEqual([
      { cmd: "environment", args: {} },
      { cmd: "plugin:opener|reveal_item_in_dir", args: { path: "/home/u/.local/share/app.zarn.Zarn" } },
    ]);
  });

  it("fails revealData with the opener's sentence", async () => {
    installShell((cmd) => {
      if (cmd === "plugin:opener|reveal_item_in_dir") throw "No file manager could show that folder.";
      return { appDir: "/d" };
    });
    await expect(nativeApi.revealData()).rejects.toThrow("No file manager could show that folder.");
  });
});

describe("nativeApi.onChange", () => {
  let shell: ReturnType<typeof installShell>;
  beforeEach(() => {
    shell = installShell(() => null);
  });

  it("calls the handler with no argument for every change event until unsubscribed", async () => {
    const handler = vi.fn();
    const stop = nativeApi.onChange(handler);
    await vi.waitFor(() => expect(shell.listening("zdx:changed")).toBe(1));
    shell.emit("zdx:changed", null);
    shell.emit("zdx:changed", null);
    expect(handler).toHaveBeenCalledTimes(2);
    expect(handler.mock.calls[0]).toEqual([]);
    stop();
    shell.emit("zdx:changed", null);
    expect(handler).toHaveBeenCalledTimes(2);
    expect(shell.unlistened).toEqual(["zdx:changed"]);
    stop();
    expect(shell.unlistened).toEqual(["zdx:changed"]);
  });

  it("leaves the listener running when unsubscribed before it is in place", async () => {
    const handler = vi.fn();
    const stop = nativeApi.onChange(handler);
    stop();
    await vi.waitFor(() => expect(shell.listening("zdx:changed")).toBe(1));
    shell.emit("zdx:changed", null);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(shell.unlistened).toEqual([]);
  });

  it("ignores other events", async () => {
    const handler = vi.fn();
    nativeApi.onChange(handler);
    await vi.waitFor(() => expect(shell.listening("zdx:changed")).toBe(1));
    shell.emit("zdx:other", null);
    expect(handler).not.toHaveBeenCalled();
  });
});

describe("api selection", () => {
  afterEach(() => {
    vi.resetModules();
    delete window.__zdx;
  });

  it("uses the native bridge inside the desktop shell", async () => {
    installShell(() => null);
    vi.resetModules();
    const { inDesktopShell } = await import("../../src/bridge/invoke");
    const { api } = await import("../../src/bridge/api");
    const { nativeApi: fresh } = await import("../../src/bridge/native-api");
    expect(inDesktopShell).toBe(true);
    expect(api).toBe(fresh);
    expect(window.__zdx).toBeUndefined();
  });

  it("uses the sample workspace in a plain browser and offers it on window.__zdx", async () => {
    vi.resetModules();
    const { inDesktopShell } = await import("../../src/bridge/invoke");
    const { api } = await import("../../src/bridge/api");
    expect(inDesktopShell).toBe(false);
    expect(window.__zdx).toBe(api);
    const state = await api.getState();
    expect(state.companies).toHaveLength(4);
    expect(state.events).toHaveLength(26);
    expect(state.running).toEqual([]);
  });
});
