import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { connect, readFile, useWorkspace } from "./support/workspace.mjs";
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
    for (const [args, expected] of cases) {
      const answer = await s.agent.call("open_screen", args);
      assert.match(answer.error ?? "", expected, JSON.stringify(args));
      assert.doesNotMatch(answer.error, /\n/);
    }
    const file = readFile(s.ws.db);
    assert.equal(file.setting("ui_nav"), undefined, "nothing written by refused calls");
    file.close();
    assert.match((await s.agent.call("no_such_tool")).error, /no tool no_such_tool/);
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
});
