import { describe, expect, it, vi } from "vitest";
import { emptyWorkspace } from "../../src/bridge/empty-workspace";
import { memoryApi } from "../../src/bridge/memory-api";
import { COLLECTIONS } from "../../src/model/core/collections";
import { defaultRules } from "../../src/model/core/defaults";
import type { WorkspaceSnapshot } from "../../src/model/core/records";

function seeded(): WorkspaceSnapshot {
  const ws = emptyWorkspace();
  ws.companies = [
    { id: "a", name: "A", sort: 1 },
    { id: "b", name: "B", sort: 2 },
    { id: "c", name: "C", sort: 3 },
  ];
  ws.proposals = [{ id: "p1", text: "Copy it?", status: "open" }];
  ws.ai_accounts = [{ id: "ai-1", provider: "claude", label: "Work" }];
  return ws;
}

function withSpy(ws = seeded(), now = 1_700_000_000_000) {
  const api = memoryApi(ws, { now: () => now, random: () => 0.5 });
  const changes = vi.fn();
  api.onChange(changes);
  return { api, changes };
}

type ChangeRow = [label: string, run: (api: ReturnType<typeof memoryApi>) => Promise<unknown>, check: (ws: WorkspaceSnapshot) => void];

const changeRows: ChangeRow[] = [
  [
    "put of an existing id replaces it in place",
    (a) => a.put("companies", { id: "b", name: "B2" }),
    (ws) =>
      expect(ws.companies).toEqual([
        { id: "a", name: "A", sort: 1 },
        { id: "b", name: "B2" },
        { id: "c", name: "C", sort: 3 },
      ]),
  ],
  [
    "put of a new id appends it",
    (a) => a.put("companies", { id: "d", name: "D" }),
    (ws) => expect(ws.companies?.map((c) => c.id)).toEqual(["a", "b", "c", "d"]),
  ],
  [
    "put into a missing collection creates it",
    (a) => a.put("requests", { id: "rq-1", agentId: "plan" }),
    (ws) => expect((ws as Record<string, unknown>).requests).toEqual([{ id: "rq-1", agentId: "plan" }]),
  ],
  [
    "patch merges top-level keys, the patch winning",
    (a) => a.patch("companies", "a", { name: "A2", role: "CTO" }),
    (ws) => expect(ws.companies?.[0]).toEqual({ id: "a", name: "A2", role: "CTO", sort: 1 }),
  ],
  [
    "patch of an unknown id changes nothing",
    (a) => a.patch("companies", "zz", { name: "Z" }),
    (ws) => expect(ws.companies).toEqual(seeded().companies),
  ],
  [
    "remove drops every document with that id",
    async (a) => {
      a.ws.companies?.push({ id: "a", name: "A twin" });
      return a.remove("companies", "a");
    },
    (ws) => expect(ws.companies?.map((c) => c.id)).toEqual(["b", "c"]),
  ],
  [
    "setSetting sets one key and keeps the others",
    (a) => a.setSetting("profile", { name: "Robin" }),
    (ws) => expect(ws.settings).toEqual({ rules: defaultRules(), profile: { name: "Robin" } }),
  ],
  [
    "importSnapshot overlays top-level keys",
    (a) => a.importSnapshot({ companies: [{ id: "x" }], settings: { theme: { laneStyle: "stripe" } } }),
    (ws) => {
      expect(ws.companies).toEqual([{ id: "x" }]);
      expect(ws.settings).toEqual({ theme: { laneStyle: "stripe" } });
      expect(ws.proposals).toHaveLength(1);
    },
  ],
  [
    "wipe leaves empty collections and the default rules",
    (a) => a.wipe(),
    (ws) => {
      for (const name of COLLECTIONS) expect(ws[name]).toEqual([]);
      expect(ws.settings).toEqual({ rules: defaultRules() });
    },
  ],
  ["decide records the answer", (a) => a.decide("p1", false), (ws) => expect(ws.proposals?.[0]?.status).toBe("skipped")],
  [
    "decide of an unknown proposal changes nothing",
    (a) => a.decide("nope", true),
    (ws) => expect(ws.proposals).toEqual(seeded().proposals),
  ],
  ["removeAiAccount drops the account", (a) => a.removeAiAccount("ai-1"), (ws) => expect(ws.ai_accounts).toEqual([])],
  [
    "sendToQuenby adds the user's line and the preview's reply",
    (a) => a.sendToQuenby("Plan my Friday"),
    (ws) =>
      expect(ws.messages).toEqual([
        { id: "m1700000000000u", from: "user", text: "Plan my Friday" },
        { id: "m1700000000000q", from: "quenby", text: "I run inside the desktop app. Open Zarn to talk to me for real." },
      ]),
  ],
];

describe("memoryApi changes", () => {
  it.each(changeRows)("%s, and notifies once", async (_label, run, check) => {
    const { api, changes } = withSpy();
    await run(api);
    check(api.ws);
    expect(changes).toHaveBeenCalledTimes(1);
  });

  it("notifies synchronously, so a reload inside the handler sees the change", async () => {
    const api = memoryApi(seeded());
    let seen: string[] = [];
    api.onChange(() => {
      seen = (api.ws.companies ?? []).map((c) => c.id);
    });
    const done = api.put("companies", { id: "z" });
    expect(seen).toEqual(["a", "b", "c", "z"]);
    await done;
  });

  it("addAiAccount appends a pending account and returns it", async () => {
    const { api, changes } = withSpy();
    const account = await api.addAiAccount("codex", "Lab");
    expect(account).toEqual({ id: "ai-iiiiii", provider: "codex", label: "Lab", email: null, status: "pending" });
    expect(api.ws.ai_accounts?.at(-1)).toEqual(account);
    expect(changes).toHaveBeenCalledTimes(1);
  });

  it("keeps its own copy of the workspace and of stored documents", async () => {
    const source = seeded();
    const api = memoryApi(source);
    const doc = { id: "d", tags: ["x"] };
    await api.put("companies", doc);
    doc.tags.push("y");
    source.companies?.pop();
    expect(api.ws.companies?.map((c) => c.id)).toEqual(["a", "b", "c", "d"]);
    expect(api.ws.companies?.[3]).toEqual({ id: "d", tags: ["x"] });
  });

  it("getState answers a deep copy with no live runs", async () => {
    const { api } = withSpy();
    const state = await api.getState();
    expect(state.running).toEqual([]);
    state.companies[0]!.name = "changed";
    expect(api.ws.companies?.[0]?.name).toBe("A");
  });

  it("an unsubscribed handler is not called", async () => {
    const api = memoryApi(seeded());
    const handler = vi.fn();
    const stop = api.onChange(handler);
    stop();
    await api.put("companies", { id: "q" });
    expect(handler).not.toHaveBeenCalled();
  });
});

describe("memoryApi fixed answers", () => {
  const answers: [string, (a: ReturnType<typeof memoryApi>) => Promise<unknown>, unknown][] = [
    ["environment", (a) => a.environment(), { claude: null, codex: null, node: null, appDir: "(browser preview)" }],
    ["checkAccount", (a) => a.checkAccount("ai-1"), {}],
    ["runAgent", (a) => a.runAgent("plan"), "run-preview"],
    ["unlock", (a) => a.unlock("open Zarn"), true],
    ["lockAvailable", (a) => a.lockAvailable(), false],
    ["publishingStatus", (a) => a.publishingStatus(), { configured: false, signedIn: false, account: null }],
    ["accountCheck", (a) => a.accountCheck(), { state: "none", account: null, everSignedIn: false, configured: false }],
    ["voiceStatus", (a) => a.voiceStatus(), { ready: false, voiceId: "", model: "" }],
    ["revokePublication", (a) => a.revokePublication("x"), {}],
  ];
  it.each(answers)("%s", async (_label, run, expected) => {
    const { api, changes } = withSpy();
    await expect(run(api)).resolves.toEqual(expected);
    expect(changes).not.toHaveBeenCalled();
  });

  const refusals: [string, (a: ReturnType<typeof memoryApi>) => Promise<unknown>, string][] = [
    ["transcribe", (a) => a.transcribe("AAAA", "audio/webm"), "Speaking to Quenby needs the desktop app."],
    ["speak", (a) => a.speak("hi"), "Speaking to Quenby needs the desktop app."],
    ["publishSignIn", (a) => a.publishSignIn(), "Publishing works in the desktop app."],
    ["publishDocument", (a) => a.publishDocument({}), "Publishing works in the desktop app."],
    ["readDocument", (a) => a.readDocument("a.xlsx", ""), "Reading Excel and Word files needs the desktop app. Paste the text instead."],
    ["exportWorkbook", (a) => a.exportWorkbook("a.xlsx", []), "Exporting a spreadsheet needs the desktop app."],
  ];
  it.each(refusals)("%s refuses", async (_label, run, sentence) => {
    const { api } = withSpy();
    const failure = await run(api).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(sentence);
  });

  it.each([
    ["update.md", "text/markdown"],
    ["roadmap.html", "text/html"],
  ])("exportFile offers %s as %s and answers its name", async (name, type) => {
    const download = vi.fn();
    const api = memoryApi(seeded(), { download });
    await expect(api.exportFile(name, "body")).resolves.toBe(name);
    expect(download).toHaveBeenCalledWith(name, "body", type);
  });
});
