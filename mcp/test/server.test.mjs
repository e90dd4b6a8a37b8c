import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { connect, rawServer, readFile, useWorkspace } from "./support/workspace.mjs";
import { fixture } from "./support/fixture.mjs";

describe("the tool server", () => {
  const s = useWorkspace({ before, after }, fixture, {});

  test("lists every tool with an object schema", async () => {
    const { tools } = await s.agent.client.listTools();
    assert.ok(tools.length > 0);
    for (const tool of tools) {
      assert.equal(tool.inputSchema.type, "object", tool.name);
      assert.ok(tool.description, tool.name);
    }
  });

  test("every tool answers without failing inside", async () => {
    const minimal = {
      get_overview: {},
      search_events: { query: "acme" },
      run_service: { service: "Today", reason: "r" },
      create_proposal: { text: "Check?" },
      add_commitment: { items: [{ text: "t", kind: "Commitment" }] },
      list_commitments: {},
      propose_commitment_changes: { changes: [{ id: "cm-a1", decision: "drop" }] },
      list_open_commitments: {},
      open_screen: { view: "today" },
      get_note: { id: "note-a1" },
      recall: { query: "pricing" },
      import_note: { title: "t", text: "x", source: "s" },
      get_pending_notes: {},
      report_note_analysis: { noteId: "note-g1", summary: "s", decisions: [], people: [], commitments: [] },
      get_attention_task: {},
      report_attention_items: { items: [] },
      get_today_context: {},
      save_playbooks: { playbooks: [] },
      get_week_plan: {},
      propose_meeting_link: { commitmentId: "cm-a1", eventId: "ev-a2", reason: "r" },
      get_roadmap_context: {},
      set_plan_language: { roadmapId: "rm-acme", lang: "en" },
      propose_roadmap: { roadmapId: "rm-acme", summary: "s", rationale: [], outcome: "o", dimensions: [] },
      propose_tasks: { roadmapId: "rm-acme", dimensionId: "d1", tasks: [{ title: "t", deliverable: "d", pts: 1 }] },
      propose_breakdown: {
        roadmapId: "rm-acme",
        taskId: "T-01",
        tasks: [
          { title: "a", deliverable: "d", pts: 1 },
          { title: "b", deliverable: "d", pts: 1 },
        ],
      },
      propose_risks: { roadmapId: "rm-acme", risks: [{ title: "r", source: "s" }] },
      draft_program_update: { roadmapId: "rm-acme", shipped: [], next: [], risks: [], asks: [] },
    };
    const { tools } = await s.agent.client.listTools();
    for (const tool of tools) {
      const answer = await s.agent.call(tool.name, minimal[tool.name] ?? {});
      assert.doesNotMatch(answer.error ?? "", /failed inside/, tool.name);
      if (minimal[tool.name] && tool.name !== "propose_roadmap") assert.equal(answer.error, undefined, `${tool.name}: ${answer.error}`);
    }
  });

  test("bad input gets one sentence and the server keeps serving", async () => {
    const cases = [
      [{ view: 7 }, /view must be text/],
      [{}, /view is required/],
      [{ view: "calendar", nope: 1 }, /nope is not known/],
      [{ view: "calendar", focus: "../etc" }, /plain id/],
      [{ view: "calendar", date: "tomorrow" }, /date YYYY-MM-DD/],
      [{ view: "calendar", date: "2026-02-30" }, /date YYYY-MM-DD/],
      [{ view: "calendar", focus: "x".repeat(5000) }, /plain id|longer/],
      [{ view: "calendar", focus: "nowhere" }, /no company nowhere/],
    ];
    const earlier = readFile(s.ws.db);
    const navBefore = earlier.setting("ui_nav");
    earlier.close();
    for (const [args, expected] of cases) {
      const answer = await s.agent.call("open_screen", args);
      assert.match(answer.error ?? "", expected, JSON.stringify(args));
      assert.doesNotMatch(answer.error, /\n/);
    }
    const file = readFile(s.ws.db);
    assert.deepEqual(file.setting("ui_nav"), navBefore, "nothing written by refused calls");
    file.close();
    assert.match((await s.agent.call("no_such_tool")).error, /no tool no_such_tool/);
  });

  test("impossible days and times are refused as Dec 32 and 25:00 are", async () => {
    const at = (start) => ({ text: "Block it?", action: "focus-block", payload: { start, end: "2026-12-16T11:00:00+01:00" } });
    const attention = (when) => ({ items: [{ channel: "c", author: "a", at: when, text: "t" }] });
    const cases = [
      ["create_proposal", at("2026-12-32T10:00:00+01:00"), /time with its offset/],
      ["create_proposal", at("2026-12-15T25:00:00+01:00"), /time with its offset/],
      ["create_proposal", at("2026-02-30T10:00:00+01:00"), /time with its offset/],
      ["create_proposal", at("2026-12-15T24:00:00Z"), /time with its offset/],
      ["create_proposal", at("2027-02-29T10:00:00+01:00"), /time with its offset/],
      ["create_proposal", at("0000-12-15T10:00:00+01:00"), /time with its offset/],
      ["create_proposal", at("2026-12-15T10:00:00+24:00"), /time with its offset/],
      ["report_attention_items", attention("2027-02-29"), /time with its offset/],
      ["report_attention_items", attention("2026-04-31T09:00:00Z"), /time with its offset/],
      ["open_screen", { view: "calendar", date: "2027-02-29" }, /date YYYY-MM-DD/],
      ["open_screen", { view: "calendar", date: "0000-01-01" }, /date YYYY-MM-DD/],
      ["add_commitment", { items: [{ text: "t", kind: "Commitment", dueDate: "2026-06-31" }] }, /date YYYY-MM-DD/],
    ];
    for (const [tool, args, expected] of cases) {
      assert.match((await s.agent.call(tool, args)).error ?? "", expected, JSON.stringify(args));
    }
    // Days that exist still pass: Feb 29 of a leap year, the last second of a day.
    assert.equal((await s.agent.call("open_screen", { view: "calendar", date: "2028-02-29" })).ok, true);
    const late = await s.agent.call("report_attention_items", attention("2026-12-15T23:59:59.5+14:00"));
    assert.equal(late.added, 1, late.error);
  });

  test("arguments that are not an object get one sentence; null stands for none", async () => {
    const server = rawServer(s.ws.db);
    try {
      await server.start();
      for (const args of ["today", 7, [{ view: "today" }], true]) {
        const reply = await server.request("tools/call", { name: "open_screen", arguments: args });
        assert.equal(reply.result?.isError, true, JSON.stringify(reply));
        assert.deepEqual(reply.result.content, [{ type: "text", text: "The arguments of a tool call must be an object of named values." }]);
      }
      const none = await server.request("tools/call", { name: "get_overview", arguments: null });
      assert.equal(none.result?.isError, undefined, JSON.stringify(none));
    } finally {
      await server.close();
    }
  });

  test("a message over the transport's buffer ends the server with a sentence, never mute", async () => {
    const server = rawServer(s.ws.db);
    await server.start();
    // A long message within the buffer is read and answered.
    const long = await server.request("tools/call", {
      name: "import_note",
      arguments: { title: "t", source: "s", text: "x".repeat(9 * 1024 * 1024) },
    });
    assert.match(long.result?.content?.[0]?.text ?? "", /text is longer than 200000 characters/);
    const huge = JSON.stringify({
      jsonrpc: "2.0",
      id: 99,
      method: "tools/call",
      params: { name: "import_note", arguments: { title: "t", source: "s", text: "x".repeat(11 * 1024 * 1024) } },
    });
    server.child.stdin.write(`${huge}\n`);
    let timer;
    const mute = new Promise((r) => {
      timer = setTimeout(() => r(null), 60000);
    });
    const ended = await Promise.race([server.exited, mute]);
    clearTimeout(timer);
    if (!ended) server.child.kill();
    assert.ok(ended, "the server neither answered nor stopped");
    assert.equal(ended.code, 1);
    assert.match(ended.err, /zarn tool server: a message longer than 10 MiB arrived, more than it reads at once; it stops\.\n$/);
  });

  test("open_screen writes the navigation request", async () => {
    const before = Date.now();
    const answer = await s.agent.call("open_screen", { view: "calendar", date: "2026-12-15", focus: "acme" });
    assert.equal(answer.ok, true);
    const file = readFile(s.ws.db);
    const nav = file.setting("ui_nav");
    file.close();
    assert.equal(nav.view, "calendar");
    assert.deepEqual(nav.params, { date: "2026-12-15", focus: "acme" });
    assert.ok(nav.at >= before);
  });

  test("a per-company agent cannot point at another company", async () => {
    const agent = await connect(s.ws.db, { agentId: "cal-acme", companyId: "acme" });
    try {
      assert.match((await agent.call("open_screen", { view: "calendar", focus: "globex" })).error, /acme only/);
      assert.equal((await agent.call("open_screen", { view: "calendar", focus: "acme" })).ok, true);
    } finally {
      await agent.close();
    }
  });

  test("a company agent refused another company's read is told it cannot read, a write that it cannot write", async () => {
    const agent = await connect(s.ws.db, { agentId: "cal-acme", companyId: "acme" });
    const cannotRead = /^This agent works for acme only and cannot read what belongs to globex\.$/;
    const cannotWrite = /^This agent works for acme only and cannot write for globex\.$/;
    const cases = [
      ["get_calendar_task", { co: "globex" }, cannotRead],
      ["get_calendar_watch", { co: "globex" }, cannotRead],
      ["preview_rules", { co: "globex", rules: [] }, cannotRead],
      ["report_calendar_watch", { co: "globex", events: [] }, cannotWrite],
      ["report_calendar_events", { co: "globex", events: [] }, cannotWrite],
      ["import_note", { title: "t", text: "t", source: "dictation", co: "globex" }, cannotWrite],
    ];
    try {
      for (const [tool, args, expected] of cases) assert.match((await agent.call(tool, args)).error ?? "", expected, tool);
    } finally {
      await agent.close();
    }
  });
});
