import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { connect, readFile, useWorkspace } from "./support/workspace.mjs";
import { fixture } from "./support/fixture.mjs";

describe("notes and memory", () => {
  const s = useWorkspace({ before, after }, fixture, { agentId: "notes" });

  test("import_note stores a note once per source id", async () => {
    const args = { title: "Standup", text: "Line one.\nLine two.", date: "2026-12-15", co: "acme", source: "dictation", externalId: "d-1" };
    const first = await s.agent.call("import_note", args);
    const second = await s.agent.call("import_note", { ...args, text: "changed" });
    assert.equal(first.imported, true);
    assert.equal(second.imported, false);
    assert.equal(second.note.id, first.note.id);
    const file = readFile(s.ws.db);
    const note = file.docs("notes").find((n) => n.id === first.note.id);
    file.close();
    assert.match(note.id, /^note-acme-[0-9a-z]+$/);
    assert.deepEqual(
      { ...note, sort: 0 },
      {
        id: note.id,
        co: "acme",
        projectId: null,
        title: "Standup",
        date: "2026-12-15",
        text: "Line one.\nLine two.",
        lines: 2,
        analyzed: false,
        source: "dictation",
        sort: 0,
        writer: "notes",
      },
    );
  });

  test("a record names only a project of its own company, and one of no company takes the project's", async () => {
    const note = { title: "Terms call", text: "Terms.", source: "dictation" };
    const chief = await connect(s.ws.db);
    const refused = [
      [s.agent, "import_note", { ...note, co: "acme", projectId: "prj-infra", externalId: "p-1" }],
      [chief, "add_commitment", { items: [{ text: "Send terms", kind: "Commitment", co: "acme", project: "prj-infra" }] }],
    ];
    for (const [agent, tool, args] of refused)
      assert.equal((await agent.call(tool, args)).error, "The project prj-infra is not one of acme's.", tool);
    await chief.close();
    const taken = await s.agent.call("import_note", { ...note, projectId: "prj-infra", externalId: "p-2" });
    const file = readFile(s.ws.db);
    const stored = file.docs("notes").find((n) => n.id === taken.note.id);
    const wrong = file.docs("notes").filter((n) => n.co === "acme" && n.projectId === "prj-infra");
    file.close();
    assert.equal(stored.co, "globex");
    assert.deepEqual(wrong, []);
  });

  test("pending notes come with numbered lines, and the analysis files candidates", async () => {
    const { notes: pending } = await s.agent.call("get_pending_notes");
    const launch = pending.find((n) => n.id === "note-a1");
    assert.deepEqual(launch.lines[1], { n: 2, text: "I will send the pricing deck by Wednesday." });
    assert.ok(!pending.some((n) => n.id === "note-g1"), "analysed notes are not pending");

    const bad = await s.agent.call("report_note_analysis", {
      noteId: "note-a1",
      summary: "s",
      decisions: [],
      people: [],
      commitments: [{ text: "Send the deck", kind: "Commitment", line: 1, quote: "I will send the pricing deck by Wednesday." }],
    });
    assert.match(bad.error, /not on line 1/);

    const report = {
      noteId: "note-a1",
      summary: "Launch is in January.",
      decisions: ["Ship in January"],
      people: ["Ana"],
      commitments: [
        {
          text: "Send the pricing deck",
          kind: "Commitment",
          line: 2,
          quote: "I will send the pricing deck by Wednesday.",
          dueDate: "2026-12-16",
        },
      ],
    };
    const { commitments } = await s.agent.call("report_note_analysis", report);
    assert.equal(commitments.length, 1);
    // Reported again (the user asked for a new analysis): the undecided suggestion is replaced, not doubled.
    await s.agent.call("report_note_analysis", report);
    const file = readFile(s.ws.db);
    const note = file.docs("notes").find((n) => n.id === "note-a1");
    const found = file.docs("commitments").filter((c) => c.noteId === "note-a1");
    file.close();
    assert.equal(note.analyzed, true);
    assert.equal(note.summary, "Launch is in January.");
    assert.equal(note.text.startsWith("Ana:"), true, "the note's own fields stay");
    assert.equal(found.length, 1);
    assert.equal(found[0].status, "candidate");
    assert.equal(found[0].co, "acme");
    assert.equal(found[0].project, "prj-launch");
    assert.equal(found[0].source, "Launch sync · line 2");
    assert.equal(found[0].evidence, "I will send the pricing deck by Wednesday.");
  });

  test("get_note and recall answer from the notes in scope", async () => {
    const chief = await connect(s.ws.db);
    const acme = await connect(s.ws.db, { agentId: "cal-acme", companyId: "acme" });
    try {
      const note = await chief.call("get_note", { title: "merger" });
      assert.equal(note.id, "note-g1");
      const { matches } = await chief.call("recall", { query: "merger terms" });
      assert.equal(matches[0].noteId, "note-g1");
      assert.equal(matches[0].line, 1);
      assert.match((await acme.call("get_note", { id: "note-g1" })).error, /no note note-g1/);
      assert.equal((await acme.call("recall", { query: "merger terms" })).count, 0);
      assert.equal(
        (await acme.call("get_pending_notes")).notes.every((n) => n.co === "acme"),
        true,
      );
    } finally {
      await chief.close();
      await acme.close();
    }
  });

  test("recall finds what was said in any script, short words and words without spaces too", async () => {
    const chief = await connect(s.ws.db);
    try {
      const text = "Agenda.\n来週の会議で予算を決める。\nБюджет утвердили в пятницу.\nИИ поможет с отчётом.\nWe ship the AI pilot.";
      assert.equal(
        (await chief.call("import_note", { title: "Mixed", text, source: "test", externalId: "mixed", co: "acme" })).imported,
        true,
      );
      const cases = [
        ["予算", 2],
        ["会議の予算は？", 2],
        ["бюджет", 3],
        ["Когда утвердили бюджет?", 3],
        ["ИИ", 4],
        ["AI", 5],
      ];
      for (const [query, line] of cases) {
        const answer = await chief.call("recall", { query });
        assert.equal(answer.error, undefined, `${query}: ${answer.error}`);
        assert.deepEqual([answer.matches[0]?.title, answer.matches[0]?.line], ["Mixed", line], query);
      }
      assert.equal((await chief.call("recall", { query: "?!" })).error, "Ask with at least one word.");
    } finally {
      await chief.close();
    }
  });
});
