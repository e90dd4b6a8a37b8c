// Every card kind that changes something, filed through the real server and decided by the app's
// own decide_proposal: approval is carried out as exactly its effect, only while what the card
// showed still stands, inside its bounds as they are checked again, and never on text that merely
// looks like the engine's own.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { CARDS } from "../src/cards/index.mjs";
import { mirrorDecisionKey } from "../src/calendar/mirror.mjs";
import { eventDocId } from "../src/calendar/report.mjs";
import { connect, inFile, makeWorkspace, openHost } from "./support/workspace.mjs";
import { fixture } from "./support/fixture.mjs";
import { addCardCalendar } from "./support/meetings.mjs";
import { DAY, at, dayLabel, tomorrow } from "./support/days.mjs";

// Meetings stored under the ids a report gives them, so a report of the same calendar finds them.
const docId = (co, key) => eventDocId(co, "primary", `x-${key}`);
const EV = { a1: docId("acme", "ev-a1"), a2: docId("acme", "ev-a2"), a3: docId("acme", "ev-a3"), g1: docId("globex", "ev-g1") };

function snapshot(extra = {}) {
  const f = addCardCalendar(fixture(), { globexDay: 3, docId });
  f.proposals = extra.proposals ?? [];
  Object.assign(f.settings, extra.settings ?? {});
  return f;
}

// A suite's workspace, its agents and the app's own commands on it.
function suite(hooks, extra) {
  const s = { agents: {} };
  hooks.before(async () => {
    s.ws = await makeWorkspace(snapshot(extra));
    for (const [name, agentId, companyId] of [
      ["chief", "quenby", ""],
      ["plan", "plan", ""],
      ["roadmap", "roadmap", ""],
      ["acme", "cal-acme", "acme"],
      ["globex", "cal-globex", "globex"],
    ]) {
      s.agents[name] = await connect(s.ws.db, { agentId, companyId });
    }
  });
  hooks.after(async () => {
    for (const a of Object.values(s.agents)) await a.close();
    s.ws.cleanup();
  });
  s.app = async (cmd, args) => {
    const host = openHost(s.ws.home);
    const reply = await host.call(cmd, args);
    await host.close();
    assert.equal(reply.ok, true, reply.error);
    return reply;
  };
  s.read = (fn) => inFile(s.ws.db, fn);
  s.card = (id) => s.read((f) => f.docs("proposals").find((p) => p.id === id));
  s.doc = (collection, id) => s.read((f) => f.docs(collection).find((d) => d.id === id));
  return s;
}

const ACTION_FIELDS = ["do", "calendarId", "eventId", "title", "start", "end", "description", "appendToDescription"];
const shown = (a) => Object.fromEntries(ACTION_FIELDS.filter((k) => a[k] !== undefined).map((k) => [k, a[k]]));

describe("every kind that changes something is carried out as its effect says", () => {
  const s = suite({ before, after });
  const dimension = (name) => ({
    name,
    goal: "g",
    milestone: { title: "m" },
    tasks: [{ title: `${name} task`, deliverable: "d", pts: 2 }],
  });
  // kind: [agent, tool, arguments, the effect, and what carrying it out did]
  const KINDS = {
    "focus-block": [
      "chief",
      "create_proposal",
      { text: "Block time?", action: "focus-block", payload: { commitmentId: "cm-a1", start: at(2, "13:00"), end: at(2, "14:00") } },
      [`Adds the focus block “Focus: Send the pricing deck to Ana” to Acme’s calendar, ${dayLabel(2)}, 13:00–14:00 UTC.`],
      {
        calendar: (id) => ({
          do: "create",
          calendarId: "primary",
          title: "Focus: Send the pricing deck to Ana",
          start: at(2, "13:00"),
          end: at(2, "14:00"),
          description: `zdx:focus:${id}`,
        }),
      },
    ],
    "calendar-move": [
      "chief",
      "create_proposal",
      { text: "Move the standup?", action: "calendar-move", payload: { eventId: EV.a3, start: at(2, "11:00"), end: at(2, "11:15") } },
      [`Moves “Acme standup” on Acme’s calendar from ${dayLabel(2)}, 09:00–09:15 UTC to ${dayLabel(2)}, 11:00–11:15 UTC.`],
      { calendar: () => ({ do: "update", calendarId: "primary", eventId: "x-ev-a3", start: at(2, "11:00"), end: at(2, "11:15") }) },
    ],
    "overlap-note": [
      "acme",
      "create_proposal",
      { text: "Tell them?", action: "overlap-note", payload: { eventId: EV.a2, note: "I may be late." } },
      [
        `Adds this line to the description of “Acme pricing workshop” (${dayLabel(1)}, 09:00–10:30 UTC) on Acme’s calendar, which its attendees can read: “I may be late.”`,
      ],
      { calendar: () => ({ do: "update", calendarId: "primary", eventId: "x-ev-a2", appendToDescription: "I may be late." }) },
    ],
    "commitments-change": [
      "chief",
      "propose_commitment_changes",
      { changes: [{ id: "cm-a2", decision: "drop" }] },
      ["“Book the offsite venue”: dismissed."],
      { app: () => s.doc("commitments", "cm-a2").status === "dismissed" },
    ],
    "rules-change": [
      "chief",
      "propose_rules",
      { co: "acme", rules: [{ action: "keep", code: "R1" }], text: "Keep all." },
      (effect) =>
        assert.deepEqual([effect[0], effect.at(-1)], ["Replaces Acme’s keep/skip rules with 1 rule.", "Starts every Calendar agent now."]),
      {
        app: () =>
          s.read(
            (f) =>
              f.setting("mirror_rules").some((r) => r.co === "acme" && r.code === "R1") &&
              f.docs("requests").some((r) => r.service === "Calendar"),
          ),
      },
    ],
    "commitment-cover": [
      "plan",
      "propose_meeting_link",
      { commitmentId: "cm-a1", eventId: EV.a2, reason: "The workshop is the time." },
      [
        `Counts “Acme pricing workshop” (${dayLabel(1)}, 09:00–10:30 UTC) as the time for “Send the pricing deck to Ana”; no focus block is planned for it.`,
      ],
      { app: () => s.doc("commitments", "cm-a1").coveredBy?.eventId === EV.a2 },
    ],
    "roadmap-draft": [
      "roadmap",
      "propose_roadmap",
      { roadmapId: "rm-acme", summary: "s", rationale: [], outcome: "o", dimensions: ["A", "B", "C"].map(dimension) },
      ["Replaces the plan of “Acme launch program” with version 2: 3 dimensions, 3 tasks, 6 points."],
      { app: () => s.doc("roadmaps", "rm-acme").version === 2 },
    ],
    "risks-add": [
      "roadmap",
      "propose_risks",
      { roadmapId: "rm-acme", text: "Two risks.", risks: [{ title: "Vendor slips", source: "s" }] },
      ["Adds 1 risk to “Acme launch program”: “Vendor slips”."],
      { app: () => s.read((f) => f.docs("risks").some((r) => r.title === "Vendor slips")) },
    ],
  };

  test("the walk covers every kind a module says changes something", () => {
    const changing = Object.values(CARDS)
      .filter((m) => m.carriedOutBy !== "nothing")
      .map((m) => m.kind)
      .sort();
    assert.deepEqual(Object.keys(KINDS).sort(), changing);
  });

  test("approved through the app, each is handed out or applied as exactly its effect", async () => {
    const filed = {};
    for (const [kind, [agent, tool, args, effect]] of Object.entries(KINDS)) {
      const answer = await s.agents[agent].call(tool, args);
      assert.equal(answer.error, undefined, `${kind}: ${answer.error}`);
      const id = answer.proposal?.id ?? answer.proposalId;
      const stored = s.card(id);
      assert.equal(stored.action, kind);
      if (typeof effect === "function") effect(stored.effect);
      else assert.deepEqual(stored.effect, effect, kind);
      filed[kind] = id;
      await s.app("decide_proposal", { id, approve: true });
    }
    const got = await s.agents.acme.call("get_calendar_actions");
    const byCard = new Map(
      got.actions.filter((a) => /approved/.test(a.why)).map((a) => [a.description?.replace(/^zdx:focus:/, "") ?? a.eventId, a]),
    );
    for (const [kind, [, , , , carried]] of Object.entries(KINDS)) {
      if (carried.calendar) {
        const expected = carried.calendar(filed[kind]);
        const action = got.actions.find((a) => JSON.stringify(shown(a)) === JSON.stringify(expected));
        assert.ok(action, `${kind} handed out as ${JSON.stringify(expected)}; got ${JSON.stringify([...byCard.values()].map(shown))}`);
      } else assert.equal(carried.app(), true, `${kind} applied`);
    }
    assert.equal(
      got.actions.filter((a) => /approved/.test(a.why)).length,
      Object.values(KINDS).filter((k) => k[4].calendar).length,
      "nothing more",
    );
    assert.deepEqual([got.unusable, got.outOfDate], [[], []]);
  });
});

describe("the engine knows its own blocks by its record, never by a zdx: tag in text", () => {
  const s = suite({ before, after }, { settings: { rules: { writeMode: "auto" } } });
  const acmeNow = (extra = {}) => [
    {
      id: "x-ev-a1",
      calendarId: "primary",
      start: at(0, "10:00"),
      end: at(0, "11:00"),
      title: "Acme board review",
      organizer: true,
      ...extra["x-ev-a1"],
    },
    {
      id: "x-ev-a2",
      calendarId: "primary",
      start: at(1, "09:00"),
      end: at(1, "10:30"),
      title: "Acme pricing workshop",
      ...extra["x-ev-a2"],
    },
  ];
  const globexKey = mirrorDecisionKey("globex", "x-ev-g1");

  test("a note, or an outside invite, holding the engine's tags changes nothing the engine does", async () => {
    // An overlap note holding a focus tag, approved and carried out, lands in the board review's description.
    const note = await s.agents.chief.call("create_proposal", {
      text: "Note?",
      action: "overlap-note",
      payload: { eventId: EV.a1, note: "zdx:focus:pr-x" },
    });
    await s.app("decide_proposal", { id: note.proposal.id, approve: true });
    const first = await s.agents.acme.call("get_calendar_actions");
    const noteAction = first.actions.find((a) => a.appendToDescription === "zdx:focus:pr-x");
    const busy = first.actions.find((a) => a.do === "create" && a.title === "Busy");
    await s.agents.acme.call("complete_calendar_actions", {
      results: [
        { id: noteAction.id, ok: true },
        { id: busy.id, ok: true, eventId: "x-busy-1" },
      ],
    });

    const cases = [
      ["a focus tag the approved note wrote", { "x-ev-a1": { description: "Agenda. zdx:focus:pr-x" } }],
      ["another meeting's copy key in the workshop's description", { "x-ev-a2": { description: `Held by Zarn. zdx:${globexKey}` } }],
      ["an outside invite with a copy key in its title", { "x-ev-a2": { title: `zdx:${globexKey}`, description: `zdx:${globexKey}` } }],
    ];
    for (const [name, extra] of cases) {
      const events = [
        ...acmeNow(extra),
        {
          id: "x-busy-1",
          calendarId: "primary",
          start: at(3, "14:00"),
          end: at(3, "15:00"),
          title: "Busy",
          description: `zdx:${globexKey}`,
        },
      ];
      const report = await s.agents.acme.call("report_calendar_events", { events });
      assert.equal(report.stored, 3, name);
      const kinds = s.read((f) =>
        Object.fromEntries(
          f
            .docs("events")
            .filter((e) => e.co === "acme")
            .map((e) => [e.externalId, [e.kind, e.tag ?? null]]),
        ),
      );
      assert.deepEqual(
        kinds,
        { "x-ev-a1": ["meeting", null], "x-ev-a2": ["meeting", null], "x-busy-1": ["busy", `zdx:${globexKey}`] },
        name,
      );
      const got = await s.agents.acme.call("get_calendar_actions");
      assert.deepEqual(
        got.actions.filter((a) => a.eventId !== undefined && a.eventId !== "x-busy-1").map(shown),
        [],
        `${name}: no meeting of the user's is renamed, moved or removed`,
      );
    }
    // A cleanup removes what the engine wrote, and only that.
    await s.app("set_setting", { key: "calendar_cleanup", value: { on: true, at: "now" } });
    await s.agents.acme.call("get_calendar_actions");
    const removal = s.read((f) => f.docs("proposals").find((p) => p.action === "calendar-plan" && p.payload.cleanup === true));
    assert.deepEqual(
      removal.payload.actions.map((a) => [a.do, a.eventId]),
      [["delete", "x-busy-1"]],
    );
  });

  test("a created block's id that names a meeting already stored is not taken as the engine's", async () => {
    await s.app("set_setting", { key: "calendar_cleanup", value: { on: false } });
    const focus = await s.agents.chief.call("create_proposal", {
      text: "Focus?",
      action: "focus-block",
      payload: { start: at(4, "09:00"), end: at(4, "10:00"), commitmentId: "cm-a1" },
    });
    await s.app("decide_proposal", { id: focus.proposal.id, approve: true });
    const got = await s.agents.acme.call("get_calendar_actions");
    const create = got.actions.find((a) => a.description === `zdx:focus:${focus.proposal.id}`);
    const done = await s.agents.acme.call("complete_calendar_actions", { results: [{ id: create.id, ok: true, eventId: "x-ev-a1" }] });
    assert.deepEqual(done.failed, [create.id]);
    assert.equal(
      s.read((f) => f.docs("events").find((e) => e.externalId === "x-ev-a1").kind),
      "meeting",
    );
  });
});

describe("approval holds for what the card showed, and every bound is checked again at hand-out", () => {
  const stored = (id, action, payload, extra = {}) => ({
    id,
    agentId: "plan",
    agent: "Plan agent",
    co: "acme",
    text: "Do it?",
    action,
    payload,
    status: "approved",
    sort: 1,
    ...extra,
  });
  const effect = ["What it does."];
  const s = suite(
    { before, after },
    {
      proposals: [
        // Filed before these checks: a move that stretches a one-hour meeting over ten days, a focus
        // block on a bare date, and changing cards that carried no effect, with the agent's labels.
        stored("pr-stretch", "calendar-move", { eventId: EV.a1, start: at(0, "10:00"), end: at(10, "10:00") }, { effect }),
        stored("pr-bare", "focus-block", { start: at(1, "00:00").slice(0, 10), end: at(1, "02:00") }, { effect }),
        stored(
          "pr-old-move",
          "calendar-move",
          { eventId: EV.a3, start: at(2, "12:00"), end: at(2, "12:15") },
          { yes: "No, keep it", no: "Yes, move it" },
        ),
        stored("pr-old-focus", "focus-block", { start: at(3, "09:00"), end: at(3, "10:00") }, { yes: "No", no: "Yes" }),
        stored("pr-old-note", "overlap-note", { eventId: EV.a2, note: "Late." }),
      ],
    },
  );

  test("a stored card outside its bounds, or without an effect, is listed as unusable and not written", async () => {
    const got = await s.agents.acme.call("get_calendar_actions");
    assert.deepEqual(
      got.actions.filter((a) => /approved/.test(a.why)),
      [],
    );
    const why = Object.fromEntries(got.unusable.map((u) => [u.id, u.why]));
    const unfiled = "it was filed before cards said what approving them does; ask for it again";
    assert.deepEqual(why, {
      "pr-stretch": "it changes the meeting's length of 60 minutes",
      "pr-bare": "it names a day without a time of day",
      "pr-old-move": unfiled,
      "pr-old-focus": unfiled,
      "pr-old-note": unfiled,
    });
  });

  test("a focus block on a bare date is refused when filed", async () => {
    const answer = await s.agents.chief.call("create_proposal", {
      text: "Focus?",
      action: "focus-block",
      co: "acme",
      payload: { start: at(1, "00:00").slice(0, 10), end: at(1, "02:00") },
    });
    assert.equal(answer.error, "This focus block cannot be filed: it names a day without a time of day.");
  });

  test("a card whose meeting or commitment changed after it was filed is not carried out, and says what changed", async () => {
    const move = await s.agents.chief.call("create_proposal", {
      text: "Move the review?",
      action: "calendar-move",
      payload: { eventId: EV.a1, start: at(0, "16:00"), end: at(0, "17:00") },
    });
    const note = await s.agents.chief.call("create_proposal", {
      text: "Note?",
      action: "overlap-note",
      payload: { eventId: EV.a2, note: "Agenda attached." },
    });
    const focus = await s.agents.chief.call("create_proposal", {
      text: "Focus?",
      action: "focus-block",
      payload: { commitmentId: "cm-a2", start: at(5, "09:00"), end: at(5, "10:00") },
    });
    const commitments = await s.agents.chief.call("propose_commitment_changes", { changes: [{ id: "cm-a1", decision: "done" }] });
    // The organiser lengthens the board review and renames the workshop; the user makes one commitment a follow-up and drops the other.
    await s.agents.acme.call("report_calendar_events", {
      events: [
        { id: "x-ev-a1", calendarId: "primary", start: at(0, "10:00"), end: at(0, "11:30"), title: "Acme board review" },
        { id: "x-ev-a2", calendarId: "primary", start: at(1, "09:00"), end: at(1, "10:30"), title: "Acme pricing review" },
        { id: "x-ev-a3", calendarId: "primary", start: at(2, "09:00"), end: at(2, "09:15"), title: "Acme standup" },
      ],
    });
    await s.app("patch_doc", { collection: "commitments", id: "cm-a1", patch: { status: "waiting", kind: "Follow-up", owner: "Ana" } });
    await s.app("patch_doc", { collection: "commitments", id: "cm-a2", patch: { status: "dismissed" } });
    for (const id of [move.proposal.id, note.proposal.id, focus.proposal.id, commitments.proposal.id])
      await s.app("decide_proposal", { id, approve: true });

    const got = await s.agents.acme.call("get_calendar_actions");
    assert.deepEqual(
      got.actions.filter((a) => /approved/.test(a.why)),
      [],
      "nothing the user approved on what no longer stands",
    );
    const cases = [
      [move.proposal.id, [`“Acme board review” now runs ${dayLabel(0)}, 10:00–11:30 UTC, not ${dayLabel(0)}, 10:00–11:00 UTC.`]],
      [note.proposal.id, ["The meeting “Acme pricing workshop” is now called “Acme pricing review”."]],
      [focus.proposal.id, ["Since the card was filed, “Book the offsite venue” was changed: dismissed."]],
      [commitments.proposal.id, ["“Send the pricing deck to Ana” changed after the card was filed."]],
    ];
    const outOfDate = Object.fromEntries(got.outOfDate.map((o) => [o.id, o.changed]));
    for (const [id, changed] of cases) {
      const card = s.card(id);
      assert.deepEqual([card.status, card.changed], ["outdated", changed], card.action);
      if (card.action !== "commitments-change") assert.deepEqual(outOfDate[id], changed);
    }
    // The follow-up the user made stays one.
    const cm = s.doc("commitments", "cm-a1");
    assert.deepEqual([cm.status, cm.kind, cm.owner], ["waiting", "Follow-up", "Ana"]);
    // Dismissed in the queue, an outdated card is skipped and never handed out again.
    await s.app("decide_proposal", { id: move.proposal.id, approve: false });
    assert.equal(s.card(move.proposal.id).status, "skipped");
    assert.deepEqual((await s.agents.acme.call("get_calendar_actions")).outOfDate, []);
  });
});

describe("effect times name their zone", () => {
  const s = suite({ before, after }, { settings: { profile: { name: "Sam", timeZone: "Europe/Berlin", hubCo: "home", onboarded: true } } });

  test("across a change of clock each end names its offset, and every span its zone", async () => {
    await s.app("put_doc", {
      collection: "events",
      doc: {
        id: "ev-dst",
        co: "acme",
        title: "Night shift",
        start: "2026-10-25T02:30:00+02:00",
        end: "2026-10-25T02:30:00+01:00",
        kind: "meeting",
        externalId: "x-dst",
        calendarId: "primary",
        sort: 9,
      },
    });
    const answer = await s.agents.chief.call("create_proposal", {
      text: "Move it?",
      action: "calendar-move",
      payload: { eventId: "ev-dst", start: at(1, "09:00"), end: at(1, "10:00") },
    });
    assert.equal(answer.error, undefined, answer.error);
    assert.match(
      s.card(answer.proposal.id).effect[0],
      /^Moves “Night shift” on Acme’s calendar from Sun 25 Oct, 02:30 \(\+02:00\)–02:30 \(\+01:00\) Europe\/Berlin to \w{3} \d+ \w{3}, \d\d:\d\d–\d\d:\d\d Europe\/Berlin\.$/,
    );
  });
});
