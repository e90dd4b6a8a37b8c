// The planning engine as tables over plain records: which copies each calendar needs, and what
// the check hands out or files.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { mirrorDecisionKey } from "../src/calendar/mirror.mjs";
import { planCalendar } from "../src/calendar/plan.mjs";
import { compareWatch } from "../src/calendar/watch.mjs";
import { calendarWork } from "../src/calendar/work.mjs";
import { calendarFrame } from "../src/calendar/workspace.mjs";

const NOW = Date.parse("2026-12-15T08:00:00Z");
const FROM = Date.parse("2026-12-15T00:00:00Z");
const TO = Date.parse("2026-12-29T00:00:00Z");

const meeting = (id, co, externalId, start, end, extra = {}) => ({
  id,
  co,
  externalId,
  calendarId: `${co}-primary`,
  calendarName: "Work",
  title: `${co} ${id}`,
  start,
  end,
  kind: "meeting",
  response: "accepted",
  ...extra,
});
const copy = (id, target, of, start, end, extra = {}) => ({
  id,
  co: target,
  externalId: `copy-${id}`,
  calendarId: `${target}-primary`,
  title: "Busy",
  start,
  end,
  kind: "busy",
  tag: `zdx:${mirrorDecisionKey(of.co, of.externalId)}`,
  copyOf: of.id,
  ...extra,
});

const A1 = meeting("a1", "acme", "x1", "2026-12-15T10:00:00Z", "2026-12-15T11:00:00Z");
const A2 = meeting("a2", "acme", "x2", "2026-12-16T12:00:00Z", "2026-12-16T13:00:00Z", { title: "Team lunch" });
const A_PAST = meeting("a0", "acme", "x0", "2026-12-15T06:00:00Z", "2026-12-15T07:00:00Z");
const A_DECLINED = meeting("a3", "acme", "x3", "2026-12-16T09:00:00Z", "2026-12-16T10:00:00Z", { response: "declined" });
const A_ALLDAY = meeting("a4", "acme", "x4", "2026-12-17", "2026-12-18", { allDay: true });
const A_BUSY = meeting("a5", "acme", "x5", "2026-12-17T09:00:00Z", "2026-12-17T10:00:00Z", { title: "Busy – hold" });
const A_LATER = meeting("a6", "acme", "x6", "2027-01-10T09:00:00Z", "2027-01-10T10:00:00Z");
const H1 = meeting("h1", "home", "z1", "2026-12-15T17:00:00Z", "2026-12-15T18:00:00Z");
const G1 = meeting("g1", "globex", "y1", "2026-12-15T14:00:00Z", "2026-12-15T15:00:00Z", {
  title: "Globex merger",
  calendarId: "globex-side",
});

const BASE_EVENTS = [A1, A2, A_PAST, A_DECLINED, A_ALLDAY, A_BUSY, A_LATER, H1, G1];
const sources = (extra = {}) => [
  { id: "src-a", co: "acme", cals: [{ id: "acme-primary", n: "Work", on: true, primary: true }] },
  {
    id: "src-g",
    co: "globex",
    cals: [
      { id: "globex-side", n: "Side", on: true },
      { id: "globex-primary", n: "Work", on: false, primary: true },
    ],
    ...extra.globex,
  },
  { id: "src-h", co: "home", cals: [{ id: "home-primary", n: "Home", on: true, primary: true }] },
];
const frame = (settings = {}) =>
  calendarFrame({ profile: { timeZone: "UTC", hubCo: "home" }, rules: { writeMode: "review" }, ...settings });

function plan({ target = "globex", events = BASE_EVENTS, settings, src = sources() } = {}) {
  return planCalendar({ target, events, sources: src, frame: frame(settings), now: NOW, from: FROM, to: TO });
}
const brief = (actions) => actions.map((a) => `${a.do} ${a.title ?? ""} ${a.start ?? a.eventId}`.replace(/\s+/g, " ").trim());

describe("the plan for one calendar", () => {
  const cases = [
    {
      name: "a company calendar gets Busy blocks for other companies' coming kept meetings only, on its primary calendar",
      input: {},
      actions: ["create Busy 2026-12-15T10:00:00Z"],
    },
    {
      name: "the hub's own meetings block the others only with shareHub",
      input: { settings: { rules: { shareHub: true } } },
      actions: ["create Busy 2026-12-15T10:00:00Z", "create Busy 2026-12-15T17:00:00Z"],
    },
    {
      name: "the hub gets full copies with titles, of every company",
      input: { target: "home" },
      actions: ["create acme a1 2026-12-15T10:00:00Z", "create Globex merger 2026-12-15T14:00:00Z"],
    },
    {
      name: "nothing is planned from a calendar switched off for reading, and its copies are taken back",
      input: {
        target: "home",
        events: [
          ...BASE_EVENTS.filter((e) => e !== G1),
          { ...G1, calendarId: "globex-primary" },
          copy("c1", "home", G1, "2026-12-15T14:00:00Z", "2026-12-15T15:00:00Z", {
            kind: "hub",
            calendarId: "home-primary",
            title: "Globex merger",
          }),
        ],
      },
      actions: ["delete copy-c1", "create acme a1 2026-12-15T10:00:00Z"],
    },
    {
      name: "the decision of another company's meeting under the same key is not this one's",
      input: {
        target: "home",
        settings: {
          mirror_decisions: { [mirrorDecisionKey("globex", "y1")]: "skip" },
          mirror_decision_events: { [mirrorDecisionKey("globex", "y1")]: "acme|coffee" },
        },
      },
      actions: ["create acme a1 2026-12-15T10:00:00Z", "create Globex merger 2026-12-15T14:00:00Z"],
    },
    { name: "no hub copies when they are switched off", input: { target: "home", settings: { rules: { hubCopies: false } } }, actions: [] },
    { name: "no Busy blocks when they are switched off", input: { settings: { rules: { busyBlocks: false } } }, actions: [] },
    {
      name: "no Busy blocks for a company whose source turned them off",
      input: { src: sources({ globex: { busyBlocks: false } }) },
      actions: [],
    },
    {
      name: "a stored skip answer keeps a meeting off, a keep answer brings back a skip word's meeting",
      input: { settings: { mirror_decisions: { [mirrorDecisionKey("acme", "x1")]: "skip", [mirrorDecisionKey("acme", "x2")]: "keep" } } },
      actions: ["create Busy 2026-12-16T12:00:00Z"],
    },
    {
      name: "a copy in place is left alone; a moved meeting moves its copy; a duplicate goes",
      input: {
        events: [
          ...BASE_EVENTS,
          copy("c1", "globex", A1, "2026-12-15T10:00:00Z", "2026-12-15T11:00:00Z"),
          copy("c2", "globex", A1, "2026-12-15T10:00:00Z", "2026-12-15T11:00:00Z"),
          copy("c3", "globex", H1, "2026-12-15T16:00:00Z", "2026-12-15T17:00:00Z"),
        ],
        settings: { rules: { shareHub: true } },
      },
      actions: ["delete copy-c2", "update Busy 2026-12-15T17:00:00Z"],
    },
    {
      name: "copies the rules no longer want, or whose meeting is gone, are taken back; a copy of unknown origin stays",
      input: {
        events: [
          ...BASE_EVENTS.filter((e) => e !== A1),
          copy("c1", "globex", A1, "2026-12-15T10:00:00Z", "2026-12-15T11:00:00Z"),
          copy("c2", "globex", A2, "2026-12-16T12:00:00Z", "2026-12-16T13:00:00Z"),
          copy("c3", "globex", { co: "acme", externalId: "nobody" }, "2026-12-16T15:00:00Z", "2026-12-16T16:00:00Z", { copyOf: undefined }),
        ],
      },
      actions: ["delete copy-c1", "delete copy-c2"],
    },
    {
      name: "a past copy is not touched",
      input: { events: [...BASE_EVENTS, copy("c0", "globex", A2, "2026-12-15T05:00:00Z", "2026-12-15T06:00:00Z")] },
      actions: ["create Busy 2026-12-15T10:00:00Z"],
    },
    {
      name: "cleanup takes back every copy and focus block still ahead and writes nothing new",
      input: {
        events: [
          ...BASE_EVENTS,
          copy("c1", "globex", A1, "2026-12-15T10:00:00Z", "2026-12-15T11:00:00Z"),
          {
            id: "f1",
            co: "globex",
            externalId: "focus-1",
            calendarId: "globex-primary",
            title: "Focus",
            start: "2026-12-16T09:00:00Z",
            end: "2026-12-16T10:00:00Z",
            kind: "focus",
            tag: "zdx:focus:pr-1",
          },
        ],
        settings: { calendar_cleanup: { on: true } },
      },
      actions: ["delete copy-c1", "delete focus-1"],
    },
  ];
  for (const c of cases) {
    test(c.name, () => assert.deepEqual(brief(plan(c.input).actions), c.actions));
  }

  test("copies carry the tag with the decision key and nothing of the other company", () => {
    const [a] = plan().actions;
    assert.equal(a.calendarId, "globex-primary");
    assert.equal(a.tag, `zdx:${mirrorDecisionKey("acme", "x1")}`);
    assert.equal(a.title, "Busy");
    assert.doesNotMatch(JSON.stringify({ title: a.title, why: a.why, tag: a.tag }), /acme|a1/i);
  });

  test("action ids are stable between checks and change with the times", () => {
    assert.equal(plan().actions[0].id, plan().actions[0].id);
    const moved = { ...A1, start: "2026-12-15T10:30:00Z" };
    assert.notEqual(plan({ events: [moved] }).actions[0].id, plan().actions[0].id);
  });

  test("a company without listed calendars counts the copies it cannot write", () => {
    const src = sources().map((s) => (s.co === "globex" ? { ...s, cals: [] } : s));
    const out = plan({ src });
    assert.deepEqual(out.actions, []);
    assert.equal(out.unwritable, 1);
  });

  test("an ask rule asks about the company's own coming meetings only", () => {
    const settings = { mirror_rules: [{ id: "r1", code: "R1", action: "ask", priority: 1, match: {} }] };
    assert.deepEqual(
      plan({ target: "acme", settings }).asks.map((a) => a.event.id),
      ["a1", "a2"],
    );
    assert.deepEqual(
      plan({ target: "globex", settings }).asks.map((a) => a.event.id),
      ["g1"],
    );
  });
});

describe("what a check hands out and files", () => {
  const work = (over = {}) =>
    calendarWork({
      target: "globex",
      events: BASE_EVENTS,
      sources: sources(),
      proposals: [],
      commitments: [],
      frame: frame(over.settings),
      now: NOW,
      from: FROM,
      to: TO,
      failed: new Set(),
      ...over,
    });

  test("without review every change is handed out; with review they wait for a plan card", () => {
    const auto = work({ settings: { rules: { writeMode: "auto" } } });
    assert.equal(auto.mode, "auto");
    assert.equal(auto.ready.length, 1);
    assert.equal(auto.pending.length, 0);
    const review = work();
    assert.deepEqual([review.mode, review.ready.length, review.pending.length, review.cleanup], ["review", 0, 1, false]);
    assert.equal(work({ settings: { calendar_cleanup: { on: true } } }).cleanup, true);
  });

  test("an approved plan card releases its changes, a skipped one stops proposing them, a carried-out one is done", () => {
    const id = work().pending[0].id;
    const card = (status, ids) => ({
      id: `pr-${status}`,
      co: "globex",
      action: "calendar-plan",
      status,
      payload: { actions: ids.map((i) => ({ id: i })) },
    });
    const approved = work({ proposals: [card("approved", [id])] });
    assert.deepEqual(
      approved.ready.map((a) => a.id),
      [id],
    );
    assert.deepEqual(approved.doneCards, []);
    const skipped = work({ proposals: [card("skipped", [id])] });
    assert.deepEqual([skipped.ready.length, skipped.pending.length], [0, 0]);
    assert.deepEqual(work({ proposals: [card("approved", ["ca-gone"])] }).doneCards, ["pr-approved"]);
    const open = work({ proposals: [card("open", []), { ...card("open", []), id: "pr-second" }] });
    assert.equal(open.openCard.id, "pr-open");
    assert.deepEqual(open.staleCards, ["pr-second"]);
  });

  test("cards of other kinds are never carried out, whatever their payload names", () => {
    const cards = [
      { id: "pr-c", co: "globex", agentId: "commit", action: "review", status: "open", payload: { commitmentId: "cm-1" } },
      { id: "pr-d", co: "globex", agentId: "commit", action: "review", status: "approved", payload: { commitmentId: "cm-1" } },
      {
        id: "pr-b",
        co: "globex",
        agentId: "plan",
        action: "review",
        status: "approved",
        payload: { start: "2026-12-17T09:00:00Z", end: "2026-12-17T10:00:00Z", title: "Deep work" },
      },
      {
        id: "pr-e",
        co: "globex",
        agentId: "notes",
        action: "review",
        status: "approved",
        payload: { eventId: "g1", start: "2026-12-15T03:00:00Z", end: "2026-12-15T04:00:00Z" },
      },
      {
        id: "pr-p",
        co: "globex",
        agentId: "quenby",
        action: "calendar-plan",
        status: "approved",
        payload: { eventId: "g1", note: "Running late." },
      },
    ];
    const out = work({ proposals: cards });
    assert.deepEqual([out.openCard, out.staleCards, out.doneCards, out.unusable], [null, [], [], []]);
    assert.deepEqual(
      out.ready.filter((a) => a.proposalId),
      [],
    );
  });

  test("a failed action is not handed out again in the same run", () => {
    const auto = { settings: { rules: { writeMode: "auto" } } };
    const id = work(auto).ready[0].id;
    assert.deepEqual(work({ ...auto, failed: new Set([id]) }).ready, []);
  });

  test("approved focus blocks, moves and notes become one action each, done once carried out", () => {
    const cm = { id: "cm-1", co: "globex", text: "Write the memo" };
    const proposals = [
      {
        id: "pr-f",
        co: "globex",
        effect: ["What it does."],
        action: "focus-block",
        status: "approved",
        payload: { start: "2026-12-16T09:00:00Z", end: "2026-12-16T10:00:00Z", commitmentId: "cm-1" },
      },
      {
        id: "pr-m",
        co: "globex",
        effect: ["What it does."],
        action: "calendar-move",
        status: "approved",
        payload: { eventId: "g1", start: "2026-12-15T15:00:00Z", end: "2026-12-15T16:00:00Z" },
      },
      {
        id: "pr-n",
        co: "globex",
        effect: ["What it does."],
        action: "overlap-note",
        status: "approved",
        payload: { eventId: "g1", note: "May join 10 minutes late." },
      },
      {
        id: "pr-x",
        co: "globex",
        action: "calendar-move",
        status: "approved",
        payload: { eventId: "a1", start: "2026-12-15T15:00:00Z", end: "2026-12-15T16:00:00Z" },
      },
      {
        id: "pr-o",
        co: "acme",
        action: "focus-block",
        status: "approved",
        payload: { start: "2026-12-16T09:00:00Z", end: "2026-12-16T10:00:00Z" },
      },
      {
        id: "pr-w",
        co: "globex",
        action: "focus-block",
        status: "open",
        payload: { start: "2026-12-16T09:00:00Z", end: "2026-12-16T10:00:00Z" },
      },
      // Filed before cards had bounds: a block of seventy years, one of a whole day, a move far ahead.
      {
        id: "pr-long",
        co: "globex",
        action: "focus-block",
        status: "approved",
        payload: { start: "2026-12-16T06:00:00Z", end: "2096-12-16T23:59:00Z" },
      },
      {
        id: "pr-day",
        co: "globex",
        action: "focus-block",
        status: "approved",
        payload: { start: "2026-12-16T06:00:00Z", end: "2026-12-16T23:59:00Z" },
      },
      {
        id: "pr-far",
        co: "globex",
        action: "calendar-move",
        status: "approved",
        payload: { eventId: "g1", start: "2027-03-01T15:00:00Z", end: "2027-03-01T16:00:00Z" },
      },
    ];
    const out = work({ proposals, commitments: [cm] });
    const byCard = Object.fromEntries(out.ready.filter((a) => a.proposalId).map((a) => [a.proposalId, a]));
    assert.deepEqual(Object.keys(byCard).sort(), ["pr-f", "pr-m", "pr-n"]);
    assert.deepEqual(
      [byCard["pr-f"].do, byCard["pr-f"].title, byCard["pr-f"].tag, byCard["pr-f"].calendarId],
      ["create", "Focus: Write the memo", "zdx:focus:pr-f", "globex-primary"],
    );
    assert.deepEqual([byCard["pr-m"].do, byCard["pr-m"].eventId, byCard["pr-m"].start], ["update", "y1", "2026-12-15T15:00:00Z"]);
    assert.equal(byCard["pr-n"].note, "May join 10 minutes late.");
    assert.deepEqual(
      out.unusable.map((u) => [u.id, u.why]),
      [
        ["pr-x", "the meeting it moves is not on this calendar"],
        ["pr-long", "it lies outside the 14 days from today on, the days the calendars are read"],
        ["pr-day", "it lasts longer than 4 hours"],
        ["pr-far", "it lies outside the 14 days from today on, the days the calendars are read"],
      ],
    );

    const written = {
      id: "f1",
      co: "globex",
      externalId: "f-1",
      calendarId: "globex-primary",
      start: "2026-12-16T09:00:00Z",
      end: "2026-12-16T10:00:00Z",
      kind: "focus",
      tag: "zdx:focus:pr-f",
    };
    const movedG1 = { ...G1, start: "2026-12-15T15:00:00Z", end: "2026-12-15T16:00:00Z" };
    const after = work({ proposals: proposals.slice(0, 2), events: [...BASE_EVENTS.filter((e) => e !== G1), movedG1, written] });
    assert.deepEqual(after.doneCards.sort(), ["pr-f", "pr-m"]);
  });

  test("a meeting already asked about is not asked again", () => {
    const settings = { mirror_rules: [{ id: "r1", code: "R1", action: "ask", priority: 1, match: {} }] };
    const key = mirrorDecisionKey("globex", "y1");
    assert.equal(work({ settings }).asks.length, 1);
    assert.equal(work({ settings, proposals: [{ id: "pr-a", action: "mirror-ask", payload: { decisionKey: key } }] }).asks.length, 0);
  });
});

describe("the calendar watch", () => {
  const stored = [
    { externalId: "e1", start: "2026-12-15T10:00:00Z", end: "2026-12-15T11:00:00Z" },
    { externalId: "e2", start: "2026-12-15T12:00:00Z", end: "2026-12-15T13:00:00Z" },
    { externalId: "e9", start: "2026-12-20T12:00:00Z", end: "2026-12-20T13:00:00Z" },
  ];
  const to = NOW + 2 * 86_400_000;
  const seen = (...list) => compareWatch({ stored, seen: list, zone: "UTC", from: NOW, to });
  const cases = [
    [
      "nothing moved",
      [
        { id: "e1", start: "2026-12-15T10:00:00+00:00", end: "2026-12-15T11:00:00Z" },
        { id: "e2", start: "2026-12-15T12:00:00Z", end: "2026-12-15T13:00:00Z" },
      ],
      { added: 0, moved: 0, removed: 0 },
    ],
    [
      "one moved, one gone, one new",
      [
        { id: "e1", start: "2026-12-15T10:30:00Z", end: "2026-12-15T11:00:00Z" },
        { id: "e3", start: "2026-12-16T10:00:00Z", end: "2026-12-16T11:00:00Z" },
      ],
      { added: 1, moved: 1, removed: 1 },
    ],
    [
      "a cancellation counts; a new cancelled event does not",
      [
        { id: "e1", start: "2026-12-15T10:00:00Z", end: "2026-12-15T11:00:00Z", status: "cancelled" },
        { id: "e2", start: "2026-12-15T12:00:00Z", end: "2026-12-15T13:00:00Z" },
        { id: "e4", start: "2026-12-16T10:00:00Z", end: "2026-12-16T11:00:00Z", status: "cancelled" },
      ],
      { added: 0, moved: 1, removed: 0 },
    ],
  ];
  for (const [name, list, expected] of cases) {
    test(name, () => {
      const out = seen(...list);
      assert.deepEqual({ added: out.added.length, moved: out.moved.length, removed: out.removed.length }, expected);
      assert.equal(out.changed, expected.added + expected.moved + expected.removed > 0);
    });
  }
});

describe("moves for overlaps", () => {
  const G2 = meeting("g2", "globex", "y2", "2026-12-15T10:30:00Z", "2026-12-15T11:00:00Z", {
    organizer: true,
    title: "Globex 1:1",
    calendarId: "globex-side",
  });
  const moves = (events, proposals = []) =>
    calendarWork({
      target: "globex",
      events,
      sources: sources(),
      proposals,
      commitments: [],
      frame: frame(),
      now: NOW,
      from: FROM,
      to: TO,
      failed: new Set(),
    }).moves;
  const brief = (list) => list.map((m) => [m.event.id, m.partner.id, new Date(m.start).toISOString(), new Date(m.end).toISOString()]);

  test("a meeting the user organises that overlaps another company's kept meeting gets the nearest free slot", () => {
    assert.deepEqual(brief(moves([...BASE_EVENTS, G2])), [["g2", "a1", "2026-12-15T11:00:00.000Z", "2026-12-15T11:30:00.000Z"]]);
  });

  const cases = [
    ["not when someone else organises it", [...BASE_EVENTS, { ...G2, organizer: false }], []],
    [
      "not when it was offered before, whatever the answer",
      [...BASE_EVENTS, G2],
      [{ id: "pr-m", action: "calendar-move", status: "skipped", payload: { eventId: "g2" } }],
    ],
    ["not against a meeting the rules skip", [...BASE_EVENTS, { ...G2, start: "2026-12-16T12:00:00Z", end: "2026-12-16T12:30:00Z" }], []],
    [
      "not when the working day has no free slot of its length",
      [...BASE_EVENTS, { ...G2, start: "2026-12-15T10:00:00Z", end: "2026-12-15T18:00:00Z" }],
      [],
    ],
  ];
  for (const [name, events, proposals] of cases) test(name, () => assert.deepEqual(moves(events, proposals ?? []), []));
});
