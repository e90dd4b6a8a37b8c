import { describe, expect, it } from "vitest";
import { companyPalettes } from "../../src/model/core/colours";
import { modelFrame } from "../../src/model/core/frame";
import { planProfile, zoneChoices } from "../../src/model/setup/setup-profile";
import { decideMirror, isBusyTitle } from "../../src/model/calendar/mirror";
import type { AgentDoc, EventDoc, MirrorRule, ProfileSetting, WorkspaceState } from "../../src/model/core/records";
import {
  aiAccountRows,
  companyShortName,
  connectVerdict,
  newCompanyPalette,
  setupSteps,
  slugifyCompanyId,
  sourceRows,
} from "../../src/model/setup/setup";
import { mirrorRuleGroups, withoutMirrorRule } from "../../src/model/setup/setup-rules";
import { DateTime } from "luxon";
import { bigWorkspace } from "../../bench/big-workspace";
import { COMPANIES, ws } from "../fixtures/workspace";
import { meetingOf, ZONE } from "../fixtures/model";

describe("new company ids and names", () => {
  it.each([
    ["ACME, Inc.", [], "acme-inc"],
    ["ACME, Inc.", ["acme-inc"], "acme-inc-2"],
    ["ACME, Inc.", ["acme-inc", "acme-inc-2"], "acme-inc-2-2"],
    ["!!!", [], "co"],
    ["!!!", ["co"], "co-2"],
    ["  Über Café  ", [], "ber-caf"],
    ["abcdefghij klmnopqrst uvwxyz1234", [], "abcdefghij-klmnopqrst-uv"],
  ])("%s with %j taken gives %s", (name, taken, id) => {
    expect(slugifyCompanyId(name, taken)).toBe(id);
  });

  it("a 30-character name gives 24 characters, and a suffix may go past them", () => {
    const name = "Northwind Traders Worldwide X";
    const id = slugifyCompanyId(name, []);
    expect(id).toHaveLength(24);
    expect(slugifyCompanyId(name, [id])).toBe(`${id}-2`);
  });

  it.each([
    ["ACME, Inc.", "ACME"],
    ["  Tolvane Labs ", "Tolvane"],
    ["Dunsey;", "Dunsey"],
    ["Quorrin.:", "Quorrin"],
    ["🚀 Rocket Co", "Rocket"],
    ["— · ★ 3M Europe", "3M"],
    ["Ñandú Labs", "Ñandú"],
    ["🚀", "🚀"],
  ])("the short name of %j is %s", (name, short) => {
    expect(companyShortName(name)).toBe(short);
  });

  it("the eighth company takes the first palette again", () => {
    expect(newCompanyPalette(0)).toBe(companyPalettes[0]);
    expect(newCompanyPalette(6)).toBe(companyPalettes[6]);
    expect(newCompanyPalette(7)).toBe(companyPalettes[0]);
  });
});

describe("setup rows", () => {
  it("marks steps before the current one done with a tick", () => {
    expect(setupSteps(2).map((s) => [s.label, s.mark, s.active, s.done])).toEqual([
      ["Accounts", "✓", false, true],
      ["Calendars", "✓", false, true],
      ["Sync rules", "3", true, false],
      ["Runner", "4", false, false],
    ]);
  });

  const agents: AgentDoc[] = [
    { id: "cal-acme", co: "acme", service: "Calendar", base: "calendar", accountId: "ai-1" },
    { id: "quenby", name: "Quenby", service: "Coordinator", accountId: "ai-1" },
    { id: "notes", name: "Notes agent", accountId: null },
  ];

  it("names the agents that run as each account", () => {
    const w = ws({
      companies: [COMPANIES.acme],
      agents,
      ai_accounts: [
        { id: "ai-1", provider: "claude", label: "Claude · Work", email: "me@acme.test", status: "connected" },
        { id: "ai-2", provider: "codex", label: "codex home", status: "pending" },
      ],
    });
    expect(aiAccountRows(w).map((r) => [r.initial, r.signedIn, r.line])).toEqual([
      ["C", true, "me@acme.test · runs Acme calendar, Quenby"],
      ["c", false, "no agents yet"],
    ]);
  });

  it("a source's line: its address, else the account its calendar agent runs as, else a prompt", () => {
    const w = ws({
      companies: [COMPANIES.acme, COMPANIES.bolt],
      agents,
      ai_accounts: [{ id: "ai-1", provider: "claude", label: "Claude · Work", status: "connected" }],
      sources: [
        { id: "src-a", co: "acme", label: "Acme Corp", email: "", status: "connected", cals: [{ id: "c1", n: "Main", on: true }] },
        { id: "src-b", co: "bolt", label: "Bolt", email: "me@bolt.test", status: "connected", cals: [] },
        { id: "src-c", co: "gone", label: "Gone", status: "pending" },
      ],
    });
    expect(sourceRows(w).map((r) => [r.line, r.connected, r.color])).toEqual([
      ["through Claude · Work", true, COMPANIES.acme.color],
      ["me@bolt.test", false, COMPANIES.bolt.color],
      ["choose the AI account that reaches it", false, ""],
    ]);
  });

  it("Connect refuses without an agent or a signed-in account, else runs the calendar agent", () => {
    const source = { id: "src-a", co: "acme", label: "Acme Corp" };
    const base = { companies: [COMPANIES.acme], sources: [source] };
    const agent = { id: "cal-acme", co: "acme", service: "Calendar", base: "calendar", accountId: "ai-1" };
    const signedOut = { id: "ai-1", provider: "claude", label: "Claude · Work", status: "pending" };
    expect(connectVerdict(ws(base), source)).toEqual({
      kind: "refuse",
      toast: "This company has no calendar agent. Add the company again from Setup.",
    });
    expect(connectVerdict(ws({ ...base, agents: [{ ...agent, accountId: null }] }), source)).toMatchObject({
      toast: "Sign in its AI account first — the calendar agent reaches this account through it.",
    });
    expect(connectVerdict(ws({ ...base, agents: [agent], ai_accounts: [signedOut] }), source)).toMatchObject({
      toast: "Sign in Claude · Work first — the calendar agent reaches this account through it.",
    });
    // The watch shares the service, but Connect runs the calendar agent itself.
    const watch = { id: "calw-acme", co: "acme", service: "Calendar", base: "calwatch", accountId: "ai-1" };
    expect(connectVerdict(ws({ ...base, agents: [watch, agent], ai_accounts: [{ ...signedOut, status: "connected" }] }), source)).toEqual({
      kind: "run",
      agentId: "cal-acme",
      reason: "connecting the company calendar",
      toast: "Acme calendar agent is listing its calendars. They appear in step 2 in a minute.",
    });
  });
});

describe("rules panel", () => {
  const MONDAY = "2027-03-01";
  const rules: MirrorRule[] = [
    { id: "r-late", co: "acme", code: "late", action: "skip", note: "after six", priority: 5, match: { after: "18:00" } },
    { id: "r-all", code: "all-hands", action: "keep", note: "", priority: 1, match: { title: ["all hands"] } },
    { id: "r-1on1", co: "acme", code: "", action: "ask", note: "one to ones", priority: 2, match: { title: ["1:1"] } },
    { id: "r-bolt", co: "bolt", code: "b", action: "keep", priority: 1, match: {} },
  ];
  const events = [
    meetingOf(MONDAY, "late-1", "acme", 0, 18.5, 19),
    meetingOf(MONDAY, "late-2", "acme", 3, 19, 20),
    meetingOf(MONDAY, "1:1 Ana", "acme", 1, 10, 10.5),
    meetingOf(MONDAY, "All hands", "acme", 2, 9, 10),
    // not counted: a copy, a Busy title, cancelled, next week, and an event without ids
    meetingOf(MONDAY, "late-copy", "acme", 0, 18.5, 19, { tag: "zdx:hub:abc" }),
    meetingOf(MONDAY, "Busy", "acme", 0, 19, 20),
    meetingOf(MONDAY, "late-cancelled", "acme", 0, 19, 20, { status: "cancelled" }),
    meetingOf(MONDAY, "late-next", "acme", 7, 19, 20),
    meetingOf(MONDAY, "late-local", null, 0, 19, 20),
  ];

  it("groups by company in order of first appearance, sorts by priority and counts the shown week", () => {
    const w = ws({ companies: [COMPANIES.acme, COMPANIES.bolt], events, settings: { mirror_rules: rules, profile: { timeZone: ZONE } } });
    const frame = modelFrame(w, {}, { nowMs: DateTime.fromISO(`${MONDAY}T12:00`, { zone: ZONE }).toMillis(), systemZone: "UTC" });
    const groups = mirrorRuleGroups(w, frame);
    expect(groups.map((g) => [g.label, g.rows.map((r) => [r.code, r.action, r.countLabel])])).toEqual([
      [
        "Acme",
        [
          ["—", "ask", "1 this week"],
          ["late", "skip", "2 this week"],
        ],
      ],
      ["Every company", [["all-hands", "keep", "1 this week"]]],
      ["Bolt", [["b", "keep", "0 this week"]]],
    ]);
    const next = modelFrame(w, { weekOffset: 1 }, { nowMs: frame.nowMs, systemZone: "UTC" });
    expect(mirrorRuleGroups(w, next)[0]!.rows[1]!.countLabel).toBe("1 this week");
  });

  it("counts what deciding every event of the workspace counts, whatever its start text and zone", () => {
    // Every event read and decided, none passed over by the text of its start.
    const plainCounts = (w: WorkspaceState, frame: ReturnType<typeof modelFrame>) => {
      const counts = new Map<string, number>();
      const from = frame.weekStart.toMillis();
      const to = frame.weekStart.plus({ weeks: 1 }).toMillis();
      const context = { skip: [], mirrorRules: w.settings!.mirror_rules!, decisions: w.settings!.mirror_decisions ?? {}, zone: frame.zone };
      for (const e of w.events) {
        if (
          !e.calendarId ||
          typeof e.start !== "string" ||
          e.tag ||
          e.status === "cancelled" ||
          isBusyTitle(e.title) ||
          !e.co ||
          !e.externalId
        )
          continue;
        const start = DateTime.fromISO(e.start, { zone: frame.zone });
        if (!start.isValid || start.toMillis() < from || start.toMillis() >= to) continue;
        const rule = decideMirror(e, context).rule;
        if (rule) counts.set(rule.id!, (counts.get(rule.id!) ?? 0) + 1);
      }
      return counts;
    };
    for (const [zone, monday] of [
      ["Europe/Berlin", "2026-09-14"],
      ["Pacific/Kiritimati", "2026-09-14"],
      ["America/New_York", "2026-03-02"],
    ] as const) {
      const big = bigWorkspace({ events: 2_000, weekEvents: 300, monday, zone });
      const local = (days: number, hour: number, offset: string) =>
        DateTime.fromISO(monday, { zone }).plus({ days }).set({ hour, minute: 30 }).setZone(offset).toISO()!;
      const odd = [
        // the week's first and last half hours, written with offsets far from the zone
        { start: local(0, 0, "UTC-12") },
        { start: local(6, 23, "UTC+14") },
        { start: local(7, 0, "UTC-12") },
        { start: local(-1, 23, "UTC+14") },
        { start: "2026-09-13T23:30:00-12:00" },
        { start: "20260916T093000Z" },
        { start: "2026-W38-3T10:00" },
        { start: "2026-03-08T02:30" },
        { start: "2026-03-09" },
        { start: "20X6-09-16T10:00:00Z" },
      ].map((fields, i): EventDoc => ({ ...big.events[i]!, id: `odd-${i}`, externalId: `odd-${i}`, ...fields }));
      const w = {
        ...big,
        events: [...big.events, ...odd],
        settings: {
          ...big.settings,
          mirror_rules: [...big.settings!.mirror_rules!, { id: "r-any", code: "any", action: "keep", match: {} }],
        },
      };
      for (const weekOffset of [0, 1, -27]) {
        const frame = modelFrame(w, { weekOffset }, { nowMs: DateTime.fromISO(`${monday}T12:00`, { zone }).toMillis(), systemZone: "UTC" });
        const rows = mirrorRuleGroups(w, frame).flatMap((g) => g.rows);
        const expected = plainCounts(w, frame);
        expect(Object.fromEntries(rows.map((r) => [r.key, r.count])), `${zone} ${weekOffset}`).toEqual(
          Object.fromEntries(rows.map((r) => [r.key, expected.get(r.key) ?? 0])),
        );
        if (weekOffset === 0) expect(rows.reduce((n, r) => n + r.count, 0)).toBeGreaterThan(100);
      }
    }
  });

  it("removes a rule by its id, or the same rule where it has none", () => {
    expect(withoutMirrorRule(rules, { ...rules[1]! }).map((r) => r.id)).toEqual(["r-late", "r-1on1", "r-bolt"]);
    const bare = [{ code: "x" }, { code: "y" }, { code: "x" }];
    expect(withoutMirrorRule(bare, { code: "x" })).toEqual([{ code: "y" }, { code: "x" }]);
  });
});

describe("the profile's zone choices", () => {
  it("labels each zone by its city first, sorts by the label, keeps the current zone and drops unknown names", () => {
    const choices = zoneChoices("UTC", [
      "Europe/London",
      "America/Argentina/Buenos_Aires",
      "Asia/Tokyo",
      "Mars/Olympus",
      "America/New_York",
    ]);
    expect(choices).toEqual([
      { zone: "America/Argentina/Buenos_Aires", label: "Buenos Aires · America/Argentina" },
      { zone: "Europe/London", label: "London · Europe" },
      { zone: "America/New_York", label: "New York · America" },
      { zone: "Asia/Tokyo", label: "Tokyo · Asia" },
      { zone: "UTC", label: "UTC" },
    ]);
    expect(zoneChoices("Asia/Tokyo", ["Asia/Tokyo"])).toHaveLength(1);
  });

  it.each([
    ["an empty name", { name: "  ", zone: "Asia/Tokyo" }, "Type your name first."],
    ["an unknown zone", { name: "Mara", zone: "Mars/Olympus" }, "That time zone is not one Zarn knows."],
  ])("refuses %s", (_what, form, refused) => {
    expect(planProfile({ settings: { profile: { name: "You" } } }, form, "UTC")).toEqual({ refused });
  });

  it("keeps the rest of the stored profile, or starts one", () => {
    const plan = (profile: unknown) =>
      planProfile({ settings: { profile: profile as ProfileSetting } }, { name: " Mara ", zone: "Asia/Tokyo" }, "Europe/Oslo");
    expect(plan({ name: "You", timeZone: "UTC", hubCo: "acme", onboarded: true })).toEqual({
      ops: [{ op: "setSetting", key: "profile", value: { name: "Mara", timeZone: "Asia/Tokyo", hubCo: "acme", onboarded: true } }],
      toast: "Saved. Zarn calls you Mara and shows times in Tokyo time.",
    });
    expect(plan(undefined)).toMatchObject({ ops: [{ value: { name: "Mara", timeZone: "Asia/Tokyo" } }] });
  });
});
