import { describe, expect, it } from "vitest";
import {
  collectInboxItems,
  diffNotified,
  inQuietHours,
  lastMessageItem,
  noticeBatch,
  shortenText,
  withInboxItem,
  type InboxItem,
} from "../../src/model/commitments/notices";
import type { WorkspaceState } from "../../src/model/core/records";

const ws = (parts: Partial<WorkspaceState>): WorkspaceState => ({ settings: {}, running: [], ...parts }) as WorkspaceState;
const item = (id: string, at = ""): InboxItem => ({ id, kind: "decision", from: id, text: id, at, co: null, go: {} });

describe("inbox items", () => {
  it("gathers one item per source with its id, sender, text and place", () => {
    const items = collectInboxItems(
      ws({
        proposals: [
          { id: "p1", agentId: "a1", text: "Move  the\nreview?", createdAt: "2027-03-03T09:00:00+01:00" },
          { id: "p2", status: "approved", text: "done" },
        ],
        roadmaps: [{ id: "rm-1", name: "Atlas", draft: { summary: "", draftedAt: "2027-03-03T07:00:00Z" } }],
        program_updates: [{ id: "pu-1", roadmapId: "gone", status: "draft", period: "Week 9" }],
        agents: [
          { id: "a1", name: "Scout", lastError: "token expired" },
          { id: "a2", name: "Clerk", lastError: "disk full" },
        ],
        runs: [
          { id: "r1", agentId: "a1", status: "ok", endedAt: "2027-03-02T10:00:00Z" },
          { id: "r2", agentId: "a1", status: "error", reason: "Morning pass", endedAt: "2027-03-03T06:00:00Z" },
          { id: "r3", agentId: "a1", status: "running", startedAt: "2027-03-03T09:30:00Z" },
        ],
        attention: [{ id: "at1", status: "new", author: "Kim", channel: "#ops", text: "ping", at: "2027-03-03T05:00:00Z" }],
        messages: [{ id: "m1", from: "quenby", text: "All set.", sort: 2, at: "2027-03-03T04:00:00Z" }],
      }),
    );
    expect(items.map((i) => [i.id, i.from, i.text])).toEqual([
      // 09:00+01:00 is 08:00Z: later than the draft at 07:00Z although it sorts first as text.
      ["proposal:p1", "Scout", "Move the review?"],
      ["draft:rm-1:0", "Roadmap agent", "A plan for Atlas is waiting for your OK — review it in Context"],
      ["run:r2", "Scout", "Morning pass failed"],
      ["attention:at1", "Kim · #ops", "ping"],
      ["message:m1", "Quenby", "All set."],
      ["agent:a2:disk full", "Clerk", "disk full"],
      ["update:pu-1", "Roadmap agent", "An update for a program is ready to review — Week 9"],
    ]);
    expect(items.find((i) => i.id === "draft:rm-1:0")?.go).toEqual({ view: "plan", planId: "rm-1", planTab: "context" });
  });

  it("leaves out the chief of staff's message while the panel is open", () => {
    const w = ws({ messages: [{ id: "m1", from: "quenby", text: "Hi", sort: 1 }] });
    expect(collectInboxItems(w, { quenbyOpen: true })).toEqual([]);
    expect(collectInboxItems(w).map((i) => i.id)).toEqual(["message:m1"]);
  });

  // Opening and closing the panel puts the last message into the open panel's items: the same
  // list as collecting them all again, wherever the message falls among them.
  it.each([
    ["newest", "2027-03-03T12:00:00Z"],
    ["oldest", "2027-03-01T00:00:00Z"],
    ["between", "2027-03-03T06:30:00Z"],
    ["tied with a proposal, before it by id", "2027-03-03T08:00:00Z"],
    ["tied with an attention item, after it by id", "2027-03-03T05:00:00Z"],
    ["without a time", ""],
    ["with an unreadable time", "soon"],
  ])("puts the last message %s where a full collection does", (_name, at) => {
    const w = ws({
      proposals: [
        { id: "p1", agentId: "a1", text: "One", createdAt: "2027-03-03T09:00:00+01:00" },
        { id: "p2", agentId: "a1", text: "Two", createdAt: "2027-03-02T09:00:00Z" },
        { id: "p3", agentId: "a1", text: "Three" },
      ],
      agents: [{ id: "a1", name: "Scout", lastError: "token expired" }],
      attention: [{ id: "zz", status: "new", author: "Kim", channel: "#ops", text: "ping", at: "2027-03-03T05:00:00Z" }],
      messages: [
        { id: "m0", from: "user", text: "Hi", sort: 1, at: "2027-03-01T00:00:00Z" },
        { id: "m1", from: "quenby", text: "All set.", sort: 2, at },
      ],
    });
    const message = lastMessageItem(w)!;
    expect(withInboxItem(collectInboxItems(w, { quenbyOpen: true }), message)).toEqual(collectInboxItems(w));
  });

  it("finds no last message to add when the user spoke last", () => {
    expect(
      lastMessageItem(
        ws({
          messages: [
            { id: "m1", from: "quenby", text: "Hi", sort: 1 },
            { id: "m2", from: "user", text: "Ok", sort: 2 },
          ],
        }),
      ),
    ).toBeNull();
  });

  it("takes failed runs of existing agents only", () => {
    const w = ws({
      agents: [{ id: "a1", name: "Scout" }],
      runs: [
        { id: "r1", agentId: "a1", status: "error", endedAt: "2027-03-03T06:00:00Z" },
        { id: "r2", agentId: "deleted", agent: "Old helper", status: "error", endedAt: "2027-03-03T07:00:00Z" },
      ],
    });
    expect(collectInboxItems(w).map((i) => [i.id, i.go])).toEqual([["run:r1", { view: "agent", agentId: "a1" }]]);
  });

  it.each([
    ["  a \t b  ", "a b"],
    ["x".repeat(120), "x".repeat(120)],
    ["x".repeat(121), `${"x".repeat(119)}…`],
  ])("shortens %j", (text, expected) => {
    expect(shortenText(text)).toBe(expected);
  });
});

describe("seen ids", () => {
  it("posts nothing on a first run and stores the ids", () => {
    expect(diffNotified([item("a"), item("b")], undefined)).toEqual({ fresh: [], seen: ["a", "b"] });
  });

  it("keeps the stored order, drops gone ids and counts a returning item fresh", () => {
    const { fresh, seen } = diffNotified([item("c"), item("a")], ["a", "b"]);
    expect(fresh.map((i) => i.id)).toEqual(["c"]);
    expect(seen).toEqual(["a", "c"]);
    expect(diffNotified([item("b")], ["a"]).fresh.map((i) => i.id)).toEqual(["b"]);
  });

  it("settles with more than 500 items waiting", () => {
    const many = Array.from({ length: 501 }, (_, n) => item(`i${String(n).padStart(3, "0")}`));
    const first = diffNotified(many, []);
    expect(first.seen).toHaveLength(500);
    const second = diffNotified(many, first.seen);
    expect(second.fresh).toEqual([]);
    expect(second.seen).toEqual(first.seen);
  });
});

describe("quiet hours and the notice batch", () => {
  const at = (h: number, m: number) => h * 60 + m;
  it.each([
    [at(23, 30), "20:00", "07:00", true],
    [at(6, 59), "20:00", "07:00", true],
    [at(7, 0), "20:00", "07:00", false],
    [at(9, 0), "09:00", "09:00", false],
    [at(23, 0), "25:00", "07:00", false],
    [at(12, 0), "9:00", "17:00", true],
    [at(12, 0), "9:0", "17:00", false],
  ])("%i minutes with %s–%s: %s", (time, start, end, quiet) => {
    expect(inQuietHours(time, start, end)).toBe(quiet);
  });

  it.each([
    [5, ["i0", "i1", "i2", "and 2 more waiting for you."]],
    [4, ["i0", "i1", "i2", "and 1 more waiting for you."]],
    [3, ["i0", "i1", "i2"]],
  ])("%i fresh items", (n, bodies) => {
    const batch = noticeBatch(Array.from({ length: n }, (_, k) => item(`i${k}`)));
    expect(batch.map((b) => b.body)).toEqual(bodies);
    if (n > 3) expect(batch[3]?.title).toBe("Zarn");
  });
});
