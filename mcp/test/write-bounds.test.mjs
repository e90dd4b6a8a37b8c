// The bounds of the one write path, through the real server: each collection an agent adds to
// has a bound for the agent and one for the company, counted over what agents wrote, and reaching
// one is a sentence that writes nothing. One company's writes leave another company's room alone,
// and the engine's own cards count against no agent.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import Database from "better-sqlite3";
import { CALENDARS_PER_SOURCE, NOTES_PER_DAY, OPEN_CARDS_PER_AGENT, WRITE_BOUNDS } from "../src/bounds.mjs";
import { connect, makeWorkspace, readFile } from "./support/workspace.mjs";
import { fixture } from "./support/fixture.mjs";

const now = Date.now();
const bound = (collection) => WRITE_BOUNDS.find((b) => b.collection === collection);
const many = (n, make) => Array.from({ length: n }, (_, i) => make(i));
const day = new Date(now).toISOString().slice(0, 10);
const inDays = (d, hour) => `${new Date(now + d * 86_400_000).toISOString().slice(0, 10)}T${hour}:00:00+00:00`;

function snapshot() {
  const f = fixture();
  f.agents.push({
    id: "attention",
    name: "Attention agent",
    service: "Attention",
    co: null,
    base: "attention",
    status: "running",
    config: {},
    sort: 9,
  });
  f.attention = many(bound("attention").perAgent, (i) => ({
    id: `att-full-${i}`,
    co: "acme",
    channel: "c",
    author: "a",
    at: inDays(0, "09"),
    text: "t",
    status: "new",
    sort: now - i,
    writer: "attention",
  }));
  f.notes = [
    ...f.notes,
    ...many(NOTES_PER_DAY, (i) => ({
      id: `note-full-${i}`,
      co: "acme",
      title: `N${i}`,
      date: day,
      text: "x",
      analyzed: true,
      sort: now - i,
      writer: "notes",
    })),
  ];
  f.program_updates = many(bound("program_updates").perAgent, (i) => ({
    id: `pu-full-${i}`,
    roadmapId: "rm-acme",
    co: "acme",
    status: "draft",
    shipped: [],
    next: [],
    risks: [],
    asks: [],
    sort: i,
    writer: "roadmap",
  }));
  const card = (agentId, co, i, extra = {}) => ({
    id: `pr-${agentId}-${i}`,
    agentId,
    agent: agentId,
    co,
    text: `Card ${i}`,
    action: "review",
    payload: {},
    status: "open",
    sort: i,
    ...extra,
  });
  f.proposals = [
    // Two agents' cards fill the company's room between them.
    ...many(OPEN_CARDS_PER_AGENT, (i) => card("plan", "globex", i)),
    ...many(OPEN_CARDS_PER_AGENT, (i) => card("commit", "globex", i)),
    // The engine's own cards under the Calendar agent's name: mirror questions and moves it filed.
    ...many(OPEN_CARDS_PER_AGENT, (i) =>
      card("cal-acme", "acme", i, { action: "mirror-ask", payload: { decisionKey: `k${i}`, eventId: "ev-a1" } }),
    ),
    ...many(10, (i) =>
      card("cal-acme", "acme", 1000 + i, {
        action: "calendar-move",
        engine: true,
        payload: { eventId: "ev-a1", start: inDays(1, "09"), end: inDays(1, "10") },
      }),
    ),
  ];
  f.sources = [
    {
      id: "src-acme",
      co: "acme",
      label: "Acme",
      status: "connected",
      cals: many(CALENDARS_PER_SOURCE, (i) => ({ id: `a-cal-${i}`, n: `Cal ${i}`, on: true, primary: i === 0 })),
      sort: 1,
    },
  ];
  return f;
}

const attention = (co, link) => ({ items: [{ channel: "c", author: "a", at: inDays(0, "10"), text: "Look", link, co }] });
const note = (co, id) => ({ title: "More", text: "x", source: "dictation", externalId: id, co });

// [what, agent, company, tool, arguments, the sentence or "ok", the collection it would write]
const CASES = [
  [
    "attention items of one agent",
    "attention",
    "",
    "report_attention_items",
    attention("globex", "https://x/1"),
    "This agent reported 500 attention items in the last 24 hours, as many as one agent may in a day; report the rest tomorrow.",
    "attention",
  ],
  [
    "attention items of one company",
    "quenby",
    "",
    "report_attention_items",
    attention("acme", "https://x/2"),
    "acme got 500 attention items in the last 24 hours, as many as one company may in a day; report the rest tomorrow.",
    "attention",
  ],
  [
    "another company's attention room is its own",
    "quenby",
    "",
    "report_attention_items",
    attention("globex", "https://x/3"),
    "ok",
    "attention",
  ],
  [
    "notes of one agent",
    "notes",
    "",
    "import_note",
    note("globex", "n-1"),
    `This agent imported ${NOTES_PER_DAY} notes in the last 24 hours, as many as one agent may in a day; import the rest tomorrow.`,
    "notes",
  ],
  [
    "notes of one company",
    "quenby",
    "",
    "import_note",
    note("acme", "n-2"),
    `acme took in ${NOTES_PER_DAY} notes in the last 24 hours, as many as one company may in a day; import the rest tomorrow.`,
    "notes",
  ],
  ["one company's notes leave another company's day", "quenby", "", "import_note", note("globex", "n-3"), "ok", "notes"],
  [
    "run requests of one agent",
    "today",
    "",
    "run_service",
    { service: "Notes", reason: "once more" },
    "This agent has 50 run requests waiting, as many as one agent may; wait for those runs before asking for more.",
    "requests",
  ],
  [
    "program update drafts of one agent",
    "roadmap",
    "",
    "draft_program_update",
    { roadmapId: "rm-acme", shipped: ["a"], next: [], risks: [], asks: [] },
    "This agent has 20 program update drafts waiting, as many as one agent may; wait until the user sends or drops them.",
    "program_updates",
  ],
  [
    "cards of one company",
    "quenby",
    "",
    "create_proposal",
    { text: "One more for Globex?", co: "globex" },
    `globex has ${2 * OPEN_CARDS_PER_AGENT} cards from agents waiting for the user, as many as one company may; wait for answers before filing more.`,
    "proposals",
  ],
  [
    "the engine's own cards count against no agent",
    "cal-acme",
    "acme",
    "create_proposal",
    {
      text: "Block time for the deck?",
      action: "focus-block",
      payload: { commitmentId: "cm-a1", start: inDays(1, "13"), end: inDays(1, "14") },
    },
    "ok",
    "proposals",
  ],
  [
    "a source's calendars, grown by a meeting of a new calendar",
    "cal-acme",
    "acme",
    "report_calendar_events",
    { events: [{ id: "new-1", calendarId: "a-cal-new", start: inDays(1, "09"), end: inDays(1, "10"), title: "New" }] },
    `acme would list ${CALENDARS_PER_SOURCE + 1} calendars, more than one company's source keeps (${CALENDARS_PER_SOURCE}); report only the calendars the user has.`,
    "sources",
  ],
  [
    "a source's calendars, listed",
    "cal-acme",
    "acme",
    "report_calendar_events",
    { events: [], calendars: many(CALENDARS_PER_SOURCE + 1, (i) => ({ id: `a-cal-${i}`, name: `Cal ${i}` })) },
    `acme would list ${CALENDARS_PER_SOURCE + 1} calendars, more than one company's source keeps (${CALENDARS_PER_SOURCE}); report only the calendars the user has.`,
    "sources",
  ],
  [
    "a source keeps the calendars it lists",
    "cal-acme",
    "acme",
    "report_calendar_events",
    { events: [], calendars: [{ id: "a-cal-0", name: "Cal 0", primary: true }] },
    "ok",
    "sources",
  ],
];

describe("bounds of the write path", () => {
  let ws;
  before(async () => {
    ws = await makeWorkspace(snapshot());
    // Run requests waiting for the scheduler, as an agent left them; the snapshot holds none.
    const db = new Database(ws.db);
    const put = db.prepare(
      "INSERT INTO docs (collection, id, json, sort, updated_at) VALUES ('requests', ?, ?, 0, '2026-12-15T08:00:00+00:00')",
    );
    for (let i = 0; i < bound("requests").perAgent; i += 1) {
      const id = `rq-${now}-${String(i).padStart(4, "0")}`;
      put.run(id, JSON.stringify({ id, service: "Notes", reason: "again", requester: "today" }));
    }
    db.close();
  });
  after(() => ws.cleanup());

  for (const [what, agentId, companyId, tool, args, expected, collection] of CASES) {
    test(what, async () => {
      const agent = await connect(ws.db, { agentId, companyId });
      const count = () => {
        const file = readFile(ws.db);
        try {
          return JSON.stringify(file.docs(collection)).length;
        } finally {
          file.close();
        }
      };
      const stored = count();
      try {
        const answer = await agent.call(tool, args);
        if (expected === "ok") {
          assert.equal(answer.error, undefined);
        } else {
          assert.equal(answer.error, expected);
          assert.equal(count(), stored, "a refused call writes nothing");
        }
      } finally {
        await agent.close();
      }
    });
  }

  test("a Calendar agent with more engine cards open than its bound still files the engine's cards", async () => {
    const agent = await connect(ws.db, { agentId: "cal-acme", companyId: "acme" });
    try {
      const answer = await agent.call("get_calendar_actions", {});
      assert.equal(answer.error, undefined);
    } finally {
      await agent.close();
    }
  });
});
