import { DateTime } from "luxon";
import { describe, expect, it } from "vitest";
import { sampleClock, sampleWorkspace, shiftSampleDate } from "../../src/bridge/sample-workspace";
import { COLLECTIONS } from "../../src/model/core/collections";
import { defaultRules } from "../../src/model/core/defaults";
import { mirrorDecisionKey } from "../../src/model/calendar/mirror-key";

const ZONES = ["UTC", "Pacific/Kiritimati", "America/Los_Angeles", "Europe/Berlin"];
// Monday 2027-03-01 to Sunday 2027-03-07, at a late hour that crosses the date line in some zones.
const DAYS = Array.from({ length: 7 }, (_, i) => `2027-03-0${i + 1}T23:30:00`);

const cases = ZONES.flatMap((zone) => DAYS.map((local) => [zone, local] as const));

describe("sampleWorkspace lands in the current week", () => {
  it.each(cases)("%s at %s", (zone, local) => {
    const now = DateTime.fromISO(local, { zone });
    const ws = sampleWorkspace(now);
    const monday = now.startOf("week");
    const friday = monday.plus({ days: 4 });
    const saturday = monday.plus({ days: 5 });

    // "Sep 18", the sample Friday, becomes this week's Friday
    const forecast = ws.commitments?.find((c) => c.id === "cm-forecast");
    expect(forecast?.dueDate).toBe(friday.toISODate());
    expect(forecast?.due).toBe(friday.toFormat("LLL d", { locale: "en-US" }));

    expect(ws.events).toHaveLength(26);
    for (const event of ws.events ?? []) {
      const start = DateTime.fromISO(event.start!, { zone });
      const end = DateTime.fromISO(event.end!, { zone });
      expect(start.isValid && end.isValid).toBe(true);
      expect(start >= monday && end <= saturday, `${event.id} ${event.start}`).toBe(true);
      expect(start.weekday).toBeLessThanOrEqual(5);
      expect(end > start).toBe(true);
    }
    expect(ws.settings?.profile?.timeZone).toBe(zone);
  });

  it("keeps wall-clock times in a week that follows a DST change", () => {
    // Europe/Berlin leaves summer time on 2026-10-25; the sample week is in summer time.
    const now = DateTime.fromISO("2026-10-28T12:00:00", { zone: "Europe/Berlin" });
    const ws = sampleWorkspace(now);
    const standup = ws.events?.find((e) => e.id === "ev-tv-standup-mon");
    expect(standup?.start).toBe("2026-10-26T09:00:00+01:00");
    expect(ws.commitments?.find((c) => c.id === "cm-forecast")?.dueDate).toBe("2026-10-30");
  });

  it("takes the system zone when now carries none", () => {
    const ms = Date.UTC(2027, 2, 3, 12);
    const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
    expect(sampleWorkspace(ms)).toEqual(sampleWorkspace(DateTime.fromMillis(ms, { zone })));
  });

  it("is the same for the same moment", () => {
    const now = DateTime.fromISO("2027-03-03T10:00:00", { zone: "UTC" });
    expect(sampleWorkspace(now)).toEqual(sampleWorkspace(now));
  });
});

describe("sample dates", () => {
  const clock = sampleClock(DateTime.fromISO("2026-09-23T10:00:00", { zone: "UTC" }));
  it.each([
    ["Sep 17", { label: "Sep 24", iso: "2026-09-24" }],
    ["Sep 30", { label: "Oct 7", iso: "2026-10-07" }],
    ["not dated", { label: "not dated", iso: null }],
    [undefined, { label: null, iso: null }],
  ])("%s", (text, expected) => {
    expect(clock.shift).toBe(7);
    expect(shiftSampleDate(text, clock)).toEqual(expected);
  });
});

describe("sampleWorkspace contents", () => {
  const now = DateTime.fromISO("2027-03-03T10:00:00", { zone: "Pacific/Kiritimati" });
  const ws = sampleWorkspace(now);

  it("has the collections and counts of the preview", () => {
    const counts = Object.fromEntries(COLLECTIONS.map((name) => [name, ws[name]?.length]));
    expect(counts).toMatchObject({
      companies: 4,
      events: 26,
      commitments: 9,
      proposals: 3,
      messages: 3,
      agents: 10,
      ai_accounts: 5,
      sources: 5,
      projects: 8,
      roadmaps: 3,
      program_docs: 1,
      people: 4,
      risks: 1,
      program_updates: 2,
      publications: 2,
      attention: 0,
      runs: 0,
    });
    expect(ws.notes?.length).toBe(7);
    expect(ws.playbooks?.map((p) => p.id)).toEqual(["ev-tv-arch", "ev-du-kickoff"]);
  });

  it("builds the agents from the sample services and accounts", () => {
    const agents = ws.agents ?? [];
    expect(agents.map((a) => a.id)).toEqual([
      "quenby",
      "commit",
      "attention",
      "today",
      "plan",
      "roadmap",
      "cal-tolvane",
      "cal-dunsey",
      "cal-quorrin",
      "custom-k3v9qa",
    ]);
    expect(agents.find((a) => a.id === "quenby")).toMatchObject({ base: "coordinator", baseVersion: 6, accountId: "ai-3f9c21ab" });
    expect(agents.find((a) => a.id === "cal-quorrin")).toMatchObject({ base: "calendar", baseVersion: 4, co: "quorrin" });
    expect(agents.find((a) => a.id === "custom-k3v9qa")).toMatchObject({ base: "blank", baseVersion: 1, accountId: "ai-5b6a0f88" });
    expect(agents[0]?.createdAt).toBe(now.minus({ days: 30 }).toISO({ suppressMilliseconds: true }));
    expect(ws.ai_accounts?.filter((a) => a.provider === "codex").map((a) => a.label)).toEqual(["Codex · Studio"]);
  });

  it("files the calendar agent's proposal under its id with the event's decision key", () => {
    const ask = ws.proposals?.find((p) => p.action === "mirror-ask");
    const event = ws.events?.find((e) => e.id === "ev-tv-arch");
    expect(ask).toMatchObject({ agentId: "cal-tolvane", status: "open" });
    expect(ask?.payload?.decisionKey).toBe(mirrorDecisionKey("tolvane", event!.externalId!));
    expect(ws.proposals?.filter((p) => p.agentId !== undefined)).toHaveLength(1);
    expect(ws.messages?.at(-1)?.from).toBe("quenby");
  });

  it("gives the first program's every third task an owner from its company, in turn", () => {
    const first = ws.roadmaps?.[0];
    const owners = first?.tasks?.map((t) => t.owner);
    expect(owners).toEqual(["pe-sample-0a", null, null, "pe-sample-0b", null, null, "pe-sample-0a", null, null]);
    expect(ws.people?.map((p) => [p.id, p.co, p.capacity])).toEqual([
      ["pe-sample-0a", "tolvane", 10],
      ["pe-sample-0b", "tolvane", 8],
      ["pe-sample-1a", "dunsey", 10],
      ["pe-sample-1b", "dunsey", 8],
    ]);
    expect(ws.risks?.[0]).toMatchObject({ id: "rk-sample", roadmapId: first?.id, owner: "pe-sample-0a", impact: "high" });
  });

  it("starts every program on a Monday", () => {
    for (const r of ws.roadmaps ?? []) expect(DateTime.fromISO(r.start!).weekday).toBe(1);
  });

  it("holds the settings of an onboarded user", () => {
    expect(ws.settings?.rules).toEqual(defaultRules());
    expect(ws.settings?.runner).toEqual({
      lastCheck: "06:00",
      next: "12:00",
      schedule: { "06:00": true, "12:00": true, "18:00": true, "On change": false },
    });
    expect(ws.settings?.profile).toEqual({ name: "Robin", timeZone: "Pacific/Kiritimati", hubCo: null, onboarded: true });
  });

  it("writes notes of numbered sample lines", () => {
    const note = ws.notes?.find((n) => n.id === "prj-tvmig-note0");
    expect(note).toMatchObject({ projectId: "prj-tvmig", lines: 6, analyzed: true, source: "sample" });
    expect(note?.text?.split("\n")).toEqual([
      "Sample line 1",
      "Sample line 2",
      "Sample line 3",
      "Sample line 4",
      "Sample line 5",
      "Sample line 6",
    ]);
    // a note without a readable date is dated today
    expect(ws.notes?.find((n) => n.id === "prj-feadmn-note0")?.date).toBe(now.toISODate());
  });
});
