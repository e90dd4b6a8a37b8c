import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { connect, readFile, useWorkspace } from "./support/workspace.mjs";
import { fixture } from "./support/fixture.mjs";

describe("the day: attention, brief, playbooks", () => {
  const s = useWorkspace({ before, after }, fixture, { agentId: "today" });

  test("attention items are stored once each, as new", async () => {
    const attention = await connect(s.ws.db, { agentId: "attention" });
    try {
      const task = await attention.call("get_attention_task");
      assert.ok(Date.parse(task.to) - Date.parse(task.from) <= 86400000);
      const items = [
        {
          channel: "#launch",
          author: "Ana",
          at: "2026-12-15T09:12:00+00:00",
          text: "Can you review?",
          link: "https://chat.example/p1",
          co: "acme",
        },
        { channel: "Bo", author: "Bo", at: "2026-12-15T09:30:00+00:00", text: "Ping" },
      ];
      assert.deepEqual(await attention.call("report_attention_items", { items }), { added: 2, known: 0 });
      assert.deepEqual(await attention.call("report_attention_items", { items }), { added: 0, known: 2 });
      assert.match(
        (await attention.call("report_attention_items", { items: [{ ...items[0], at: "yesterday" }] })).error,
        /items\[0\]\.at must be a time with its offset/,
      );
      const file = readFile(s.ws.db);
      const stored = file.docs("attention");
      file.close();
      assert.equal(stored.length, 2);
      assert.deepEqual(
        stored.map((a) => a.status),
        ["new", "new"],
      );
      assert.equal(stored[0].co, "acme");
      assert.equal(stored[0].link, "https://chat.example/p1");
    } finally {
      await attention.close();
    }
  });

  test("the brief and the playbooks land where the Today screen reads them", async () => {
    const context = await s.agent.call("get_today_context", { date: "2026-12-15" });
    assert.deepEqual(
      context.blocks.map((b) => b.id),
      ["ev-a1", "ev-g1"],
    );
    assert.deepEqual(
      context.otherBlockIds.map((b) => b.id),
      ["gap-ev-g1", "wrap"],
    );

    await s.agent.call("save_brief", { date: "2026-12-15", headlines: ["One", "Two", "Three"] });
    const steps = [
      { t: "Read the deck", min: 10 },
      { t: "Agree the agenda", d: "with Ana", min: 5 },
      { t: "Walk in", min: 1 },
    ];
    const saved = await s.agent.call("save_playbooks", {
      playbooks: [
        { id: "ev-a1", steps, prep: ["Deck"] },
        { id: "wrap", steps },
      ],
    });
    assert.deepEqual(saved, { saved: ["ev-a1", "wrap"], skipped: [] });
    const again = await s.agent.call("save_playbooks", { playbooks: [{ id: "ev-a1", steps: [{ t: "Other", min: 3 }] }] });
    assert.deepEqual(again, { saved: [], skipped: ["ev-a1"] });
    assert.match((await s.agent.call("save_playbooks", { playbooks: [{ id: "ev-none", steps }] })).error, /no block ev-none/);

    const file = readFile(s.ws.db);
    const brief = file.setting("brief");
    const playbook = file.docs("playbooks").find((p) => p.id === "ev-a1");
    file.close();
    assert.equal(brief.date, "2026-12-15");
    assert.deepEqual(brief.headlines, ["One", "Two", "Three"]);
    assert.deepEqual(playbook, { id: "ev-a1", steps, prep: ["Deck"], done: [] });
    assert.equal((await s.agent.call("get_today_context", { date: "2026-12-15" })).blocks[0].hasPlaybook, true);
  });
});
