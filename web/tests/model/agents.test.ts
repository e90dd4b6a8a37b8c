import { describe, expect, it } from "vitest";
import { BASE_AGENTS } from "../../src/agents/bases";
import {
  accountChoices,
  addServer,
  agentBuilderConfig,
  agentCard,
  AGENT_TEXT,
  countAgentEdits,
  modelChoices,
  newBlankAgent,
  recentRuns,
  saveAgentConfig,
  serverKind,
  upgradeOffer,
  withModel,
} from "../../src/model/agents/agents";
import type { AgentDoc } from "../../src/model/core/records";
import shared from "../../../tests/cases/effective_agent.json";
import { COMPANIES, ws } from "../fixtures/workspace";

interface SharedCase {
  what: string;
  agent: unknown;
  expect: Record<string, unknown>;
}

describe("the builder reads an agent as its runs do", () => {
  it.each((shared.cases as SharedCase[]).map((c) => [c.what, c] as const))("%s", (_what, c) => {
    const agent = c.agent as AgentDoc;
    const { model, ...rest } = c.expect;
    const config = agentBuilderConfig(agent, BASE_AGENTS);
    for (const [key, value] of Object.entries(rest)) expect((config as Record<string, unknown>)[key], key).toEqual(value);
    if (typeof model !== "string") return;
    // The model picker shows the agent's own choice, or names the base's in its default entry.
    const chosen = typeof agent.config?.model === "string" ? agent.config.model : "";
    if (chosen) expect(chosen).toBe(model);
    else expect(modelChoices(agent, BASE_AGENTS)[0]).toEqual({ id: "", label: AGENT_TEXT.modelDefault(model) });
  });
});

describe("edits on top of the base", () => {
  const cases: [string, AgentDoc, number][] = [
    ["no base", { id: "a", config: { improvements: "x" } }, 0],
    ["blank improvements", { id: "a", base: "notes", config: { improvements: "   " } }, 0],
    [
      "one differing skill in a whole map",
      { id: "a", base: "commitments", config: { skills: { "Watch due dates": true, "Draft a reply": true } } },
      1,
    ],
    ["servers equal to the base's", { id: "a", base: "attention", config: { mcps: ["Slack", "Zarn MCP"] } }, 0],
    ["servers changed", { id: "a", base: "attention", config: { mcps: ["Zarn MCP"] } }, 1],
    [
      "improvements, a slot and a permission",
      {
        id: "a",
        base: "calendar",
        config: {
          improvements: "Be brief.",
          schedule: { "06:00": true, "12:00": false, "20:00": true },
          perms: { "Move meetings": "Never", "Write Busy blocks": "Pre-approved" },
        },
      },
      4,
    ],
  ];
  it.each(cases)("%s", (_what, agent, n) => expect(countAgentEdits(agent, BASE_AGENTS)).toBe(n));
});

describe("the agent card", () => {
  const state = ws({
    companies: [COMPANIES.acme],
    ai_accounts: [{ id: "ai-1", label: "Claude · Studio", provider: "claude", status: "connected" }],
    running: ["live"],
  });
  const cases: [string, Partial<AgentDoc>, string][] = [
    ["a live run wins over everything", { id: "live", status: "paused" }, "Running now"],
    ["busy", { busy: true, accountId: null }, "Running now"],
    ["no account", { accountId: null, lastError: "boom" }, "Needs an account"],
    ["paused hides an error", { status: "paused", lastError: "boom" }, "Paused"],
    ["an error", { status: "running", lastError: "boom" }, "Needs attention"],
    ["running", { status: "running" }, "Running"],
    ["stale", { status: "stale" }, "Stale"],
    ["any other status", { status: "weird" }, "Idle"],
  ];
  it.each(cases)("status: %s", (_what, fields, label) => {
    const agent: AgentDoc = { id: "a", name: "Notes agent", base: "notes", accountId: "ai-1", ...fields };
    expect(agentCard(state, agent, BASE_AGENTS).status).toBe(label);
  });

  it("names the company, the account, the base version and the reach", () => {
    const card = agentCard(
      state,
      { id: "cal", name: "Calendar agent", base: "calendar", baseVersion: 4, co: "acme", accountId: "ai-1", config: { improvements: "x" } },
      BASE_AGENTS,
    );
    expect(card).toMatchObject({
      name: "Calendar agent · Acme",
      account: "Claude · Studio",
      signedIn: true,
      base: "Calendar v4",
      reach: "Acme’s calendar and mail",
      edits: "1 edit on top of the base",
      last: "—",
      next: "—",
    });
    // The scheduler's label is the machine's; the card shows it as the screen's zone reads it.
    expect(agentCard(state, { id: "cal", next: "18:00" }, BASE_AGENTS, (label) => (label === "18:00" ? "14:00" : label)).next).toBe(
      "14:00",
    );
    const custom = agentCard(state, { id: "c", name: "Mine", accountId: "nope" }, BASE_AGENTS);
    expect(custom).toMatchObject({
      account: "No account yet",
      signedIn: false,
      base: "Custom",
      reach: "your hub and the sources you approved",
      edits: "Base as shipped",
    });
  });
});

describe("builder writes", () => {
  it("Save lays the draft's keys over the newest stored config, so a tool allowed meanwhile survives", () => {
    const stored = { skills: { A: true }, allowTools: ["mcp__x__y"], model: "haiku" };
    expect(saveAgentConfig(stored, { skills: { A: false, B: true }, schedule: { "06:00": false } })).toEqual({
      skills: { A: false, B: true },
      schedule: { "06:00": false },
      allowTools: ["mcp__x__y"],
      model: "haiku",
    });
    expect(withModel(stored, "")).toEqual({ skills: { A: true }, allowTools: ["mcp__x__y"] });
    expect(withModel(undefined, "opus")).toEqual({ model: "opus" });
  });

  it("servers: the kinds, and adding only what is new", () => {
    expect(["Zarn MCP", "https://x.test/mcp", "Slack"].map(serverKind)).toEqual([
      "Required · reports here",
      "Remote server",
      "Connector on this account",
    ]);
    expect(addServer(["Zarn MCP"], "  Jira ")).toEqual(["Zarn MCP", "Jira"]);
    expect(addServer(["Zarn MCP"], "Zarn MCP")).toBeNull();
    expect(addServer(["Zarn MCP"], "   ")).toBeNull();
  });

  it("a blank agent takes the chief of staff's account and starts at its base's version, with nothing to upgrade", () => {
    const rng = () => 0.5;
    const state = ws({ agents: [{ id: "quenby", accountId: "ai-2" }], ai_accounts: [{ id: "ai-1" }, { id: "ai-2" }] });
    const doc = newBlankAgent(state, Date.UTC(2026, 8, 16, 9), rng, BASE_AGENTS);
    expect(doc).toMatchObject({
      id: "custom-iiiiiiii",
      name: "New agent",
      service: "Custom",
      co: null,
      base: "blank",
      baseVersion: 3,
      accountId: "ai-2",
      status: "idle",
      createdAt: "2026-09-16T09:00:00.000Z",
      config: {},
      sort: Date.UTC(2026, 8, 16, 9),
    });
    expect(newBlankAgent(ws({ ai_accounts: [{ id: "ai-1" }] }), 0, rng, BASE_AGENTS).accountId).toBe("ai-1");
    expect(upgradeOffer(doc, BASE_AGENTS)).toBeNull();
    expect(upgradeOffer({ ...doc, baseVersion: 1 }, BASE_AGENTS)).toMatchObject({
      notice: "Custom v3 is available.",
      button: "Upgrade to v3",
      version: 3,
      toast: "Upgraded to Custom v3. Your edits carried over.",
    });
  });

  // Runs refuse Codex accounts: a new agent is never set to one.
  it.each([
    {
      case: "the chief of staff's Claude account",
      chief: "ai-2",
      accounts: [{ id: "ai-1" }, { id: "ai-2", provider: "claude" }],
      want: "ai-2",
    },
    {
      case: "a Codex account listed first",
      chief: null,
      accounts: [
        { id: "cx", provider: "codex" },
        { id: "ai-1", provider: "claude" },
      ],
      want: "ai-1",
    },
    { case: "a chief of staff on Codex", chief: "cx", accounts: [{ id: "cx", provider: "codex" }, { id: "ai-1" }], want: "ai-1" },
    { case: "only Codex accounts", chief: "cx", accounts: [{ id: "cx", provider: "codex" }], want: null },
  ])("a blank agent's account: $case", ({ chief, accounts, want }) => {
    const state = ws({ agents: [{ id: "quenby", accountId: chief }], ai_accounts: accounts });
    expect(newBlankAgent(state, 0, () => 0.5, BASE_AGENTS).accountId).toBe(want);
  });

  it("offers the accounts a run can use: Codex only when the agent already has it", () => {
    const state = ws({
      ai_accounts: [
        { id: "c1", label: "Claude · Studio", provider: "claude", status: "connected" },
        { id: "x1", label: "Codex · Studio", provider: "codex", status: "connected" },
        { id: "c2", label: "Claude · Acme", provider: "claude", status: "pending" },
      ],
    });
    expect(accountChoices(state, { id: "a", base: "blank" }, BASE_AGENTS).map((c) => c.label)).toEqual([
      "No account",
      "Claude · Studio",
      "Claude · Acme · not signed in",
    ]);
    expect(accountChoices(state, { id: "a", base: "roadmap", accountId: "x1" }, BASE_AGENTS).map((c) => c.id)).toEqual([
      "",
      "c1",
      "x1",
      "c2",
    ]);
  });
});

describe("recent runs", () => {
  it("the five newest by start, labelled by day in the profile's zone, with cost and failures", () => {
    const zone = "Pacific/Kiritimati";
    const now = Date.parse("2026-09-16T10:00:00Z"); // 2026-09-17 00:00 in Kiritimati
    const runs = [
      { id: "r1", agentId: "a", status: "ok", startedAt: "2026-09-16T09:00:00Z", summary: "Read 3 notes", cost: 0.1234 },
      { id: "r2", agentId: "a", status: "error", startedAt: "2026-09-16T10:00:00Z" },
      { id: "r3", agentId: "a", status: "running", startedAt: "2026-09-15T08:00:00Z" },
      { id: "r4", agentId: "a", status: "ok", startedAt: "2026-09-14T08:00:00Z" },
      { id: "r5", agentId: "a", status: "ok", startedAt: "2026-09-13T08:00:00Z" },
      { id: "r6", agentId: "a", status: "ok", startedAt: "2026-09-12T08:00:00Z" },
      { id: "other", agentId: "b", status: "ok", startedAt: "2026-09-16T10:00:00Z" },
    ];
    const shown = recentRuns(ws({ runs }), "a", zone, now);
    expect(shown.map((r) => [r.id, r.when, r.what])).toEqual([
      ["r2", "Today 00:00", "Failed · unknown error"],
      ["r1", "Wed 23:00", "Read 3 notes · $0.12"],
      ["r3", "Tue 22:00", "Running now…"],
      ["r4", "Mon 22:00", "Finished"],
      ["r5", "Sun 22:00", "Finished"],
    ]);
  });
});
