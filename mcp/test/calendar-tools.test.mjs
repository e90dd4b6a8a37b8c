// The calendar tools through a real MCP client against a workspace file written by zarn-headless:
// a check from report to written copies, review cards, the watch, rules and cleanup, scope and
// refused input.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import Database from "better-sqlite3";
import { mirrorDecisionKey } from "../src/calendar/mirror.mjs";
import { connect, headlessBinary, inFile as read, makeWorkspace } from "./support/workspace.mjs";

const DAY = 86_400_000;
// Whole hours from now, so every meeting lies inside the window the tools compute from the clock.
const base = Math.ceil(Date.now() / 3_600_000) * 3_600_000;
const at = (hours) => new Date(base + hours * 3_600_000).toISOString().replace(".000Z", "+00:00");

function snapshot() {
  const cal = (co, extra = {}) => ({
    id: `cal-${co}`,
    name: "Calendar agent",
    service: "Calendar",
    co,
    base: "calendar",
    status: "running",
    config: {},
    ...extra,
  });
  return {
    companies: [
      { id: "acme", name: "Acme, Inc.", short: "Acme", sort: 1 },
      { id: "globex", name: "Globex", short: "Globex", sort: 2 },
      { id: "home", name: "Home", short: "Home", sort: 3 },
    ],
    sources: [
      { id: "src-acme", co: "acme", label: "Acme", status: "pending", cals: [], sort: 1 },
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
    agents: [
      cal("acme"),
      cal("globex"),
      cal("home"),
      { ...cal("acme"), id: "calw-acme", name: "Calendar watch", base: "calwatch" },
      { ...cal(null), id: "cal-hub" },
    ],
    events: [
      {
        id: "ev-old",
        co: "acme",
        calendarId: "a-work",
        externalId: "old",
        title: "Last month",
        start: "2020-01-01T09:00:00+00:00",
        end: "2020-01-01T10:00:00+00:00",
        kind: "meeting",
        sort: 1,
      },
    ],
    settings: {
      profile: { name: "Sam", timeZone: "UTC", hubCo: "home", onboarded: true },
      rules: { writeMode: "auto", skip: ["Lunch"] },
      mirror_rules: [{ id: "mr-g", co: "globex", code: "G1", action: "skip", priority: 1, match: { title: ["standup"] } }],
    },
  };
}

const ACME_EVENTS = [
  {
    id: "x1",
    calendarId: "a-work",
    start: at(2),
    end: at(3),
    title: "Board review",
    status: "confirmed",
    response: "accepted",
    organizer: false,
    people: 6,
    tool: "Meet",
  },
  { id: "x2", calendarId: "a-work", start: at(26), end: at(27), title: "Team lunch", status: "confirmed", response: "accepted" },
  { id: "x3", calendarId: "a-work", start: at(30), end: at(31), title: "Pricing workshop", status: "confirmed", response: "needsAction" },
];

// Runs app commands through zarn-headless on the same data folder.
async function app(home, calls) {
  const child = spawn(headlessBinary(), [], {
    env: { PATH: process.env.PATH, HOME: home, ZDX_HOME: home, TZ: "UTC" },
    stdio: ["pipe", "pipe", "inherit"],
  });
  const replies = [];
  let buffer = "";
  child.stdout.on("data", (chunk) => {
    buffer += chunk;
    const lines = buffer.split("\n");
    buffer = lines.pop();
    for (const line of lines) if (line.trim()) replies.push(JSON.parse(line));
  });
  calls.forEach((c, i) => child.stdin.write(`${JSON.stringify({ id: i + 1, ...c })}\n`));
  child.stdin.end();
  await new Promise((r) => child.on("exit", r));
  const answers = replies.filter((r) => r.id !== undefined);
  assert.equal(answers.length, calls.length);
  for (const r of answers) assert.equal(r.ok, true, JSON.stringify(r));
  return answers;
}

function setSetting(db, key, value) {
  const conn = new Database(db);
  conn
    .prepare("INSERT INTO settings (key, json, updated_at) VALUES (?, ?, ?) ON CONFLICT(key) DO UPDATE SET json = excluded.json")
    .run(key, JSON.stringify(value), new Date().toISOString());
  conn.close();
}

describe("the calendar tools", () => {
  let ws;
  const agents = {};
  before(async () => {
    ws = await makeWorkspace(snapshot());
    for (const [name, agentId, companyId] of [
      ["acme", "cal-acme", "acme"],
      ["globex", "cal-globex", "globex"],
      ["home", "cal-home", "home"],
      ["watch", "calw-acme", "acme"],
      ["chief", "quenby", ""],
    ]) {
      agents[name] = await connect(ws.db, { agentId, companyId });
    }
  });
  after(async () => {
    for (const a of Object.values(agents)) await a.close();
    ws.cleanup();
  });

  test("a report replaces the read window, keeps older events and lists the calendars", async () => {
    const task = await agents.acme.call("get_calendar_task");
    assert.deepEqual([task.company.id, task.listCalendars, task.window.timeZone], ["acme", true, "UTC"]);
    assert.ok(Date.parse(task.window.to) - Date.parse(task.window.from) >= 13 * DAY);

    const stray = { id: "gone", calendarId: "a-work", start: at(5), end: at(6), title: "Cancelled later" };
    const first = await agents.acme.call("report_calendar_events", {
      events: [...ACME_EVENTS, stray],
      calendars: [{ id: "a-work", name: "Work", primary: true }],
    });
    assert.deepEqual([first.stored, first.removed, first.calendars], [4, 0, 1]);
    const second = await agents.acme.call("report_calendar_events", { events: ACME_EVENTS });
    assert.deepEqual([second.stored, second.removed], [3, 1]);

    read(ws.db, (f) => {
      const events = f.docs("events").filter((e) => e.co === "acme");
      assert.deepEqual(events.map((e) => e.externalId).sort(), ["old", "x1", "x2", "x3"]);
      const board = events.find((e) => e.externalId === "x1");
      assert.match(board.id, /^ev-acme-[0-9a-z]+$/);
      assert.deepEqual(
        [board.kind, board.calendarName, board.people, board.tool, board.response, board.start],
        ["meeting", "Work", 6, "Meet", "accepted", at(2)],
      );
      const source = f.docs("sources").find((s) => s.co === "acme");
      assert.deepEqual([source.status, source.cals], ["connected", [{ id: "a-work", n: "Work", on: true, primary: true }]]);
    });
  });

  test("without review a company calendar gets plain Busy blocks, and a written copy is not handed out again", async () => {
    const got = await agents.globex.call("get_calendar_actions");
    assert.equal(got.mode, "auto");
    // The lunch is skipped by its skip word; the other two become Busy blocks.
    assert.deepEqual(
      got.actions.map((a) => [a.do, a.title, a.start, a.calendarId]),
      [
        ["create", "Busy", at(2), "g-work"],
        ["create", "Busy", at(30), "g-work"],
      ],
    );
    for (const a of got.actions) {
      assert.match(a.description, /^zdx:[0-9a-z]+$/);
      assert.equal(a.visibility, "private");
      assert.doesNotMatch(JSON.stringify(a), /acme|board|pricing/i, "nothing of the other company");
    }
    assert.equal(got.actions[0].description, `zdx:${mirrorDecisionKey("acme", "x1")}`);

    const done = await agents.globex.call("complete_calendar_actions", {
      results: [
        { id: got.actions[0].id, ok: true, eventId: "g-new-1" },
        { id: got.actions[1].id, ok: false, error: "quota" },
      ],
    });
    assert.deepEqual([done.recorded, done.failed, done.remaining], [1, [got.actions[1].id], 0]);
    const again = await agents.globex.call("get_calendar_actions");
    assert.deepEqual([again.actions.length, again.failedEarlier], [0, [got.actions[1].id]]);

    read(ws.db, (f) => {
      const block = f.docs("events").find((e) => e.externalId === "g-new-1");
      assert.deepEqual(
        [block.co, block.kind, block.title, block.tag, block.calendarId],
        ["globex", "busy", "Busy", got.actions[0].description, "g-work"],
      );
    });
    // The next report of the calendar brings the block back as it stands, tag and all.
    const report = await agents.globex.call("report_calendar_events", {
      events: [
        {
          id: "g-new-1",
          calendarId: "g-work",
          start: at(2),
          end: at(3),
          title: "Busy",
          description: `Held by Zarn. ${got.actions[0].description}`,
        },
      ],
    });
    assert.equal(report.stored, 1);
    read(ws.db, (f) => {
      const block = f.docs("events").find((e) => e.externalId === "g-new-1");
      assert.deepEqual([block.kind, block.tag, typeof block.copyOf], ["busy", got.actions[0].description, "string"]);
    });
  });

  test("with review the hub's changes wait on one plan card, and are handed out once the user approves", async () => {
    setSetting(ws.db, "rules", { writeMode: "review", skip: ["Lunch"] });
    const first = await agents.home.call("get_calendar_actions");
    assert.deepEqual([first.mode, first.actions.length, first.waitingForApproval], ["review", 0, 2]);
    await agents.home.call("get_calendar_actions");
    const cards = read(ws.db, (f) => f.docs("proposals").filter((p) => p.action === "calendar-plan"));
    assert.equal(cards.length, 1, "one card however often the check runs");
    const [card] = cards;
    assert.deepEqual([card.co, card.status, card.text], ["home", "open", "Write 2 changes on your Home hub calendar: add 2 copies?"]);
    assert.deepEqual(
      card.payload.actions.map((a) => a.title),
      ["Board review", "Pricing workshop"],
    );

    await app(ws.home, [{ cmd: "decide_proposal", args: { id: card.id, approve: true } }]);
    const released = await agents.home.call("get_calendar_actions");
    assert.deepEqual(
      released.actions.map((a) => a.title),
      ["Board review", "Pricing workshop"],
    );
    await agents.home.call("complete_calendar_actions", {
      results: released.actions.map((a, i) => ({ id: a.id, ok: true, eventId: `h-${i}` })),
    });
    read(ws.db, (f) => {
      assert.equal(f.docs("proposals").find((p) => p.id === card.id).status, "done");
      assert.deepEqual(
        f
          .docs("events")
          .filter((e) => e.co === "home")
          .map((e) => [e.kind, e.title]),
        [
          ["hub", "Board review"],
          ["hub", "Pricing workshop"],
        ],
      );
    });
    setSetting(ws.db, "rules", { writeMode: "auto", skip: ["Lunch"] });
  });

  test("an approved focus block is written once, with its commitment's label", async () => {
    const conn = new Database(ws.db);
    const put = conn.prepare("INSERT INTO docs (collection, id, json, sort, updated_at) VALUES (?, ?, ?, 0, ?)");
    put.run("commitments", "cm-1", JSON.stringify({ id: "cm-1", co: "globex", status: "confirmed", text: "Write the memo" }), "now");
    put.run(
      "proposals",
      "pr-focus",
      JSON.stringify({
        id: "pr-focus",
        co: "globex",
        action: "focus-block",
        status: "approved",
        effect: ["Adds the focus block “Focus: Write the memo” to Globex’s calendar."],
        payload: { start: at(50), end: at(51), commitmentId: "cm-1" },
      }),
      "now",
    );
    conn.close();
    const got = await agents.globex.call("get_calendar_actions");
    const focus = got.actions.find((a) => a.description === "zdx:focus:pr-focus");
    assert.deepEqual([focus.do, focus.title, focus.start], ["create", "Focus: Write the memo", at(50)]);
    await agents.globex.call("complete_calendar_actions", { results: [{ id: focus.id, ok: true, eventId: "g-focus" }] });
    assert.equal((await agents.globex.call("get_calendar_actions")).actions.length, 0);
    read(ws.db, (f) => {
      assert.equal(f.docs("proposals").find((p) => p.id === "pr-focus").status, "done");
      assert.match(f.docs("commitments").find((c) => c.id === "cm-1").block, /^\w{3} \d\d:\d\d–\d\d:\d\d$/);
      assert.equal(f.docs("events").find((e) => e.externalId === "g-focus").forId, "cm-1");
    });
  });

  test("a per-company agent cannot read or write another company's calendar", async () => {
    const before = read(ws.db, (f) => f.docs("events").length);
    for (const [tool, args] of [
      ["get_calendar_task", { co: "globex" }],
      ["get_calendar_actions", { co: "globex" }],
      ["report_calendar_events", { co: "globex", events: [] }],
      ["set_calendar_reading", { co: "globex", calendar: "Work", on: false }],
      ["preview_rules", { co: "globex", rules: [] }],
    ]) {
      assert.match((await agents.acme.call(tool, args)).error ?? "", /acme only|Only the chief of staff/, tool);
    }
    assert.equal(
      read(ws.db, (f) => f.docs("events").length),
      before,
    );
  });

  test("bad input gets one sentence and writes nothing", async () => {
    const before = read(ws.db, (f) => JSON.stringify(f.docs("events")));
    const cases = [
      [
        "report_calendar_events",
        { events: [{ ...ACME_EVENTS[0] }, { id: "bad", calendarId: "a-work", start: "soon", end: at(3) }] },
        /events\[1\]\.start must be a time with its offset/,
      ],
      ["report_calendar_events", { events: [{ id: "r", calendarId: "a-work", start: at(4), end: at(3) }] }, /ends before it starts/],
      ["report_calendar_events", { events: [{ id: "d", calendarId: "a-work", start: at(4), end: at(5), allDay: true }] }, /all-day/],
      [
        "report_calendar_events",
        { events: [{ id: "t", calendarId: "a-work", start: at(4), end: at(5), title: "x".repeat(2000) }] },
        /longer than 1000/,
      ],
      ["complete_calendar_actions", { results: [{ id: "ca-nothing", ok: true }] }, /not handed out/],
      ["get_calendar_task", { co: "../x" }, /plain id/],
    ];
    for (const [tool, args, expected] of cases) {
      const answer = await agents.acme.call(tool, args);
      assert.match(answer.error ?? "", expected, tool);
      assert.doesNotMatch(answer.error, /\n/);
    }
    assert.equal(
      read(ws.db, (f) => JSON.stringify(f.docs("events"))),
      before,
    );
    // The hub's Calendar agent works for no single company: it names one.
    const hub = await connect(ws.db, { agentId: "cal-hub" });
    try {
      assert.match((await hub.call("get_calendar_actions")).error, /Name the company/);
    } finally {
      await hub.close();
    }
  });

  test("the watch wakes the full check only when something moved", async () => {
    const watch = await agents.watch.call("get_calendar_watch");
    assert.deepEqual(
      watch.calendars.map((c) => c.id),
      ["a-work"],
    );
    const same = ACME_EVENTS.filter((e) => Date.parse(e.start) < Date.now() + 2 * DAY).map(({ id, start, end }) => ({
      id,
      start,
      end,
      status: "confirmed",
    }));
    const quiet = await agents.watch.call("report_calendar_watch", { events: same });
    assert.deepEqual([quiet.changed, quiet.checkRequested], [false, false]);
    const moved = same.map((e, i) => (i === 0 ? { ...e, start: at(4), end: at(5) } : e));
    const loud = await agents.watch.call("report_calendar_watch", { events: moved });
    assert.deepEqual([loud.changed, loud.moved, loud.checkRequested], [true, 1, true]);
    read(ws.db, (f) => {
      const requests = f.docs("requests").filter((r) => r.agentId === "cal-acme");
      assert.deepEqual(
        requests.map((r) => r.reason),
        ["the calendar watch saw a change"],
      );
    });
  });

  test("rules are previewed over real meetings, then proposed as one card per company", async () => {
    const rules = [
      { code: "R1", action: "skip", priority: 20, match: { title: ["review"] } },
      { code: "R2", action: "keep", priority: 10, match: { title: ["board"] } },
    ];
    const preview = await agents.chief.call("preview_rules", { co: "acme", rules: [rules[0]] });
    assert.deepEqual(
      preview.changes.map((c) => [c.title, c.before, c.after]),
      [["Board review", "kept", "skipped"]],
    );
    assert.match(preview.summary, /^1 of 3 coming meetings change: 1 now skipped\.$/);
    const withException = await agents.chief.call("preview_rules", { co: "acme", rules });
    assert.deepEqual(withException.changes, []);
    assert.deepEqual(
      withException.rules.map((r) => r.decides),
      [0, 1],
    );

    const filed = await agents.chief.call("propose_rules", { co: "acme", rules });
    const again = await agents.chief.call("propose_rules", { co: "acme", rules: [rules[0]] });
    assert.deepEqual([again.proposalId, again.replaced], [filed.proposalId, true]);
    read(ws.db, (f) => {
      const card = f.docs("proposals").find((p) => p.id === filed.proposalId);
      assert.deepEqual([card.action, card.co, card.runService, card.status], ["rules-change", "acme", "Calendar", "open"]);
      assert.deepEqual(
        card.payload.next.map((r) => [r.co, r.code ?? r.id]),
        [["acme", "R1"]],
        "the company's own rules only",
      );
      assert.match(card.payload.next[0].id, /^mr-[0-9a-z]{7}$/);
    });
    assert.match(
      (await agents.chief.call("preview_rules", { co: "acme", rules: [{ action: "skip", match: { after: "9am" } }] })).error,
      /HH:mm/,
    );
    assert.match(
      (await agents.chief.call("preview_rules", { co: "acme", rules: [{ co: "globex", action: "skip" }] })).error,
      /every rule of one call is for acme/,
    );
  });

  test("approving one company's rules card changes that company's rules alone, with unique ids", async () => {
    setSetting(ws.db, "mirror_rules", [
      { id: "mr-g", co: "globex", code: "G1", action: "skip", priority: 1, match: { title: ["standup"] } },
    ]);
    // Acme's card reuses the id of Globex's rule; Globex's own agent files its card too.
    const acmeCard = await agents.chief.call("propose_rules", {
      co: "acme",
      rules: [{ id: "mr-g", code: "A1", action: "skip", match: { title: ["lunch"] } }],
    });
    const globexCard = await agents.globex.call("propose_rules", {
      rules: [{ code: "G2", action: "keep", match: { title: ["standup"] } }],
    });
    read(ws.db, (f) => {
      const card = f.docs("proposals").find((p) => p.id === acmeCard.proposalId);
      assert.deepEqual(
        card.payload.next.map((r) => r.co),
        ["acme"],
      );
      assert.notEqual(card.payload.next[0].id, "mr-g", "another company's rule keeps its id");
    });
    // Setup changes the rules between filing and approval.
    const setupRule = { id: "mr-home", co: "home", code: "H1", action: "keep", priority: 3, match: {} };
    setSetting(ws.db, "mirror_rules", [...read(ws.db, (f) => f.setting("mirror_rules")), setupRule]);
    await app(ws.home, [
      { cmd: "decide_proposal", args: { id: acmeCard.proposalId, approve: true } },
      { cmd: "decide_proposal", args: { id: globexCard.proposalId, approve: true } },
    ]);
    const rules = read(ws.db, (f) => f.setting("mirror_rules"));
    assert.deepEqual(rules.map((r) => [r.co, r.code]).sort(), [
      ["acme", "A1"],
      ["globex", "G2"],
      ["home", "H1"],
    ]);
    assert.equal(new Set(rules.map((r) => r.id)).size, rules.length);
  });

  test("an ask rule files one question; the app stores the answer under the same key and the copy follows", async () => {
    setSetting(ws.db, "mirror_rules", [
      { id: "mr-ask", co: "acme", code: "A1", action: "ask", priority: 0, match: { title: ["workshop"] } },
    ]);
    const asked = await agents.acme.call("get_calendar_actions");
    assert.equal(asked.asked, 1);
    await agents.acme.call("get_calendar_actions");
    const cards = read(ws.db, (f) => f.docs("proposals").filter((p) => p.action === "mirror-ask"));
    assert.equal(cards.length, 1);
    const key = mirrorDecisionKey("acme", "x3");
    assert.equal(cards[0].payload.decisionKey, key);
    assert.match(cards[0].text, /^A1 asks about “Pricing workshop” on \w{3} \d+ \w{3}, \d\d:\d\d\. Copy it to your other calendars\?$/);

    const fresh = await connect(ws.db, { agentId: "cal-globex", companyId: "globex", runId: "run-2" });
    try {
      const waiting = await fresh.call("get_calendar_actions");
      assert.ok(!waiting.actions.some((a) => a.description === `zdx:${key}`), "no copy while the question waits");
      await app(ws.home, [{ cmd: "decide_proposal", args: { id: cards[0].id, approve: true } }]);
      assert.equal(read(ws.db, (f) => f.setting("mirror_decisions"))[key], "keep");
      const kept = await fresh.call("get_calendar_actions");
      assert.deepEqual(
        kept.actions.filter((a) => a.description === `zdx:${key}`).map((a) => [a.do, a.start]),
        [["create", at(30)]],
      );
    } finally {
      await fresh.close();
    }
  });

  test("an overlap the user organises becomes one move card, carried out once approved", async () => {
    setSetting(ws.db, "rules", { writeMode: "auto", skip: ["Lunch"], workStart: "00:00", workEnd: "23:59" });
    const globex = await connect(ws.db, { agentId: "cal-globex", companyId: "globex", runId: "run-3" });
    try {
      const stored = read(ws.db, (f) => f.docs("events").filter((e) => e.co === "globex"));
      const still = stored.map((e) => ({
        id: e.externalId,
        calendarId: e.calendarId,
        start: e.start,
        end: e.end,
        title: e.title,
        description: e.tag,
      }));
      const oneOnOne = {
        id: "g-11",
        calendarId: "g-work",
        start: at(2),
        end: at(2.5),
        title: "Globex 1:1",
        organizer: true,
        response: "accepted",
      };
      await globex.call("report_calendar_events", { events: [...still, oneOnOne] });
      await globex.call("get_calendar_actions");
      await globex.call("get_calendar_actions");
      const cards = read(ws.db, (f) => f.docs("proposals").filter((p) => p.action === "calendar-move"));
      assert.equal(cards.length, 1, "offered once");
      const [card] = cards;
      assert.match(
        card.text,
        /^“Globex 1:1” on .+ overlaps a meeting on another of your calendars\. Move it to \d\d:\d\d–\d\d:\d\d the same day\?$/,
      );
      assert.deepEqual(Object.keys(card.payload).sort(), ["end", "eventId", "start"], "nothing of Acme's meeting on Globex's card");
      const { start, end } = card.payload;
      assert.equal(Date.parse(end) - Date.parse(start), 30 * 60_000);
      assert.ok(Date.parse(start) >= Date.parse(at(3)) || Date.parse(end) <= Date.parse(at(2)), "clear of the meeting it overlapped");
      // Its effect names the meeting it moves, from and to, and nothing of the other company's.
      assert.deepEqual(card.effect.length, 1);
      assert.match(
        card.effect[0],
        /^Moves “Globex 1:1” on Globex’s calendar from \w{3} \d+ \w{3}, \d\d:\d\d–\d\d:\d\d UTC to \w{3} \d+ \w{3}, \d\d:\d\d–\d\d:\d\d UTC\.$/,
      );
      assert.doesNotMatch(card.effect[0], /Acme|Board/);

      await app(ws.home, [{ cmd: "decide_proposal", args: { id: card.id, approve: true } }]);
      const got = await globex.call("get_calendar_actions");
      const move = got.actions.find((a) => a.eventId === "g-11");
      assert.deepEqual([move.do, move.start, move.end], ["update", start, end]);
      await globex.call("complete_calendar_actions", { results: [{ id: move.id, ok: true }] });
      read(ws.db, (f) => {
        assert.equal(f.docs("proposals").find((p) => p.id === card.id).status, "done");
        assert.deepEqual(
          f
            .docs("events")
            .filter((e) => e.externalId === "g-11")
            .map((e) => [e.start, e.end]),
          [[start, end]],
        );
      });
    } finally {
      await globex.close();
    }
  });

  test("a calendar is switched off for reading, and cleanup is asked for once", async () => {
    const off = await agents.chief.call("set_calendar_reading", { co: "acme", calendar: "work", on: false });
    assert.deepEqual([off.calendars, off.checkRequested], [[{ id: "a-work", name: "Work", on: false, primary: true }], true]);
    assert.deepEqual((await agents.acme.call("get_calendar_task")).calendars, []);
    assert.match(
      (await agents.chief.call("set_calendar_reading", { co: "acme", calendar: "Holidays", on: true })).error,
      /Acme has no calendar Holidays/,
    );

    const first = await agents.chief.call("request_cleanup", { co: "acme" });
    const second = await agents.chief.call("request_cleanup", {});
    assert.deepEqual([second.already, second.proposalId], ["waiting", first.proposalId]);
    read(ws.db, (f) => {
      const card = f.docs("proposals").find((p) => p.id === first.proposalId);
      assert.deepEqual([card.action, card.runService], ["cleanup", "Calendar"]);
    });
    // Once approved, each calendar lists its removals on a card and writes nothing new.
    await app(ws.home, [{ cmd: "decide_proposal", args: { id: first.proposalId, approve: true } }]);
    const during = await agents.globex.call("get_calendar_actions");
    assert.deepEqual([during.mode, during.actions.length], ["review", 0]);
    read(ws.db, (f) => {
      const removal = f.docs("proposals").find((p) => p.action === "calendar-plan" && p.co === "globex" && p.payload.cleanup === true);
      assert.match(removal.text, /^Remove the 2 blocks Zarn wrote on Globex’s calendar\?$/);
      assert.deepEqual(
        removal.payload.actions.map((a) => a.do),
        ["delete", "delete"],
      );
    });
  });
});
