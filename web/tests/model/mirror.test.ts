import { describe, expect, it, vi } from "vitest";
import { emptyWorkspace } from "../../src/bridge/empty-workspace";
import { memoryApi } from "../../src/bridge/memory-api";
import { makeActions } from "../../src/app/actions";
import { bigWorkspace } from "../../bench/big-workspace";
import {
  copiesOfEvent,
  decideMirror,
  eventDecisionKey,
  findSkipWord,
  firstMirrorRule,
  isBusyTitle,
  mirrorDecider,
  mirrorDecisionKey,
  recordMirrorAnswer,
  type MirrorContext,
} from "../../src/model/calendar/mirror";
import vectors from "../../src/model/calendar/mirror-key-vectors.json";
import type { EventDoc, MirrorRule } from "../../src/model/core/records";

const meeting = (fields: Partial<EventDoc> = {}): EventDoc => ({
  id: "e1",
  co: "acme",
  calendarId: "cal-acme-0",
  calendarName: "Acme · Team",
  externalId: "x-1",
  title: "Architecture review",
  start: "2026-09-15T09:00:00-04:00",
  end: "2026-09-15T10:00:00-04:00",
  kind: "meeting",
  response: "accepted",
  organizer: false,
  ...fields,
});

const context = (fields: Partial<MirrorContext> = {}): MirrorContext => ({
  skip: [],
  mirrorRules: [],
  decisions: {},
  zone: "America/New_York",
  ...fields,
});

describe("mirrorDecisionKey", () => {
  it.each(vectors.map((v) => [v.company, v.external, v.key] as const))("%j | %j → %s", (company, external, key) => {
    expect(mirrorDecisionKey(company, external)).toBe(key);
  });

  it("is FNV-1a over the joined ids, written in base 36, for any text", () => {
    const plain = (company: string, external: string) => {
      const text = `${company}|${external}`;
      let hash = 2166136261;
      for (let i = 0; i < text.length; i += 1) hash = Math.imul(hash ^ text.charCodeAt(i), 16777619) >>> 0;
      return hash.toString(36);
    };
    const texts = ["", "a", "|", "acme", "Ünïcødé", "😀 x", "x-".repeat(200), "co-9", "evt_0001@google.com"];
    for (const company of texts) for (const external of texts) expect(mirrorDecisionKey(company, external)).toBe(plain(company, external));
    // keys of every length from one digit to seven
    const lengths = new Set<number>();
    for (let i = 0; i < 20_000; i += 1) {
      const key = mirrorDecisionKey(`co-${i % 7}`, `x-${i}`);
      expect(key).toBe(plain(`co-${i % 7}`, `x-${i}`));
      lengths.add(key.length);
    }
    expect(Math.max(...lengths)).toBe(7);
  });

  it("takes only the company and the external id", () => {
    const a = meeting();
    const b = meeting({ title: "Other", start: "2027-01-01T00:00:00Z", calendarId: "elsewhere" });
    const k = (e: EventDoc) => mirrorDecisionKey(e.co!, e.externalId!);
    expect(k(a)).toBe(k(b));
    expect(mirrorDecisionKey("acme", "x-1")).not.toBe(mirrorDecisionKey("bolt", "x-1"));
    for (const v of vectors) expect(v.key).toMatch(/^[0-9a-z]{1,7}$/);
  });
});

describe("titles", () => {
  it.each([
    ["Busy", true],
    ["  busy – Tolvane ", true],
    ["BUSY-hold", true],
    ["Busy — all afternoon", true],
    ["Busybody", false],
    ["Not busy", false],
    ["Busy hold", false],
  ])("isBusyTitle(%j) is %s", (title, busy) => {
    expect(isBusyTitle(title)).toBe(busy);
  });

  it.each([
    ["Team LUNCH", ["Holds", "lunch"], "lunch"],
    ["Team lunch", ["  Lunch "], "  Lunch "],
    ["Team lunch", ["   ", ""], null],
    ["Focus time: docs", ["Lunch", "Focus time"], "Focus time"],
    ["Standup", ["Lunch"], null],
  ])("findSkipWord(%j, %j)", (title, words, found) => {
    expect(findSkipWord(title, words)).toBe(found);
  });
});

describe("firstMirrorRule and decideMirror", () => {
  const rules: MirrorRule[] = [
    { id: "late", code: "R9", action: "keep", match: {} },
    { id: "a", code: "R2", action: "skip", priority: 2, match: { title: ["review"] } },
    { id: "b", code: "R2b", action: "keep", priority: 2, match: { title: ["review"] } },
    { id: "c", action: "ask", priority: 1, match: { title: ["standup"] } },
    { id: "d", code: "R0", action: "notify", priority: 0, match: { title: ["retro"] } },
  ];

  it("sorts by priority, keeps stored order among equals, and puts rules without one last", () => {
    expect(firstMirrorRule(meeting(), context({ mirrorRules: rules }))?.id).toBe("a");
    expect(firstMirrorRule(meeting({ title: "Planning" }), context({ mirrorRules: rules }))?.id).toBe("late");
  });

  it.each<[string, Partial<EventDoc>, Partial<MirrorContext>, { keep: boolean; ask: boolean; reason: string; rule?: string | null }]>([
    ["no rules, no answer, no skip word", {}, {}, { keep: true, ask: false, reason: "no rule: kept", rule: null }],
    ["a skip rule", {}, { mirrorRules: rules }, { keep: false, ask: false, reason: "R2: skip", rule: "a" }],
    [
      "an ask rule without a code",
      { title: "Daily standup" },
      { mirrorRules: rules },
      { keep: false, ask: true, reason: "rule: ask you", rule: "c" },
    ],
    [
      "a stored answer beats an ask rule",
      { title: "Daily standup" },
      { mirrorRules: rules, decisions: { [mirrorDecisionKey("acme", "x-1")]: "keep" } },
      { keep: true, ask: false, reason: "you answered keep", rule: null },
    ],
    [
      "any other stored value skips",
      {},
      { decisions: { [mirrorDecisionKey("acme", "x-1")]: "maybe" } },
      { keep: false, ask: false, reason: "you answered maybe" },
    ],
    [
      "an empty stored value is no answer",
      {},
      { decisions: { [mirrorDecisionKey("acme", "x-1")]: "" } },
      { keep: true, ask: false, reason: "no rule: kept" },
    ],
    [
      "an unknown action falls through to the skip word, not to later rules",
      { title: "Sprint retro lunch" },
      { mirrorRules: rules, skip: ["Lunch"] },
      { keep: false, ask: false, reason: "skip word “Lunch”", rule: null },
    ],
    [
      "the skip word after no rule",
      { title: "Team LUNCH" },
      { skip: ["Holds", "lunch"] },
      { keep: false, ask: false, reason: "skip word “lunch”" },
    ],
  ])("%s", (_label, fields, ctx, verdict) => {
    const got = decideMirror(meeting(fields), context(ctx));
    expect({ keep: got.keep, ask: got.ask, reason: got.reason }).toEqual({ keep: verdict.keep, ask: verdict.ask, reason: verdict.reason });
    if (verdict.rule !== undefined) expect(got.rule?.id ?? null).toBe(verdict.rule);
  });

  it("returns the very rule object of the context", () => {
    const ctx = context({ mirrorRules: rules });
    expect(decideMirror(meeting(), ctx).rule).toBe(rules[1]);
  });
});

describe("one decider for many events", () => {
  it("gives every event of a crowded week the verdict it gets alone, in either order", () => {
    const zone = "Europe/Berlin";
    const workspace = bigWorkspace({ events: 1_500, weekEvents: 600, zone });
    const rules: MirrorRule[] = [
      ...(workspace.settings!.mirror_rules as MirrorRule[]),
      { id: "cal", code: "C", action: "skip", priority: 0, match: { calendars: ["company 4"], after: "12:00" } },
      { id: "odd", code: "N", action: "notify", priority: 0, match: { title: ["hiring"] } },
    ];
    const decisionEvents = { [mirrorDecisionKey("co-1", "x-1")]: "co-1|x-1", [mirrorDecisionKey("co-2", "x-2")]: "someone else" };
    const ctx = context({
      zone,
      mirrorRules: rules,
      skip: ["lunch", " Planning ", "", 3 as unknown as string],
      decisions: {
        ...workspace.settings!.mirror_decisions,
        [mirrorDecisionKey("co-1", "x-1")]: "maybe",
        [mirrorDecisionKey("co-2", "x-2")]: "keep",
      },
      decisionEvents,
    });
    const events = workspace.events.filter((e) => e.kind !== "hub");
    const alone = events.map((e) => decideMirror(e, ctx));
    for (const order of [events, [...events].reverse()]) {
      const decide = mirrorDecider(ctx);
      const got = new Map(order.map((e) => [e, decide(e, eventDecisionKey(e), Date.parse(e.start!))]));
      events.forEach((e, i) => expect(got.get(e), e.id).toEqual(alone[i]));
    }
    const reasons = new Set(alone.map((v) => v.reason.replace(/“.*”/, "“…”")));
    expect([...reasons].sort()).toEqual([
      "C: skip",
      "R1: skip",
      "R2: ask you",
      "R3: keep",
      "R4: skip",
      "R5: keep",
      "no rule: kept",
      "skip word “…”",
      "you answered keep",
      "you answered maybe",
      "you answered skip",
    ]);
  });
});

describe("recordMirrorAnswer", () => {
  const event = meeting({ title: "Pricing kickoff" });
  const key = mirrorDecisionKey("acme", "x-1");

  it.each([
    [
      "keep",
      { other: "skip", [key]: "keep" },
      "you chose to keep “Pricing kickoff”",
      "“Pricing kickoff” will be kept on your other calendars. The next plan shows the change.",
    ],
    [
      "skip",
      { other: "skip", [key]: "skip" },
      "you chose to skip “Pricing kickoff”",
      "“Pricing kickoff” will be left off your other calendars. The next plan shows the change.",
    ],
    [null, { other: "skip" }, "you chose to follow the rules for “Pricing kickoff”", "Back to the rules for this meeting."],
  ] as const)("answer %s writes the whole setting, a Calendar request and the toast", async (answer, stored, reason, toastText) => {
    const start = emptyWorkspace();
    start.settings = { ...start.settings, mirror_decisions: { other: "skip", [key]: "keep" } };
    const api = memoryApi(start);
    const toast = vi.fn();
    const act = makeActions({ api, setUi: vi.fn(), toast, offerUndo: vi.fn(), now: () => 1_000, random: () => 0 });
    await recordMirrorAnswer(event, answer, {
      decisions: () => api.ws.settings?.mirror_decisions,
      decisionEvents: () => api.ws.settings?.mirror_decision_events,
      setSetting: act.setSetting,
      request: act.request,
      toast: act.toast,
    });
    expect(api.ws.settings?.mirror_decisions).toEqual(stored);
    expect(api.ws.settings?.mirror_decision_events).toEqual(answer === null ? {} : { [key]: "acme|x-1" });
    expect((api.ws as Record<string, unknown>).requests).toEqual([{ id: "rq-1000-0000", service: "Calendar", reason }]);
    expect(toast).toHaveBeenCalledWith(toastText);
  });

  it("stops at a failed write and says nothing more", async () => {
    const api = memoryApi(emptyWorkspace());
    const toast = vi.fn();
    const act = makeActions({
      api: { ...api, setSetting: () => Promise.reject(new Error("The store is read-only.")) },
      setUi: vi.fn(),
      toast,
      offerUndo: vi.fn(),
      now: () => 1,
    });
    await expect(
      recordMirrorAnswer(event, "keep", {
        decisions: () => undefined,
        decisionEvents: () => undefined,
        setSetting: act.setSetting,
        request: act.request,
        toast: act.toast,
      }),
    ).rejects.toThrow("read-only");
    expect(toast.mock.calls).toEqual([["The store is read-only."]]);
    expect((api.ws as Record<string, unknown>).requests).toBeUndefined();
  });

  it("counts the copies written for an event by the last segment of their tags", () => {
    const events: EventDoc[] = [
      { id: "c1", tag: `zdx:${key}` },
      { id: "c2", tag: `hub:bolt:zdx:${key}` },
      { id: "c3", tag: `zdx:${key}x` },
      { id: "c4" },
    ];
    expect(copiesOfEvent(events, key)).toBe(2);
  });
});
