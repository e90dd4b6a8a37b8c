// A company's meetings of the week and of today, counted by the instant they start, whatever
// the offset they were written with.
import { DateTime } from "luxon";
import { describe, expect, it } from "vitest";
import { buildViewModel, createModelMemo } from "../../src/model/shell/view-model";
import { spyActions } from "../fixtures/model";
import { COMPANIES, ws } from "../fixtures/workspace";

const ZONE = "Pacific/Auckland";
const nowMs = DateTime.fromISO("2026-09-16T11:00", { zone: ZONE }).toMillis();
const meeting = (id: string, start: string) => ({ id, co: "acme", kind: "meeting", title: "Review", start, end: start });

describe("companies, meetings at the edges of the week", () => {
  it.each([
    // Monday 00:30 in Auckland is Sunday in UTC; its Sunday 23:30 is Monday at +14:00.
    ["the first minutes of Monday written in UTC", "2026-09-13T12:30:00Z", 1, 0],
    ["the last hour of Sunday written in UTC", "2026-09-20T10:30:00Z", 1, 0],
    ["the last hour of Sunday written fourteen hours ahead", "2026-09-21T01:30:00+14:00", 1, 0],
    ["the Sunday before, in its own offset", "2026-09-13T23:30:00+12:00", 0, 0],
    ["today written a day behind in UTC", "2026-09-15T22:00:00Z", 1, 1],
    ["a week later", "2026-09-21T00:30:00+12:00", 0, 0],
  ])("%s", (_name, start, week, today) => {
    const workspace = ws({ companies: [COMPANIES.acme], events: [meeting("m1", start)], settings: { profile: { timeZone: ZONE } } });
    for (const memo of [undefined, createModelMemo()]) {
      const card = buildViewModel(workspace, { view: "companies" }, spyActions(), { nowMs, systemZone: "UTC", memo }).companiesScreen!
        .cards[0]!;
      expect([card.meetings, card.today === "Nothing today" ? 0 : 1]).toEqual([week, today]);
    }
  });
});
