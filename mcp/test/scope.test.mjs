import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { COLLECTIONS as WORKSPACE_COLLECTIONS } from "../src/contract.mjs";
import { fnv1a } from "../src/hash.mjs";
import { connect, makeWorkspace, readFile } from "./support/workspace.mjs";
import { fixture } from "./support/fixture.mjs";

// Records stored before ids carried the company: a note and a message under the hash of their
// source key alone.
const GLOBEX_NOTE = `note-${fnv1a("granola|g-42")}`;
const GLOBEX_LINK = "https://chat.example/globex/1";
const GLOBEX_ITEM = `att-${fnv1a(GLOBEX_LINK)}`;
const GLOBEX_RULE = {
  id: "mr-globex",
  co: "globex",
  code: "G1",
  note: "Keep the merger calls",
  action: "keep",
  priority: 1,
  match: { title: ["merger"] },
};
const ACME_RULE = { id: "mr-acme", co: "acme", code: "A1", action: "skip", priority: 5, match: { title: ["lunch"] } };

// A move card's text as it was filed before: it named the meeting of the other company.
const OLD_MOVE_TEXT =
  "“Acme pricing workshop” on Wed 16 Dec, 09:00 overlaps Globex · Globex secret merger sync. Move it to 11:00–12:30 the same day?";

function scopeFixture() {
  const f = fixture();
  // An agent the user made, and the hub's Calendar agent, which works for no single company.
  f.agents.push(
    { id: "custom-1", name: "My agent", service: "Custom", co: null, base: "blank", status: "running", config: {}, sort: 7 },
    { id: "cal-hub", name: "Hub calendar", service: "Calendar", co: null, base: "calendar", status: "running", config: {}, sort: 8 },
  );
  f.roadmaps.push({
    id: "rm-globex",
    co: "globex",
    name: "Globex merger program",
    outcome: "Close the merger",
    start: "2026-12-07",
    weeks: 2,
    count: 4,
    capacity: 10,
    dimensions: [{ id: "d1", name: "Legal", goal: "Sign", color: "#c2410c" }],
    tasks: [{ id: "T-01", dim: "d1", title: "Merger term sheet", pts: 3, sprint: "S1", status: "active" }],
    version: 1,
    history: [],
    lang: "en",
    sort: 2,
  });
  f.notes.push({
    id: GLOBEX_NOTE,
    co: "globex",
    title: "Globex merger minutes",
    date: "2026-12-12",
    text: "Merger price agreed.",
    lines: 1,
    analyzed: true,
    source: "granola",
    sort: 3,
  });
  f.attention = [
    {
      id: GLOBEX_ITEM,
      co: "globex",
      channel: "#globex-deal",
      author: "Bo",
      text: "Merger ping",
      at: "2026-12-15T08:00:00+00:00",
      link: GLOBEX_LINK,
      status: "new",
    },
  ];
  f.sources = [
    {
      id: "src-acme",
      co: "acme",
      label: "Acme",
      status: "connected",
      cals: [{ id: "primary", n: "Work", on: true, primary: true }],
      sort: 1,
    },
    {
      id: "src-globex",
      co: "globex",
      label: "Globex",
      status: "connected",
      cals: [{ id: "primary", n: "Work", on: true, primary: true }],
      sort: 2,
    },
  ];
  f.proposals = [
    {
      id: "pr-g1",
      agentId: "cal-globex",
      agent: "Globex calendar",
      co: "globex",
      text: "Move the merger sync?",
      action: "review",
      payload: {},
      status: "open",
      sort: 1,
    },
    // Cards filed before a card carried its own company's records only.
    {
      id: "pr-rules-old",
      agentId: "quenby",
      agent: "Quenby",
      co: "acme",
      text: "Use 1 keep/skip rule for Acme?",
      action: "rules-change",
      payload: { co: "acme", next: [GLOBEX_RULE, ACME_RULE] },
      status: "open",
      sort: 2,
    },
    {
      id: "pr-move-old",
      agentId: "cal-acme",
      agent: "Acme calendar",
      co: "acme",
      text: OLD_MOVE_TEXT,
      action: "calendar-move",
      payload: { eventId: "ev-a2", start: "2026-12-16T11:00:00+00:00", end: "2026-12-16T12:30:00+00:00", overlapWith: "ev-g1" },
      status: "open",
      sort: 3,
    },
  ];
  f.settings.brief = { date: "2026-12-15", headlines: ["Globex merger closes Friday"], at: "2026-12-15T06:00:00+00:00" };
  f.settings.mirror_rules = [GLOBEX_RULE];
  return f;
}

// Globex's records as they could show up in text; each may appear only where the call itself named it.
const SECRETS = [
  /globex/i,
  /merger/i,
  /\bBo\b/,
  /\bCTO\b/,
  /\bInfra\b/,
  /ev-g1/,
  /cm-g1/,
  /note-g1/,
  /pe-bo/,
  /prj-infra/,
  /rm-globex/,
  /mr-globex/,
  /cal-globex/,
  new RegExp(GLOBEX_NOTE),
  new RegExp(GLOBEX_ITEM),
];

function leaks(text, args) {
  const asked = JSON.stringify(args);
  return SECRETS.filter((re) => re.test(text) && !re.test(asked)).map(String);
}

// Every collection of the workspace, and the run requests the server may write too.
const COLLECTIONS = [...WORKSPACE_COLLECTIONS, "requests"];

function everything(db) {
  const file = readFile(db);
  try {
    const docs = new Map();
    for (const c of COLLECTIONS) for (const d of file.docs(c)) docs.set(`${c}/${d.id}`, JSON.stringify(d));
    const settings = new Map();
    for (const key of ["brief", "mirror_rules", "calendar_cleanup", "mirror_decisions", "rules", "profile"])
      settings.set(key, JSON.stringify(file.setting(key)));
    return { docs, settings, nav: file.setting("ui_nav") };
  } finally {
    file.close();
  }
}

// What one call changed, each change checked against Acme's scope: documents of Acme (requests
// for Acme's agents or with Acme as their company, playbooks of Acme's blocks), and ui_nav.
function strayWrites(before, after, args) {
  const stray = [];
  const acmeEvents = new Set(["ev-a1", "ev-a2"]);
  for (const [key, json] of after.docs) {
    if (before.docs.get(key) === json) continue;
    const [collection, id] = key.split("/");
    const doc = JSON.parse(json);
    const own =
      collection === "requests"
        ? doc.co === "acme" || (doc.agentId ?? "").endsWith("-acme")
        : collection === "playbooks"
          ? acmeEvents.has(id.replace(/^gap-/, ""))
          : doc.co === "acme";
    if (!own) stray.push(`${key} is not Acme's`);
    for (const leak of leaks(json, args)) stray.push(`${key} carries ${leak}`);
  }
  for (const key of before.docs.keys()) if (!after.docs.has(key)) stray.push(`${key} was removed`);
  for (const [key, json] of after.settings) if (before.settings.get(key) !== json) stray.push(`setting ${key} changed`);
  if (JSON.stringify(before.nav) !== JSON.stringify(after.nav))
    for (const leak of leaks(JSON.stringify(after.nav), args)) stray.push(`ui_nav carries ${leak}`);
  return stray;
}

// Tomorrow's hours, inside the days the calendars are read.
const TOMORROW = new Date(Date.now() + 86_400_000).toISOString().slice(0, 10);
const at = (h, m = "00") => `${TOMORROW}T${String(h).padStart(2, "0")}:${m}:00+00:00`;
const STEPS = [{ t: "Read", min: 5 }];
const TASK = { title: "t", deliverable: "d", pts: 1 };
const DIMENSION = { name: "n", goal: "g", milestone: { title: "m" }, tasks: [TASK] };

// Acme's agent calls every tool with Globex's ids, texts and sources. "refused": a sentence
// and nothing written; "ok": an answer; either way no Globex record in the answer or the file.
const CALLS = [
  ["get_overview", { date: "2026-12-15" }, "ok"],
  // The card filed before already covers the event: the answer is that card, as the agent reads it.
  [
    "create_proposal",
    { text: "Move the workshop?", action: "calendar-move", payload: { eventId: "ev-a2", start: at(11), end: at(12, "30") } },
    "ok",
  ],
  ["search_events", { query: "merger" }, "ok"],
  ["search_events", { co: "globex" }, "ok"],
  ["list_commitments", { co: "globex" }, "ok"],
  ["list_open_commitments", {}, "ok"],
  ["get_note", { id: "note-g1" }, "refused"],
  ["get_note", { id: GLOBEX_NOTE }, "refused"],
  ["get_note", { title: "Merger call" }, "refused"],
  ["recall", { query: "merger terms price", co: "globex" }, "ok"],
  ["get_pending_notes", {}, "ok"],
  ["get_attention_task", {}, "ok"],
  ["get_today_context", { date: "2026-12-15" }, "ok"],
  ["get_week_plan", { weekOf: "2026-12-14" }, "ok"],
  ["get_roadmap_context", {}, "ok"],
  ["get_roadmap_context", { roadmapId: "rm-globex" }, "refused"],
  ["preview_rules", { co: "globex", rules: [] }, "refused"],
  ["preview_rules", { rules: [{ action: "skip", match: { title: ["lunch"] } }] }, "ok"],
  ["get_calendar_task", { co: "globex" }, "refused"],
  ["get_calendar_watch", { co: "globex" }, "refused"],
  ["get_calendar_actions", { co: "globex" }, "refused"],
  ["get_calendar_actions", {}, "ok"],
  ["run_service", { service: "Calendar", co: "globex", reason: "x" }, "refused"],
  ["run_service", { agentId: "cal-globex", reason: "x" }, "refused"],
  ["run_service", { service: "Calendar", reason: "a check" }, "ok"],
  ["create_proposal", { text: "x", co: "globex" }, "refused"],
  ["create_proposal", { text: "Move it?", action: "calendar-move", payload: { eventId: "ev-g1", start: at(16), end: at(17) } }, "refused"],
  [
    "create_proposal",
    { text: "Block time?", action: "focus-block", payload: { commitmentId: "cm-g1", start: at(16), end: at(17) } },
    "refused",
  ],
  ["create_proposal", { text: "Run them?", runAgent: "cal-globex" }, "refused"],
  ["create_proposal", { text: "Check the calendars?", runService: "Calendar" }, "refused"],
  [
    "create_proposal",
    { text: "Block time for the deck?", action: "focus-block", payload: { commitmentId: "cm-a1", start: at(16), end: at(17) } },
    "ok",
  ],
  ["add_commitment", { items: [{ text: "x", kind: "Commitment", co: "globex" }] }, "refused"],
  ["add_commitment", { items: [{ text: "x", kind: "Commitment", project: "prj-infra" }] }, "refused"],
  ["propose_commitment_changes", { changes: [{ id: "cm-g1", decision: "drop" }] }, "refused"],
  ["open_screen", { view: "calendar", focus: "globex" }, "refused"],
  ["open_screen", { view: "calendar", calView: "globex" }, "refused"],
  ["open_screen", { view: "agent", agentId: "cal-globex" }, "refused"],
  ["open_screen", { view: "calendar", eventId: "ev-g1" }, "refused"],
  ["open_screen", { view: "plan", planId: "rm-globex" }, "refused"],
  ["open_screen", { view: "project", projectId: "prj-infra" }, "refused"],
  ["open_screen", { view: "calendar", eventId: "ev-a1", focus: "acme" }, "ok"],
  ["import_note", { title: "x", text: "y", co: "globex", source: "s" }, "refused"],
  ["import_note", { title: "x", text: "y", projectId: "prj-infra", source: "s" }, "refused"],
  ["import_note", { title: "Acme minutes", text: "Our own notes.", source: "granola", externalId: "g-42" }, "ok"],
  ["report_note_analysis", { noteId: "note-g1", summary: "s", decisions: [], people: [], commitments: [] }, "refused"],
  ["report_note_analysis", { noteId: GLOBEX_NOTE, summary: "s", decisions: [], people: [], commitments: [] }, "refused"],
  [
    "report_attention_items",
    { items: [{ channel: "c", author: "a", at: "2026-12-15T09:00:00+00:00", text: "t", co: "globex" }] },
    "refused",
  ],
  [
    "report_attention_items",
    { items: [{ channel: "#acme", author: "Ana", at: "2026-12-15T09:00:00+00:00", text: "Acme ping", link: GLOBEX_LINK }] },
    "ok",
  ],
  ["save_brief", { headlines: ["Acme only"] }, "refused"],
  ["save_playbooks", { playbooks: [{ id: "ev-g1", steps: STEPS }] }, "refused"],
  ["save_playbooks", { playbooks: [{ id: "gap-ev-g1", steps: STEPS }] }, "refused"],
  ["save_playbooks", { playbooks: [{ id: "wrap", steps: STEPS }] }, "refused"],
  ["save_playbooks", { playbooks: [{ id: "ev-a2", steps: STEPS }] }, "ok"],
  ["propose_meeting_link", { commitmentId: "cm-g1", eventId: "ev-g1", reason: "r" }, "refused"],
  ["propose_meeting_link", { commitmentId: "cm-a1", eventId: "ev-g1", reason: "r" }, "refused"],
  ["set_plan_language", { roadmapId: "rm-globex", lang: "en" }, "refused"],
  [
    "propose_roadmap",
    { roadmapId: "rm-globex", summary: "s", rationale: [], outcome: "o", dimensions: [DIMENSION, DIMENSION, DIMENSION] },
    "refused",
  ],
  ["propose_tasks", { roadmapId: "rm-globex", dimensionId: "d1", tasks: [TASK] }, "refused"],
  ["propose_breakdown", { roadmapId: "rm-globex", taskId: "T-01", tasks: [TASK, TASK] }, "refused"],
  ["propose_risks", { roadmapId: "rm-globex", risks: [{ title: "r", source: "s" }] }, "refused"],
  ["draft_program_update", { roadmapId: "rm-globex", shipped: [], next: [], risks: [], asks: [] }, "refused"],
  ["propose_rules", { co: "globex", rules: [] }, "refused"],
  ["propose_rules", { rules: [{ code: "A2", action: "skip", match: { title: ["offsite"] } }] }, "ok"],
  ["set_calendar_reading", { calendar: "Work", on: false }, "refused"],
  ["request_cleanup", {}, "refused"],
  ["report_calendar_events", { co: "globex", events: [] }, "refused"],
  ["complete_calendar_actions", { co: "globex", results: [] }, "refused"],
  ["report_calendar_watch", { co: "globex", events: [] }, "refused"],
];

describe("the company scope", () => {
  let ws;
  let acme;
  let chief;
  before(async () => {
    ws = await makeWorkspace(scopeFixture());
    acme = await connect(ws.db, { agentId: "cal-acme", companyId: "acme" });
    // The chief of staff sees everything, even when started with a company.
    chief = await connect(ws.db, { agentId: "quenby", companyId: "acme" });
  });
  after(async () => {
    await acme.close();
    await chief.close();
    ws.cleanup();
  });

  test("a company's agent reaches only its company's records, through every tool", async () => {
    const { tools } = await acme.client.listTools();
    const named = new Set(CALLS.map(([name]) => name));
    assert.deepEqual(
      tools.map((t) => t.name).filter((n) => !named.has(n)),
      [],
      "every tool has a row",
    );
    // Every row is tried, and every problem listed.
    const problems = [];
    for (const [name, args, expected] of CALLS) {
      const label = `${name} ${JSON.stringify(args)}`;
      const before = everything(ws.db);
      const answer = await acme.call(name, args);
      const after = everything(ws.db);
      if (expected === "refused") {
        if (!answer.error) problems.push(`${label} is not refused`);
        else if (/^The argument/.test(answer.error)) problems.push(`${label} is refused for its form: ${answer.error}`);
        if ([...after.docs].some(([k, v]) => before.docs.get(k) !== v)) problems.push(`${label} writes although refused`);
        if (JSON.stringify(after.nav) !== JSON.stringify(before.nav)) problems.push(`${label} asks for a screen although refused`);
      } else if (answer.error) {
        problems.push(`${label} fails: ${answer.error}`);
      } else {
        for (const leak of leaks(JSON.stringify(answer), args)) problems.push(`${label} answers with ${leak}`);
      }
      for (const stray of strayWrites(before, after, args)) problems.push(`${label}: ${stray}`);
    }
    assert.deepEqual(problems, []);
  });

  test("another company's source key neither finds its record nor stops the caller's", async () => {
    const note = await acme.call("import_note", { title: "Acme minutes", text: "Our own notes.", source: "granola", externalId: "g-42" });
    assert.deepEqual([note.imported, note.note.title], [false, "Acme minutes"], "imported once, under Acme's own id");
    assert.match(note.note.id, /^note-acme-[0-9a-z]+$/);
    const globex = await connect(ws.db, { agentId: "cal-globex", companyId: "globex" });
    try {
      // The records stored before keep their ids and are found again by their own company.
      const again = await globex.call("import_note", { title: "Anything", text: "t", source: "granola", externalId: "g-42" });
      assert.deepEqual([again.imported, again.note.id], [false, GLOBEX_NOTE]);
      const known = await globex.call("report_attention_items", {
        items: [{ channel: "#globex-deal", author: "Bo", at: "2026-12-15T08:00:00+00:00", text: "Merger ping", link: GLOBEX_LINK }],
      });
      assert.deepEqual(known, { added: 0, known: 1 });
    } finally {
      await globex.close();
    }
    const file = readFile(ws.db);
    const items = file.docs("attention").filter((a) => a.link === GLOBEX_LINK);
    file.close();
    assert.deepEqual(items.map((a) => a.co).sort(), ["acme", "globex"]);
  });

  test("a move card filed before reads as the cards filed now, without the meeting it overlaps", async () => {
    const own = (await acme.call("get_overview", { date: "2026-12-15" })).proposals.find((p) => p.id === "pr-move-old");
    assert.equal(
      own.text,
      "“Acme pricing workshop” on Wed 16 Dec, 09:00 overlaps a meeting on another of your calendars. Move it to 11:00–12:30 the same day?",
    );
    const all = (await chief.call("get_overview", { date: "2026-12-15" })).proposals.find((p) => p.id === "pr-move-old");
    assert.equal(all.text, OLD_MOVE_TEXT);
  });

  test("the chief of staff still sees every company", async () => {
    const overview = await chief.call("get_overview", { date: "2026-12-15" });
    assert.deepEqual(overview.brief, ["Globex merger closes Friday"]);
    assert.ok(overview.proposals.some((p) => p.id === "pr-g1"));
    assert.equal(overview.proposals.find((p) => p.id === "pr-move-old").payload.overlapWith, "ev-g1");
    for (const name of ["search_events", "list_commitments"]) assert.match(JSON.stringify(await chief.call(name, {})), /globex/, name);
    assert.deepEqual((await chief.call("get_today_context", { date: "2026-12-15" })).brief.headlines, ["Globex merger closes Friday"]);
  });
});

describe("writes kept to the agents they belong to", () => {
  let ws;
  before(async () => {
    ws = await makeWorkspace(scopeFixture());
  });
  after(() => ws.cleanup());

  const as = async (agentId, fn) => {
    const agent = await connect(ws.db, { agentId });
    try {
      return await fn(agent);
    } finally {
      await agent.close();
    }
  };

  test("the brief, calendar reading and the cleanup are refused to every other agent", async () => {
    const owned = [
      ["notes", "save_brief", { headlines: ["h"] }, /only the Today agent/],
      ["quenby", "save_brief", { headlines: ["h"] }, /only the Today agent/],
      ["notes", "set_calendar_reading", { co: "acme", calendar: "Work", on: false }, /Only the chief of staff/],
      ["today", "request_cleanup", {}, /only the chief of staff/],
    ];
    const before = everything(ws.db);
    for (const [agentId, name, args, expected] of owned) {
      assert.match((await as(agentId, (a) => a.call(name, args))).error ?? "", expected, `${agentId} ${name}`);
    }
    const after = everything(ws.db);
    assert.deepEqual(
      [...after.settings].filter(([k, v]) => before.settings.get(k) !== v),
      [],
    );
    assert.equal(after.docs.get("sources/src-acme"), before.docs.get("sources/src-acme"));
    assert.equal((await as("today", (a) => a.call("save_brief", { headlines: ["h"] }))).error, undefined);
  });

  test("a calendar is reported and written by Calendar agents only, a company's own for its company", async () => {
    const calendarWrites = [
      ["report_calendar_events", { co: "acme", events: [] }],
      ["get_calendar_actions", { co: "acme" }],
      ["complete_calendar_actions", { co: "acme", results: [] }],
      ["report_calendar_watch", { co: "acme", events: [] }],
    ];
    const before = everything(ws.db);
    for (const agentId of ["notes", "custom-1"]) {
      for (const [name, args] of calendarWrites) {
        assert.match((await as(agentId, (a) => a.call(name, args))).error ?? "", /Only a Calendar agent/, `${agentId} ${name}`);
      }
      const rules = await as(agentId, (a) => a.call("propose_rules", { co: "globex", rules: [] }));
      assert.match(rules.error ?? "", /Only the chief of staff or a Calendar agent/, `${agentId} propose_rules`);
    }
    assert.deepEqual(
      [...everything(ws.db).docs].filter(([k, v]) => before.docs.get(k) !== v).map(([k]) => k),
      [],
    );
    // The hub's Calendar agent still works for whichever company it names.
    const hub = await as("cal-hub", (a) => a.call("get_calendar_actions", { co: "home" }));
    assert.equal(hub.company, "home", hub.error);
  });

  test("a card that changes a calendar takes the company of what it names, or is refused", async () => {
    const cards = [
      [{ text: "Block time for the deck?", action: "focus-block", payload: { commitmentId: "cm-a1", start: at(16), end: at(17) } }, "acme"],
      [{ text: "Move the sync?", action: "calendar-move", payload: { eventId: "ev-g1", start: at(16), end: at(17) } }, "globex"],
      [{ text: "Focus?", payload: { start: at(13), end: at(14) } }, /A review card changes nothing/],
      [{ text: "Focus?", action: "focus-block", payload: { start: at(13), end: at(14) } }, /name its company/],
      [
        { text: "Focus?", action: "focus-block", co: "acme", payload: { commitmentId: "cm-g1", start: at(13), end: at(14) } },
        /cm-g1 is not one of acme's/,
      ],
      [{ text: "Note it?", action: "overlap-note", co: "acme", payload: { eventId: "ev-g1", note: "Late" } }, /ev-g1 is not one of acme's/],
      [{ text: "Just a question about the week?" }, null],
    ];
    for (const [args, expected] of cards) {
      const answer = await as("plan", (a) => a.call("create_proposal", args));
      if (expected instanceof RegExp) assert.match(answer.error ?? "", expected, args.text);
      else assert.equal(answer.proposal?.co, expected, `${args.text}: ${answer.error}`);
    }
  });
});
