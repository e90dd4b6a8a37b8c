// What a calendar report may store, through the real server and the app's own decisions: events of
// a calendar switched off, outside the window or under another company's mirror key are left out
// and named, and a calendar keeps a bounded history.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mirrorDecisionKey } from "../src/calendar/mirror.mjs";
import { EVENTS_PER_CALENDAR } from "../src/bounds.mjs";
import { eventDocId } from "../src/calendar/report.mjs";
import { connect, inFile as read, makeWorkspace, openHost } from "./support/workspace.mjs";

const base = Math.ceil(Date.now() / 3_600_000) * 3_600_000;
const at = (hours) => new Date(base + hours * 3_600_000).toISOString().replace(".000Z", "+00:00");

// An external id that gives company `co` the same mirror key as `key`: FNV-1a runs backwards
// from the key over the last code unit, so a two-unit tail is found at once.
function collidingId(co, key) {
  const P = 0x01000193;
  let inv = P;
  for (let i = 0; i < 5; i += 1) inv = Math.imul(inv, 2 - Math.imul(P, inv));
  const want = Math.imul(parseInt(key, 36) >>> 0, inv) >>> 0;
  for (let n = 0; ; n += 1) {
    const prefix = `${co}|forged-${n}-`;
    let h0 = 0x811c9dc5;
    for (let i = 0; i < prefix.length; i += 1) h0 = Math.imul(h0 ^ prefix.charCodeAt(i), P) >>> 0;
    for (let c1 = 0x41; c1 < 0xd800; c1 += 1) {
      const h1 = Math.imul(h0 ^ c1, P) >>> 0;
      const c2 = (h1 ^ want) >>> 0;
      if (c2 >= 0x41 && c2 < 0xd800) {
        const id = `${prefix.slice(co.length + 1)}${String.fromCharCode(c1, c2)}`;
        if (mirrorDecisionKey(co, id) === key) return id;
      }
    }
  }
}

function snapshot() {
  const cal = (co) => ({
    id: `cal-${co}`,
    name: "Calendar agent",
    service: "Calendar",
    co,
    base: "calendar",
    status: "running",
    config: {},
  });
  // A long history of past meetings, up to the bound a calendar keeps.
  const history = Array.from({ length: EVENTS_PER_CALENDAR }, (_, i) => ({
    id: `ev-old-${i}`,
    co: "globex",
    calendarId: "g-work",
    externalId: `old-${i}`,
    title: "Past",
    kind: "meeting",
    start: new Date(Date.UTC(2020, 0, 1, 0, i)).toISOString(),
    end: new Date(Date.UTC(2020, 0, 1, 0, i + 1)).toISOString(),
    sort: i,
  }));
  return {
    companies: [
      { id: "acme", name: "Acme", short: "Acme", sort: 1 },
      { id: "globex", name: "Globex", short: "Globex", sort: 2 },
      { id: "home", name: "Home", short: "Home", sort: 3 },
    ],
    sources: [
      {
        id: "src-acme",
        co: "acme",
        label: "Acme",
        status: "connected",
        cals: [
          { id: "a-work", n: "Work", on: true, primary: true },
          { id: "a-private", n: "Private", on: true },
        ],
        sort: 1,
      },
      {
        id: "src-globex",
        co: "globex",
        label: "Globex",
        status: "connected",
        cals: [{ id: "g-work", n: "Work", on: true, primary: true }],
        sort: 2,
      },
      {
        id: "src-home",
        co: "home",
        label: "Home",
        status: "connected",
        cals: [{ id: "h-main", n: "Home", on: true, primary: true }],
        sort: 3,
      },
    ],
    agents: [cal("acme"), cal("globex"), cal("home")],
    // The engine's own Busy block on the private calendar, as complete_calendar_actions recorded it.
    events: [
      ...history,
      {
        id: eventDocId("acme", "a-private", "p2"),
        co: "acme",
        calendarId: "a-private",
        externalId: "p2",
        title: "Busy",
        kind: "busy",
        tag: "zdx:abc1",
        source: "zarn",
        start: at(6),
        end: at(7),
        sort: 0,
      },
    ],
    settings: {
      profile: { name: "Sam", timeZone: "UTC", hubCo: "home", onboarded: true },
      rules: { writeMode: "auto" },
      mirror_rules: [{ id: "mr-a", co: "acme", code: "A1", action: "ask", priority: 1, match: { title: ["coffee"] } }],
    },
  };
}

describe("what a calendar report stores", () => {
  let ws;
  const agents = {};
  before(async () => {
    ws = await makeWorkspace(snapshot());
    for (const co of ["acme", "globex", "home"]) agents[co] = await connect(ws.db, { agentId: `cal-${co}`, companyId: co });
    agents.chief = await connect(ws.db);
  });
  after(async () => {
    for (const a of Object.values(agents)) await a.close();
    ws.cleanup();
  });

  test("a calendar switched off is not stored and nothing is planned from it; the engine's own blocks there stay", async () => {
    const off = await agents.chief.call("set_calendar_reading", { co: "acme", calendar: "Private", on: false });
    assert.deepEqual(
      off.calendars.map((c) => [c.id, c.on]),
      [
        ["a-work", true],
        ["a-private", false],
      ],
    );
    const report = await agents.acme.call("report_calendar_events", {
      events: [
        { id: "w1", calendarId: "a-work", start: at(2), end: at(3), title: "Acme board review" },
        { id: "p1", calendarId: "a-private", start: at(4), end: at(5), title: "Doctor" },
        { id: "p2", calendarId: "a-private", start: at(6), end: at(7), title: "Busy", description: "zdx:abc1" },
      ],
    });
    assert.equal(report.stored, 2);
    assert.deepEqual(report.notStored, ["1 event of calendars switched off for reading was not stored."]);
    const titles = read(ws.db, (f) =>
      f
        .docs("events")
        .filter((e) => e.co === "acme")
        .map((e) => e.title)
        .sort(),
    );
    assert.deepEqual(titles, ["Acme board review", "Busy"]);
    const hub = await agents.home.call("get_calendar_actions");
    assert.deepEqual(
      hub.actions.map((a) => a.title),
      ["Acme board review"],
    );
    await agents.home.call("complete_calendar_actions", { results: hub.actions.map((a) => ({ id: a.id, ok: true, eventId: "h-board" })) });
  });

  test("events outside the read window are not stored, and a calendar keeps a bounded history", async () => {
    const report = await agents.globex.call("report_calendar_events", {
      events: [
        { id: "in", calendarId: "g-work", start: at(8), end: at(9), title: "Globex standup" },
        { id: "past", calendarId: "g-work", start: "2021-03-01T09:00:00+00:00", end: "2021-03-01T10:00:00+00:00", title: "Then" },
        { id: "far", calendarId: "g-work", start: at(24 * 40), end: at(24 * 40 + 1), title: "Later" },
      ],
    });
    assert.equal(report.stored, 1);
    assert.deepEqual(report.notStored, [
      "2 events outside the window were not stored; report only the window's events.",
      "1 past event went, as a calendar keeps at most 5,000 events.",
    ]);
    const kept = read(ws.db, (f) => f.docs("events").filter((e) => e.co === "globex"));
    assert.equal(kept.length, EVENTS_PER_CALENDAR);
    assert.ok(!kept.some((e) => e.id === "ev-old-0"), "the oldest went");
    assert.ok(kept.some((e) => e.externalId === "in"));
  });

  test("an event under another company's mirror key is refused, and the user's answer stays with its own meeting", async () => {
    await agents.acme.call("report_calendar_events", {
      events: [
        { id: "w1", calendarId: "a-work", start: at(2), end: at(3), title: "Acme board review" },
        { id: "coffee", calendarId: "a-work", start: at(10), end: at(11), title: "Acme coffee sync" },
      ],
    });
    await agents.acme.call("get_calendar_actions");
    const ask = read(ws.db, (f) => f.docs("proposals").find((p) => p.action === "mirror-ask"));
    const key = mirrorDecisionKey("acme", "coffee");
    assert.equal(ask.payload.decisionKey, key);
    // "Leave it", in the app.
    const host = openHost(ws.home);
    assert.equal((await host.call("decide_proposal", { id: ask.id, approve: false })).ok, true);
    await host.close();
    read(ws.db, (f) => {
      assert.equal(f.setting("mirror_decisions")[key], "skip");
      assert.equal(f.setting("mirror_decision_events")[key], "acme|coffee");
    });

    const forged = collidingId("globex", key);
    const merger = { id: forged, calendarId: "g-work", start: at(12), end: at(13), title: "Globex merger" };
    const refused = await agents.globex.call("report_calendar_events", { events: [merger] });
    assert.deepEqual(
      [refused.stored, refused.notStored],
      [0, [`Event 1 (${forged}) was not stored: another company's meeting holds the same mirror key.`]],
    );

    // Once the coffee sync is gone the key is free, but the answer given for it stays its own.
    await agents.acme.call("report_calendar_events", {
      events: [{ id: "w1", calendarId: "a-work", start: at(2), end: at(3), title: "Acme board review" }],
    });
    assert.equal((await agents.globex.call("report_calendar_events", { events: [merger] })).stored, 1);
    const hub = await agents.home.call("get_calendar_actions");
    assert.ok(
      hub.actions.some((a) => a.do === "create" && a.title === "Globex merger"),
      JSON.stringify(hub.actions),
    );
  });

  test("an answer stored before, for no meeting in particular, is given to the meeting holding its key", async () => {
    const board = mirrorDecisionKey("acme", "w1");
    const decisions = read(ws.db, (f) => f.setting("mirror_decisions"));
    const host = openHost(ws.home);
    assert.equal((await host.call("set_setting", { key: "mirror_decisions", value: { ...decisions, [board]: "skip" } })).ok, true);
    await host.close();
    await agents.acme.call("report_calendar_events", {
      events: [{ id: "w1", calendarId: "a-work", start: at(2), end: at(3), title: "Acme board review" }],
    });
    const owners = read(ws.db, (f) => f.setting("mirror_decision_events"));
    assert.deepEqual(owners, { [mirrorDecisionKey("acme", "coffee")]: "acme|coffee", [board]: "acme|w1" });
  });

  test("an answer stored before whose meeting is gone cannot be claimed by a meeting reported under the same key", async () => {
    const gone = mirrorDecisionKey("acme", "gone-1");
    const decisions = read(ws.db, (f) => f.setting("mirror_decisions"));
    const host = openHost(ws.home);
    assert.equal((await host.call("set_setting", { key: "mirror_decisions", value: { ...decisions, [gone]: "skip" } })).ok, true);
    await host.close();
    const forged = collidingId("globex", gone);
    assert.equal(
      (
        await agents.globex.call("report_calendar_events", {
          events: [{ id: forged, calendarId: "g-work", start: at(14), end: at(15), title: "Globex offsite" }],
        })
      ).stored,
      1,
    );
    assert.equal(read(ws.db, (f) => f.setting("mirror_decision_events"))[gone], "|", "settled as no meeting's");
    await agents.globex.call("report_calendar_events", {
      events: [{ id: forged, calendarId: "g-work", start: at(14), end: at(15), title: "Globex offsite" }],
    });
    assert.equal(read(ws.db, (f) => f.setting("mirror_decision_events"))[gone], "|");
    const hub = await agents.home.call("get_calendar_actions");
    assert.ok(
      hub.actions.some((a) => a.do === "create" && a.title === "Globex offsite"),
      "the user's skip was not given to it",
    );
  });
});
