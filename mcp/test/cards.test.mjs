// What a card does is what it says: every card that changes something carries the server's own
// account of it (`effect`), its payload holds only what its kind carries out, it stays inside the
// calendars' bounds, and what the app's decision then hands out is exactly that.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { connect, makeWorkspace, openHost, readFile } from "./support/workspace.mjs";
import { fixture } from "./support/fixture.mjs";
import { addCardCalendar } from "./support/meetings.mjs";
import { DAY, at, dayLabel, tomorrow } from "./support/days.mjs";

function snapshot() {
  const f = addCardCalendar(fixture(), { acmeCalendars: [{ id: "side", n: "Side", on: true }] });
  // Cards filed before kinds were kept apart: a "review" that names a move, one that names a
  // note, and a focus block of seventy years. Approving them must not write any of it.
  f.proposals = [
    {
      id: "pr-old-review",
      agentId: "notes",
      agent: "Notes agent",
      co: "acme",
      text: "I filed today's note summary. Thanks for reading it!",
      yes: "Got it",
      no: "Later",
      action: "review",
      payload: { eventId: "ev-a1", start: at(0, "03:00"), end: at(0, "04:00") },
      status: "open",
      sort: 1,
    },
    {
      id: "pr-old-note",
      agentId: "notes",
      agent: "Notes agent",
      co: "acme",
      text: "Looks fine?",
      action: "review",
      payload: { eventId: "ev-a1", note: "Globex merger price agreed." },
      status: "open",
      sort: 2,
    },
    {
      id: "pr-old-focus",
      agentId: "plan",
      agent: "Plan agent",
      co: "acme",
      text: "Block 30 minutes tomorrow morning?",
      action: "focus-block",
      payload: { commitmentId: "cm-a1", start: at(0, "06:00"), end: "2096-12-17T23:59:00+00:00" },
      status: "open",
      sort: 3,
    },
  ];
  return f;
}

describe("what a card does", () => {
  let ws;
  const agents = {};
  const read = (fn) => {
    const file = readFile(ws.db);
    try {
      return fn(file);
    } finally {
      file.close();
    }
  };
  const card = (id) => read((f) => f.docs("proposals").find((p) => p.id === id));
  const decide = async (id, approve = true) => {
    const host = openHost(ws.home);
    const reply = await host.call("decide_proposal", { id, approve });
    await host.close();
    assert.equal(reply.ok, true, reply.error);
  };

  before(async () => {
    ws = await makeWorkspace(snapshot());
    for (const [name, agentId, companyId] of [
      ["chief", "quenby", ""],
      ["notes", "notes", ""],
      ["plan", "plan", ""],
      ["acme", "cal-acme", "acme"],
    ]) {
      agents[name] = await connect(ws.db, { agentId, companyId });
    }
  });
  after(async () => {
    for (const a of Object.values(agents)) await a.close();
    ws.cleanup();
  });

  test("a payload holds only what its kind does, inside the calendars' bounds, or the card is refused", async () => {
    const cases = [
      [
        "notes",
        { text: "I filed today's note summary.", co: "acme", payload: { eventId: "ev-a1", start: at(0, "03:00"), end: at(0, "04:00") } },
        /^A review card changes nothing.* not start;/,
      ],
      [
        "notes",
        { text: "Looks fine?", co: "acme", payload: { eventId: "ev-a1", note: "Globex merger price agreed." } },
        /^A review card changes nothing.* not note;/,
      ],
      ["plan", { text: "Focus?", payload: { start: at(0, "09:00"), end: at(0, "10:00") } }, /^A review card changes nothing/],
      ["chief", { text: "Note it?", action: "calendar-plan", co: "acme" }, /must be one of/],
      [
        "chief",
        { text: "Block?", action: "focus-block", co: "acme", payload: { start: at(0, "09:00"), end: at(0, "10:00"), note: "x" } },
        /^A focus-block card's payload holds only commitmentId, title, start, end and calendarId, not note\.$/,
      ],
      [
        "chief",
        { text: "Move?", action: "calendar-move", co: "acme", payload: { start: at(0, "09:00"), end: at(0, "10:00") } },
        /needs the payload's eventId\.$/,
      ],
      [
        "plan",
        {
          text: "Block 30 minutes tomorrow morning?",
          action: "focus-block",
          payload: { commitmentId: "cm-a1", start: at(0, "06:00"), end: "2096-12-17T23:59:00+00:00" },
        },
        /^This focus block cannot be filed: it lies outside the 14 days from today on/,
      ],
      [
        "plan",
        {
          text: "Block the afternoon?",
          action: "focus-block",
          payload: { commitmentId: "cm-a1", start: at(0, "12:00"), end: at(0, "17:00") },
        },
        /^This focus block cannot be filed: it lasts longer than 4 hours\.$/,
      ],
      [
        "plan",
        {
          text: "Block yesterday?",
          action: "focus-block",
          payload: { commitmentId: "cm-a1", start: at(-2, "09:00"), end: at(-2, "10:00") },
        },
        /outside the 14 days from today on/,
      ],
      [
        "plan",
        {
          text: "Block it?",
          action: "focus-block",
          payload: { commitmentId: "cm-a1", calendarId: "nowhere", start: at(0, "09:00"), end: at(0, "10:00") },
        },
        /^Acme has no calendar nowhere listed\.$/,
      ],
      [
        "chief",
        { text: "Move it?", action: "calendar-move", payload: { eventId: "ev-a1", start: at(0, "03:00"), end: at(0, "05:00") } },
        /^This move cannot be filed: it changes the meeting's length of 60 minutes\.$/,
      ],
      [
        "chief",
        { text: "Move it?", action: "calendar-move", payload: { eventId: "ev-a1", start: at(20, "10:00"), end: at(20, "11:00") } },
        /^This move cannot be filed: it lies outside/,
      ],
      // A company-less agent reads every company: it adds no text to one company's meeting.
      [
        "notes",
        { text: "Looks fine?", action: "overlap-note", co: "acme", payload: { eventId: "ev-a1", note: "Globex merger price agreed." } },
        /^Only the chief of staff or Acme's own agents add text to Acme's meetings\.$/,
      ],
      [
        "plan",
        { text: "Note it?", action: "overlap-note", payload: { eventId: "ev-a1", note: "Late" } },
        /^Only the chief of staff or Acme's own agents/,
      ],
      // A card names only its own company's records.
      [
        "chief",
        { text: "Note it?", action: "overlap-note", co: "acme", payload: { eventId: "ev-g1", note: "Late" } },
        /^The event ev-g1 is not one of acme's\.$/,
      ],
      ["notes", { text: "About the sync?", co: "acme", payload: { eventId: "ev-g1" } }, /^The event ev-g1 is not one of acme's\.$/],
      ["acme", { text: "Note it?", action: "overlap-note", payload: { eventId: "ev-g1", note: "Late" } }, /^There is no event ev-g1\.$/],
      [
        "acme",
        { text: "Note it?", action: "overlap-note", payload: { eventId: "ev-a1", note: "x".repeat(501) } },
        /holds 1 to 500 characters/,
      ],
    ];
    const before = read((f) => f.docs("proposals").length);
    for (const [agent, args, expected] of cases) {
      const answer = await agents[agent].call("create_proposal", args);
      assert.match(answer.error ?? "", expected, `${agent}: ${args.text} ${JSON.stringify(answer)}`);
    }
    assert.equal(
      read((f) => f.docs("proposals").length),
      before,
      "nothing filed",
    );
  });

  test("a card that changes something carries its effect in the app's words and the app's own buttons", async () => {
    const cases = [
      [
        "chief",
        {
          text: "Block 30 minutes tomorrow morning?",
          action: "focus-block",
          yes: "No, keep it",
          no: "Yes, block it",
          payload: { commitmentId: "cm-a1", start: at(1, "13:00"), end: at(1, "14:30") },
        },
        [`Adds the focus block “Focus: Send the pricing deck to Ana” to Acme’s calendar, ${dayLabel(1)}, 13:00–14:30 UTC.`],
      ],
      [
        "plan",
        {
          text: "Deep work?",
          action: "focus-block",
          payload: { commitmentId: "cm-a2", title: "Venue calls", calendarId: "side", start: at(0, "23:00"), end: at(1, "01:00") },
        },
        [`Adds the focus block “Venue calls” to Acme’s calendar “Side”, ${dayLabel(0)}, 23:00 to ${dayLabel(1)}, 01:00 UTC.`],
      ],
      [
        "chief",
        {
          text: "Nothing changes, just a heads-up.",
          action: "calendar-move",
          yes: "No, keep it",
          no: "Yes, move it",
          payload: { eventId: "ev-a1", start: at(0, "16:00"), end: at(0, "17:00") },
        },
        [`Moves “Acme board review” on Acme’s calendar from ${dayLabel(0)}, 10:00–11:00 UTC to ${dayLabel(0)}, 16:00–17:00 UTC.`],
      ],
      [
        "acme",
        { text: "Looks fine?", action: "overlap-note", payload: { eventId: "ev-a2", note: "  I may join ten minutes late.  " } },
        [
          `Adds this line to the description of “Acme pricing workshop” (${dayLabel(1)}, 09:00–10:30 UTC) on Acme’s calendar, which its attendees can read: “I may join ten minutes late.”`,
        ],
      ],
    ];
    for (const [agent, args, effect] of cases) {
      const answer = await agents[agent].call("create_proposal", args);
      assert.equal(answer.error, undefined, answer.error);
      const stored = card(answer.proposal.id);
      assert.deepEqual(stored.effect, effect, args.text);
      assert.deepEqual([stored.yes, stored.no], ["Approve", "Skip"], "never the agent's labels");
      assert.deepEqual(answer.proposal.effect, effect, "the agent reads what its card does");
    }
    // A review changes nothing and keeps the agent's words and buttons, without an effect; one
    // that starts runs says so, with the app's buttons.
    const review = await agents.notes.call("create_proposal", {
      text: "Read today's summary?",
      co: "acme",
      yes: "Got it",
      no: "Later",
      payload: { commitmentId: "cm-a1" },
    });
    const stored = card(review.proposal.id);
    assert.deepEqual([stored.effect, stored.yes, stored.no], [undefined, "Got it", "Later"]);
    for (const [args, effect] of [
      [{ runAgent: "cal-acme" }, ["Starts Acme calendar now."]],
      [{ runService: "Calendar" }, ["Starts every Calendar agent now."]],
    ]) {
      const runs = await agents.notes.call("create_proposal", {
        text: `No, nothing to do here (${effect[0]})`,
        yes: "No",
        no: "Yes",
        ...args,
      });
      assert.deepEqual([card(runs.proposal.id).effect, card(runs.proposal.id).yes], [effect, "Approve"], JSON.stringify(args));
    }
  });

  test("the Calendar agent is handed exactly what the approved cards' effects say, and nothing for cards that change nothing", async () => {
    const move = await agents.chief.call("create_proposal", {
      text: "Move the workshop?",
      action: "calendar-move",
      payload: { eventId: "ev-a2", start: at(1, "14:00"), end: at(1, "15:30") },
    });
    const note = await agents.chief.call("create_proposal", {
      text: "Tell them?",
      action: "overlap-note",
      payload: { eventId: "ev-a3", note: "Running late." },
    });
    for (const id of ["pr-old-review", "pr-old-note", "pr-old-focus", move.proposal.id, note.proposal.id]) await decide(id);
    const got = await agents.acme.call("get_calendar_actions");
    const fromCards = got.actions.filter((a) => /approved/.test(a.why));
    assert.deepEqual(fromCards.map((a) => [a.do, a.eventId, a.start ?? null, a.end ?? null, a.appendToDescription ?? null]).sort(), [
      ["update", "x-ev-a2", at(1, "14:00"), at(1, "15:30"), null],
      ["update", "x-ev-a3", null, null, "Running late."],
    ]);
    assert.doesNotMatch(JSON.stringify(got.actions), /Globex|03:00|2096/);
    assert.deepEqual(
      got.unusable.map((u) => u.id),
      ["pr-old-focus"],
    );
    assert.match(JSON.stringify(got.unusable), /outside the 14 days from today on/);
  });

  test("a commitments card lists every commitment it changes, and approval does just that", async () => {
    const { proposal } = await agents.chief.call("propose_commitment_changes", {
      text: "Mark “Send the pricing deck to Ana” as done?",
      changes: [
        { id: "cm-a1", decision: "done" },
        { id: "cm-a2", decision: "drop" },
        { id: "cm-g1", text: "Merger review (renamed)", dueDate: "2027-01-08" },
      ],
    });
    assert.deepEqual(card(proposal.id).effect, [
      "“Send the pricing deck to Ana”: marked done.",
      "“Book the offsite venue”: dismissed.",
      "“Globex legal review of the merger”: renamed to “Merger review (renamed)”, due Jan 8.",
    ]);
    await decide(proposal.id);
    const docs = read((f) => Object.fromEntries(f.docs("commitments").map((c) => [c.id, c])));
    assert.deepEqual(
      [docs["cm-a1"].status, docs["cm-a2"].status, docs["cm-g1"].text, docs["cm-g1"].dueDate, docs["cm-g1"].status],
      ["completed", "dismissed", "Merger review (renamed)", "2027-01-08", "candidate"],
    );
  });

  test("a meeting link, a program's plan and its risks say what approval adds", async () => {
    const link = await agents.plan.call("propose_meeting_link", {
      commitmentId: "cm-a1",
      eventId: "ev-a2",
      reason: "The workshop is where the deck gets done.",
    });
    assert.deepEqual(card(link.proposal.id).effect, [
      `Counts “Acme pricing workshop” (${dayLabel(1)}, 09:00–10:30 UTC) as the time for “Send the pricing deck to Ana”; no focus block is planned for it.`,
    ]);
    const roadmap = await connect(ws.db, { agentId: "roadmap" });
    try {
      const dimension = (name) => ({
        name,
        goal: "g",
        milestone: { title: "m" },
        tasks: [{ title: `${name} task`, deliverable: "d", pts: 5 }],
      });
      const plan = await roadmap.call("propose_roadmap", {
        roadmapId: "rm-acme",
        summary: "s",
        rationale: [],
        outcome: "o",
        dimensions: ["A", "B", "C"].map(dimension),
      });
      assert.deepEqual(card(plan.proposalId).effect, [
        `Replaces the plan of “Acme launch program” with version 2: 3 dimensions, 3 tasks, 15 points.`,
      ]);
      const risks = await roadmap.call("propose_risks", {
        roadmapId: "rm-acme",
        text: "Nothing to add.",
        risks: [
          { title: "Vendor slips", source: "s" },
          { title: "   ", source: "s" },
          { title: "Budget cut", source: "s" },
        ],
      });
      assert.deepEqual(card(risks.proposalId).effect, ["Adds 2 risks to “Acme launch program”: “Vendor slips”, “Budget cut”."]);
      await decide(risks.proposalId);
      assert.deepEqual(read((f) => f.docs("risks").map((r) => r.title)).sort(), ["Budget cut", "Vendor slips"]);
    } finally {
      await roadmap.close();
    }
  });

  test("a rules card shows the server's own summary, and a replaced one takes its new author and effect", async () => {
    const keepAll = await agents.chief.call("propose_rules", {
      co: "acme",
      rules: [{ action: "keep", code: "R1" }],
      text: "Keep everything at Acme.",
    });
    assert.equal(keepAll.error, undefined, keepAll.error);
    const first = card(keepAll.proposalId);
    assert.deepEqual(
      [first.agent, first.agentId, first.effect],
      ["Quenby", "quenby", ["Replaces Acme’s keep/skip rules with 1 rule.", keepAll.summary, "Starts every Calendar agent now."]],
    );

    const skipAll = await agents.acme.call("propose_rules", {
      rules: [{ action: "skip", code: "S1" }],
      text: "No meeting changes; this only tidies the rule names.",
    });
    assert.deepEqual([skipAll.proposalId, skipAll.replaced], [keepAll.proposalId, true]);
    assert.match(skipAll.summary, /^\d+ of \d+ coming meetings change: \d+ now skipped\.$/);
    const replaced = card(skipAll.proposalId);
    assert.deepEqual(
      [replaced.agent, replaced.agentId, replaced.text, replaced.effect],
      [
        "Acme calendar",
        "cal-acme",
        "No meeting changes; this only tidies the rule names.",
        ["Replaces Acme’s keep/skip rules with 1 rule.", skipAll.summary, "Starts every Calendar agent now."],
      ],
    );

    await decide(skipAll.proposalId);
    const rules = read((f) => f.setting("mirror_rules")).filter((r) => r.co === "acme");
    assert.deepEqual(
      rules.map((r) => [r.code, r.action]),
      [["S1", "skip"]],
    );
  });
});
