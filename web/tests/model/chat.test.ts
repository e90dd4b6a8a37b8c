import { describe, expect, it } from "vitest";
import {
  agentHandles,
  chatAddress,
  chatAddressError,
  chatEntries,
  chatSendPlan,
  elapsedLabel,
  formatReply,
  parseChatAddress,
  quenbyActivity,
  runCard,
  type ChatEntry,
  type MessageMemo,
} from "../../src/model/agents/chat";
import type { DecisionCard } from "../../src/model/commitments/queue";
import type { AgentDoc } from "../../src/model/core/records";
import { COMPANIES, ws } from "../fixtures/workspace";

const ACME = { ...COMPANIES.acme, short: "ACME" };
const AGENTS: AgentDoc[] = [
  { id: "quenby", name: "Quenby", service: "Coordinator", base: "coordinator" },
  { id: "cal-acme", name: "Calendar agent", service: "Calendar", base: "calendar", co: "acme" },
  { id: "calw-acme", name: "Calendar watch", service: "Calendar", base: "calwatch", co: "acme" },
  { id: "cal-bolt", name: "Calendar agent", service: "Calendar", base: "calendar", co: "bolt" },
  { id: "notes", name: "Notes agent", service: "Notes", base: "notes" },
  { id: "plan", name: "Plan agent", service: "Plan", base: "plan" },
];
const state = ws({ agents: AGENTS, companies: [ACME, COMPANIES.bolt] });

describe("@-addressing", () => {
  const cases: [string, string, string][] = [
    ["@calendar-agent-acme check Friday", "agent", "cal-acme|check Friday"],
    ["@calendar-acme", "ambiguous", "Calendar agent · ACME, Calendar watch · ACME"],
    ["@notes", "agent", "notes|"],
    ["  @Notes-Agent  sum up  ", "agent", "notes|sum up"],
    ["@Quenby hello", "quenby", "hello"],
    ["@coordinator hello", "quenby", "hello"],
    ["what is next?", "quenby", "what is next?"],
    ["email me @notes", "quenby", "email me @notes"],
    ["@calendar go", "ambiguous", "Calendar agent · ACME, Calendar agent · Bolt, Calendar watch · ACME"],
    ["@robot do it", "unknown", "calendar, calendar-watch, notes, plan"],
    ["@notes_x hi", "unknown", "calendar, calendar-watch, notes, plan"],
  ];
  it.each(cases)("%s", (line, kind, detail) => {
    const a = parseChatAddress(line, state);
    expect(a.kind).toBe(kind);
    if (a.kind === "agent") expect(`${a.agent.id}|${a.text}`).toBe(detail);
    if (a.kind === "quenby") expect(a.text).toBe(detail);
    if (a.kind === "ambiguous") expect(a.labels.join(", ")).toBe(detail);
    if (a.kind === "unknown") expect(a.handles.join(", ")).toBe(detail);
  });

  it("handles of a company's agent carry the company too", () => {
    expect(agentHandles(AGENTS[1]!, [ACME])).toEqual(["calendar", "calendar-agent", "calendar-acme", "calendar-agent-acme"]);
  });

  it("says what went wrong, in the user's words", () => {
    expect(chatAddressError(parseChatAddress("@calendar-acme x", state))).toBe(
      "“@calendar-acme” could be Calendar agent · ACME, Calendar watch · ACME. Add the company, like @calendar-agent-acme.",
    );
    expect(chatAddressError(parseChatAddress("@robot", state))).toBe(
      "No agent called “@robot”. There is @calendar, @calendar-watch, @notes, @plan.",
    );
    expect(chatAddressError(parseChatAddress("@robot", ws({ agents: [AGENTS[0]!] })))).toBe("No agent called “@robot”.");
    expect(chatAddress("@plan fit the week", state)).toMatchObject({ text: "→ Plan agent", known: true });
    expect(chatAddress("@quenby hi", state)).toBeNull();
    expect(chatAddress("hello", state)).toBeNull();
  });

  // The suggestion of an ambiguous handle is itself a handle that reaches one agent, and a
  // company named in any script can be addressed.
  const TOKYO = { ...COMPANIES.bolt, id: "tokyo", name: "東京ラボ", short: "東京ラボ" };
  const wide = ws({
    agents: [
      ...AGENTS,
      { id: "cal-tokyo", name: "Calendar agent", service: "Calendar", base: "calendar", co: "tokyo" },
      { id: "calw-tokyo", name: "Calendar watch", service: "Calendar", base: "calwatch", co: "tokyo" },
    ],
    companies: [ACME, COMPANIES.bolt, TOKYO],
  });
  it.each([
    [
      "@calendar-acme x",
      "“@calendar-acme” could be Calendar agent · ACME, Calendar watch · ACME. Add the company, like @calendar-agent-acme.",
    ],
    [
      "@calendar x",
      "“@calendar” could be Calendar agent · ACME, Calendar agent · Bolt, Calendar agent · 東京ラボ, Calendar watch · ACME, Calendar watch · 東京ラボ. Add the company, like @calendar-agent-acme.",
    ],
    [
      "@calendar-agent x",
      "“@calendar-agent” could be Calendar agent · ACME, Calendar agent · Bolt, Calendar agent · 東京ラボ. Add the company, like @calendar-agent-acme.",
    ],
    [
      "@calendar-東京ラボ x",
      "“@calendar-東京ラボ” could be Calendar agent · 東京ラボ, Calendar watch · 東京ラボ. Add the company, like @calendar-agent-東京ラボ.",
    ],
  ])("the hint for %s names a handle that works", (line, message) => {
    const address = parseChatAddress(line, wide);
    expect(chatAddressError(address)).toBe(message);
    const suggested = /like (@\S+)\.$/.exec(message)![1]!;
    expect(parseChatAddress(`${suggested} go`, wide)).toMatchObject({ kind: "agent", text: "go" });
  });

  it("reaches an agent of a company whose name is not in Latin letters", () => {
    expect(parseChatAddress("@calendar-agent-東京ラボ check Friday", wide)).toMatchObject({
      kind: "agent",
      agent: { id: "cal-tokyo" },
      text: "check Friday",
    });
    expect(parseChatAddress("@calendar-watch-東京ラボ", wide)).toMatchObject({ kind: "agent", agent: { id: "calw-tokyo" } });
    expect(chatAddress("@calendar-agent-東京ラボ go", wide)).toMatchObject({ text: "→ Calendar agent · 東京ラボ", known: true });
  });

  it("Enter: nothing, the chief of staff, a toast, or a run with the stored line", () => {
    expect(chatSendPlan(state, "   ", 0)).toEqual({ kind: "none" });
    expect(chatSendPlan(state, "@quenby", 0)).toEqual({ kind: "none" });
    expect(chatSendPlan(state, " hi ", 0)).toEqual({ kind: "quenby", text: "hi" });
    expect(chatSendPlan(state, "@notes", 0)).toEqual({ kind: "toast", text: "Say what the Notes agent should do." });
    expect(chatSendPlan(state, "@robot x", 0).kind).toBe("toast");
    const ms = Date.UTC(2026, 8, 16, 9, 30);
    expect(chatSendPlan(state, "@plan fit Friday", ms)).toEqual({
      kind: "run",
      agentId: "plan",
      reason: "fit Friday",
      message: { id: `m${ms}u`, from: "user", text: "@plan fit Friday", at: "2026-09-16T09:30:00.000Z", sort: ms },
    });
  });
});

describe("the chat's entries", () => {
  const shown = Date.parse("2026-09-16T12:00:00Z");
  const card = (id: string, at: number | null): DecisionCard =>
    ({
      id,
      at,
      head: "",
      text: "",
      color: "",
      state: "open",
      answer: "",
      yes: "",
      no: "",
      onYes: async () => {},
      onNo: async () => {},
    }) as DecisionCard;

  it("orders by time: at, else the id's milliseconds, else the place after the message before", () => {
    const entries = chatEntries(
      ws({
        messages: [
          { id: "m-b", from: "quenby", text: "b", at: "2026-09-16T11:00:00Z" },
          { id: "loose", from: "quenby", text: "no time" },
          { id: `m${Date.parse("2026-09-16T10:00:00Z")}u`, from: "user", text: "a" },
        ],
        runs: [
          { id: "old", status: "ok", startedAt: "2026-09-16T05:00:00Z" },
          { id: "long", status: "running", startedAt: "2026-09-16T05:00:00Z" },
          { id: "recent", status: "ok", startedAt: "2026-09-16T10:30:00Z" },
        ],
      }),
      shown,
      [card("d1", Date.parse("2026-09-16T11:00:00Z") + 1)],
    );
    expect(entries.map((e) => e.key)).toEqual([
      "r:long",
      `m:m${Date.parse("2026-09-16T10:00:00Z")}u`,
      "r:recent",
      "m:m-b",
      "m:loose",
      "d:d1",
    ]);
  });

  it("formats again only the messages changed since the memo's last build", () => {
    const kept = { id: "m-1", from: "quenby", text: "**Done** for today" };
    const memo: MessageMemo = new WeakMap();
    const lines = (entries: ChatEntry[], key: string) =>
      (entries.find((e) => e.key === key) as Extract<ChatEntry, { kind: "message" }>).lines;
    const first = chatEntries(ws({ messages: [kept, { id: "m-2", from: "user", text: "a" }] }), shown, [], memo);
    const next = chatEntries(ws({ messages: [kept, { id: "m-2", from: "user", text: "b" }] }), shown, [], memo);
    expect(lines(next, "m:m-1")).toBe(lines(first, "m:m-1"));
    expect(lines(next, "m:m-2")).toEqual([[{ text: "b", bold: false }]]);
  });

  it("keeps the last twelve recent runs of the collection", () => {
    const runs = Array.from({ length: 15 }, (_, i) => ({ id: `r${i}`, status: "ok", startedAt: "2026-09-16T11:00:00Z" }));
    const keys = chatEntries(ws({ runs }), shown, []).map((e) => e.key);
    expect(keys).toHaveLength(12);
    expect(keys[0]).toBe("r:r3");
  });

  it("formats replies as text tokens: markup stays literal", () => {
    expect(formatReply("## Today\nThe **Acme** call moved.\n<img src=x onerror=alert(1)>")).toEqual([
      [{ text: "Today", bold: false }],
      [
        { text: "The ", bold: false },
        { text: "Acme", bold: true },
        { text: " call moved.", bold: false },
      ],
      [{ text: "<img src=x onerror=alert(1)>", bold: false }],
    ]);
  });

  it("run cards: badge, model, elapsed and only the tool, denied and asked steps", () => {
    const c = runCard(
      {
        id: "r",
        agentId: "cal-acme",
        status: "running",
        model: "claude-sonnet-4",
        startedAt: "2026-09-16T11:58:59Z",
        log: [
          { kind: "text", text: "thinking" },
          { kind: "tool", text: "get_calendar_task" },
          { kind: "denied", text: "respond_to_event", detail: "not allowed" },
        ],
      },
      state,
      shown,
    );
    expect(c).toMatchObject({ name: "Calendar agent · ACME", badge: "Working", meta: "sonnet-4 · 1m 01s", running: true });
    expect(c.steps).toEqual([
      { text: "get_calendar_task", warn: false },
      { text: "respond_to_event · not allowed", warn: true },
    ]);
    expect(runCard({ id: "x", status: "error" }, state, shown)).toMatchObject({ name: "Agent", badge: "Failed", meta: "" });
    expect([elapsedLabel(59_000), elapsedLabel(61_000), elapsedLabel(3_600_000)]).toEqual(["59s", "1m 01s", "60m 00s"]);
  });

  it("the working indicator names who works and counts the steps", () => {
    const running = ws({
      agents: AGENTS,
      companies: [ACME, COMPANIES.bolt],
      running: ["cal-acme", "cal-bolt"],
      runs: [{ id: "r", agentId: "cal-acme", status: "running", log: [{ kind: "tool", text: "a" }] }],
    });
    expect(quenbyActivity(running)).toMatchObject({ text: "2 agents working · ACME, Bolt calendar", steps: "1 step" });
    expect(quenbyActivity({ ...running, settings: { quenby: { typing: true, steps: [{ kind: "tool", text: "x" }] } } })?.text).toBe(
      "Quenby and 2 agents working · ACME, Bolt calendar",
    );
    expect(quenbyActivity(ws({ settings: { quenby: { typing: true } } }))?.text).toBe("Quenby is working");
    expect(quenbyActivity(ws())).toBeNull();
  });
});
