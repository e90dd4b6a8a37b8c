import { describe, expect, it } from "vitest";
import { ensureServiceAgents } from "../../src/app/service-agents";
import { startDefaultWrites } from "../../src/app/default-settings";
import { emptyWorkspace } from "../../src/bridge/empty-workspace";
import { memoryApi } from "../../src/bridge/memory-api";
import { defaultRules } from "../../src/model/core/defaults";
import { collectInboxItems, diffNotified } from "../../src/model/commitments/notices";
import type { WorkspaceSnapshot, WorkspaceState } from "../../src/model/core/records";
import { TEST_BASES } from "../fixtures/bases";

const NOW = Date.UTC(2027, 2, 3, 9, 0, 0);
const SERVICES = ["quenby", "notes", "commit", "attention", "today", "plan", "roadmap"];

function workspace(parts: Partial<WorkspaceSnapshot>): WorkspaceSnapshot {
  return { ...emptyWorkspace(), ...parts };
}

describe("ensureServiceAgents", () => {
  const rows: [string, WorkspaceSnapshot, string[]][] = [
    ["a fresh workspace gets the seven services", workspace({}), SERVICES],
    [
      "existing services are kept, missing ones made",
      workspace({
        agents: [
          { id: "quenby", base: "coordinator" },
          { id: "plan", base: "plan" },
        ],
      }),
      ["notes", "commit", "attention", "today", "roadmap"],
    ],
    [
      "a calendar agent without a watch gets one, after the services",
      workspace({ agents: [{ id: "cal-acme", base: "calendar", co: "acme" }] }),
      [...SERVICES, "calw-acme"],
    ],
    [
      "a company already watched gets no second watch",
      workspace({
        agents: [
          ...SERVICES.map((id) => ({ id, base: id })),
          { id: "cal-acme", base: "calendar", co: "acme" },
          { id: "my-watch", base: "calwatch", co: "acme" },
          { id: "cal-beta", base: "calendar", co: "beta" },
        ],
      }),
      ["calw-beta"],
    ],
    [
      "a calendar agent without a company gets no watch",
      workspace({ agents: [...SERVICES.map((id) => ({ id })), { id: "cal-x", base: "calendar", co: null }] }),
      [],
    ],
  ];
  it.each(rows)("%s", (_label, ws, ids) => {
    expect(ensureServiceAgents(ws, NOW, TEST_BASES).map((a) => a.id)).toEqual(ids);
  });

  it("makes each agent from its base, with the first account its runs can use", () => {
    const bases = TEST_BASES.map((b) => (b.id === "roadmap" ? { ...b, provider: "codex" } : b));
    const ws = workspace({
      ai_accounts: [
        { id: "ai-codex", provider: "codex" },
        { id: "ai-claude1", provider: "claude" },
        { id: "ai-claude2", provider: "claude" },
      ],
      agents: [{ id: "cal-acme", base: "calendar", co: "acme", accountId: "ai-claude2" }],
    });
    const made = ensureServiceAgents(ws, NOW, bases);
    expect(made.find((a) => a.id === "commit")).toEqual({
      id: "commit",
      name: "Commitments agent",
      service: "Commitments",
      co: null,
      base: "commitments",
      baseVersion: 3,
      accountId: "ai-claude1",
      status: "running",
      createdAt: "2027-03-03T09:00:00.000Z",
      config: {},
      sort: NOW,
    });
    // Runs refuse Codex accounts, even for a base that names Codex.
    expect(made.find((a) => a.id === "roadmap")?.accountId).toBe("ai-claude1");
    expect(made.find((a) => a.id === "calw-acme")).toMatchObject({
      base: "calwatch",
      co: "acme",
      accountId: "ai-claude2",
      name: "Calendar watch",
    });
  });

  it("a second pass over the result makes nothing", () => {
    const ws = workspace({ agents: [{ id: "cal-acme", base: "calendar", co: "acme" }] });
    const made = ensureServiceAgents(ws, NOW, TEST_BASES);
    expect(ensureServiceAgents({ ...ws, agents: [...(ws.agents ?? []), ...made] }, NOW, TEST_BASES)).toEqual([]);
  });

  it("copes with no known bases", () => {
    const ws = workspace({ agents: [{ id: "cal-acme", base: "calendar", co: "acme" }] });
    expect(ensureServiceAgents(ws, NOW, [])).toEqual([]);
  });
});

describe("startDefaultWrites", () => {
  it("writes the three defaults and the service agents into an empty workspace", async () => {
    const api = memoryApi(emptyWorkspace());
    // the empty workspace already holds the default rules: only profile and runner are absent
    await startDefaultWrites(
      api,
      { ...(await api.getState()), settings: {} },
      { zone: "Pacific/Kiritimati", nowMs: NOW, bases: TEST_BASES },
    ).done;
    expect(api.ws.settings).toEqual({
      rules: defaultRules(),
      profile: { name: "You", timeZone: "Pacific/Kiritimati", hubCo: null, onboarded: false },
      runner: { schedule: { "06:00": true, "12:00": true, "18:00": true, "On change": false } },
      notified: [],
    });
    expect(api.ws.agents?.map((a) => a.id)).toEqual(SERVICES);
  });

  it("records what the inbox holds as already seen, as the notices step's first pass would", async () => {
    const ws = workspace({
      settings: { profile: { name: "Ada" }, rules: {}, runner: { schedule: {} } },
      proposals: [{ id: "pr-1", status: "open", title: "Copy it" } as never],
    });
    const api = memoryApi(ws);
    await startDefaultWrites(api, ws, { zone: "UTC", nowMs: NOW, bases: [] }).done;
    expect(api.ws.settings?.notified).toEqual(diffNotified(collectInboxItems(ws as WorkspaceState), undefined).seen);
    expect(api.ws.settings?.notified).not.toEqual([]);
  });

  it("leaves settings that are present alone, even odd ones", async () => {
    const ws = workspace({ settings: { profile: { name: "Ada" }, rules: { busyBlocks: false }, runner: null as never, notified: [] } });
    const api = memoryApi(ws);
    const writes: string[] = [];
    api.onChange(() => writes.push("change"));
    await startDefaultWrites(api, ws, { zone: "UTC", nowMs: NOW, bases: [] }).done;
    expect(api.ws.settings).toEqual(ws.settings);
    expect(writes).toEqual([]);
  });
});
