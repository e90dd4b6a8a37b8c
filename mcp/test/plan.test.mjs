import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { connect, makeWorkspace, openHost, readFile } from "./support/workspace.mjs";
import { fixture } from "./support/fixture.mjs";
import { mirrorDecisionKey } from "../src/calendar/mirror.mjs";
import { freeWindows } from "../src/tools/plan.mjs";

// Next week, so that no window is cut short by the clock.
function nextMonday() {
  const t = new Date();
  const d = new Date(Date.UTC(t.getUTCFullYear(), t.getUTCMonth(), t.getUTCDate()));
  d.setUTCDate(d.getUTCDate() + 7 - ((d.getUTCDay() + 6) % 7));
  return d.toISOString().slice(0, 10);
}
const plus = (date, days) => new Date(Date.parse(`${date}T00:00:00Z`) + days * 86400000).toISOString().slice(0, 10);

describe("the week plan", () => {
  let ws;
  let plan;
  const monday = nextMonday();
  before(async () => {
    const snapshot = fixture();
    snapshot.events = [
      {
        id: "ev-busy",
        co: "globex",
        title: "Globex offsite",
        start: `${monday}T08:00:00+00:00`,
        end: `${monday}T12:00:00+00:00`,
        kind: "meeting",
      },
      {
        id: "ev-pricing",
        co: "acme",
        title: "Pricing review",
        start: `${plus(monday, 1)}T09:00:00+00:00`,
        end: `${plus(monday, 1)}T10:00:00+00:00`,
        kind: "meeting",
      },
    ];
    snapshot.commitments = [
      {
        id: "cm-deck",
        co: "acme",
        status: "confirmed",
        kind: "Commitment",
        text: "Finish the pricing deck",
        dueDate: plus(monday, 2),
        sort: 1,
      },
      { id: "cm-later", co: "acme", status: "confirmed", kind: "Commitment", text: "Plan the offsite", dueDate: plus(monday, 30), sort: 2 },
    ];
    ws = await makeWorkspace(snapshot);
    plan = await connect(ws.db, { agentId: "plan" });
  });
  after(async () => {
    await plan.close();
    ws.cleanup();
  });

  test("free windows skip every company's meetings, and the draft uses the first that fits", async () => {
    const week = await plan.call("get_week_plan", { weekOf: plus(monday, 3) });
    assert.deepEqual(week.week, { start: monday, end: plus(monday, 6) });
    assert.deepEqual(week.freeWindows[0], { start: `${monday}T12:00:00+00:00`, end: `${monday}T18:00:00+00:00`, minutes: 360 });
    assert.equal(week.freeWindows.length, 6);
    assert.deepEqual(
      week.draft.map((d) => [d.commitmentId, d.start, d.end]),
      [["cm-deck", `${monday}T12:00:00+00:00`, `${monday}T13:00:00+00:00`]],
    );
    assert.deepEqual(
      week.maybeCovered.map((c) => [c.id, c.meetings.map((m) => m.id)]),
      [["cm-deck", ["ev-pricing"]]],
    );
  });

  test("a company's agent plans around the user's other meetings without learning their times", async () => {
    const day = (n, hhmm) => `${plus(monday, n)}T${hhmm}:00+00:00`;
    const meeting = (id, co, n, from, to, extra = {}) => ({
      id,
      co,
      title: id,
      start: day(n, from),
      end: day(n, to),
      kind: "meeting",
      externalId: id,
      calendarId: "primary",
      ...extra,
    });
    const file = await makeWorkspace({
      ...fixture(),
      events: [
        meeting("acme-own", "acme", 0, "09:00", "10:00"),
        meeting("globex-kept", "globex", 0, "13:00", "14:00"),
        meeting("globex-skipped", "globex", 1, "11:00", "11:30"),
        meeting("hub-private", "home", 2, "15:00", "16:00"),
        meeting("globex-busy-copy", "globex", 3, "10:00", "11:00", { kind: "busy", tag: "zdx:abc" }),
      ],
      commitments: [],
      settings: { ...fixture().settings, mirror_decisions: { [mirrorDecisionKey("globex", "globex-skipped")]: "skip" } },
    });
    const acme = await connect(file.db, { agentId: "cal-acme", companyId: "acme" });
    const chief = await connect(file.db);
    try {
      const span = (w) => `${w.start.slice(0, 16)}–${w.end.slice(11, 16)}`;
      const week = await acme.call("get_week_plan", { weekOf: monday });
      assert.deepEqual(week.freeWindows.map(span), [
        `${plus(monday, 0)}T08:00–09:00`,
        `${plus(monday, 0)}T10:00–13:00`,
        `${plus(monday, 0)}T14:00–18:00`,
        `${plus(monday, 4)}T08:00–18:00`,
      ]);
      // The chief of staff sees every company: the same hours, cut at every meeting.
      const all = await chief.call("get_week_plan", { weekOf: monday });
      assert.ok(all.freeWindows.map(span).includes(`${plus(monday, 1)}T11:30–18:00`));
    } finally {
      await acme.close();
      await chief.close();
      file.cleanup();
    }
  });

  test("focus blocks start on whole minutes: from the next quarter hour today, at a meeting's end later", async () => {
    const day = "2026-12-15";
    const at = (hhmmss, zone = "Z") => Date.parse(`${day}T${hhmmss}${zone}`);
    const rules = { workStart: "08:00", workEnd: "18:00" };
    const cases = [
      // [now, meetings, first two window starts]
      [at("09:07:15"), [], ["09:15:00"]],
      [at("09:00:00"), [], ["09:00:00"]],
      [at("06:00:00"), [[at("08:00:00"), at("10:50:30")]], ["10:51:00"]],
      [at("09:07:15"), [[at("09:30:00"), at("11:20:59.500")]], ["11:21:00"]],
    ];
    for (const [now, meetings, starts] of cases) {
      const busy = meetings.map(([start, end]) => ({ start, end }));
      const windows = freeWindows([day], busy, rules, "UTC", now);
      assert.deepEqual(
        windows.map((w) => new Date(w.start).toISOString().slice(11, 19)),
        starts,
        new Date(now).toISOString(),
      );
    }
    // A zone half an hour off UTC keeps its quarter hours.
    const kolkata = freeWindows([day], [], rules, "Asia/Kolkata", at("09:07:15", "+05:30"));
    assert.equal(kolkata[0].start, at("09:15:00", "+05:30"));
  });

  test("a meeting that ends at odd seconds leaves a draft on the next whole minute, whose title can be filed", async () => {
    const tuesday = plus(monday, 1);
    const file = await makeWorkspace({
      ...fixture(),
      events: [
        {
          id: "ev-full",
          co: "globex",
          title: "All day",
          start: `${monday}T08:00:00+00:00`,
          end: `${monday}T18:00:00+00:00`,
          kind: "meeting",
        },
        {
          id: "ev-odd",
          co: "globex",
          title: "Runs over",
          start: `${tuesday}T08:00:00+00:00`,
          end: `${tuesday}T09:07:15+00:00`,
          kind: "meeting",
        },
      ],
      // The draft's title is cut at 120 characters, never inside one.
      commitments: [
        { id: "cm-odd", co: "acme", status: "confirmed", kind: "Commitment", text: `${"x".repeat(112)}🎉🎉`, dueDate: tuesday, sort: 1 },
      ],
    });
    const agent = await connect(file.db, { agentId: "plan" });
    try {
      const week = await agent.call("get_week_plan", { weekOf: tuesday });
      assert.deepEqual(
        week.draft.map((d) => [d.commitmentId, d.start, d.end]),
        [["cm-odd", `${tuesday}T09:08:00+00:00`, `${tuesday}T10:08:00+00:00`]],
      );
      const [{ title, start, end }] = week.draft;
      assert.equal(title, `Focus: ${"x".repeat(112)}🎉`);
      assert.equal(
        (
          await agent.call("create_proposal", {
            text: "Block it?",
            action: "focus-block",
            payload: { commitmentId: "cm-odd", title, start, end },
          })
        ).error,
        undefined,
      );
    } finally {
      await agent.close();
      file.cleanup();
    }
  });

  test("a meeting link approved in the app covers the commitment", async () => {
    const { proposal } = await plan.call("propose_meeting_link", {
      commitmentId: "cm-deck",
      eventId: "ev-pricing",
      reason: "The pricing review is where the deck gets finished.",
    });
    assert.equal(proposal.action, "commitment-cover");
    assert.equal(
      (await plan.call("propose_meeting_link", { commitmentId: "cm-deck", eventId: "ev-pricing", reason: "again" })).duplicate,
      true,
    );
    assert.match(
      (await plan.call("propose_meeting_link", { commitmentId: "cm-deck", eventId: "ev-busy", reason: "x" })).error,
      /another company/,
    );
    const host = openHost(ws.home);
    assert.equal((await host.call("decide_proposal", { id: proposal.id, approve: true })).ok, true);
    await host.close();
    const file = readFile(ws.db);
    const deck = file.docs("commitments").find((c) => c.id === "cm-deck");
    file.close();
    assert.deepEqual(deck.coveredBy, { eventId: "ev-pricing", title: "Pricing review", start: `${plus(monday, 1)}T09:00:00+00:00` });
    const week = await plan.call("get_week_plan", { weekOf: monday });
    assert.deepEqual(week.draft, [], "a covered commitment needs no focus block");
    assert.deepEqual(week.maybeCovered, []);
  });
});
