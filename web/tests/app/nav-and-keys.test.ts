import { DateTime } from "luxon";
import { describe, expect, it } from "vitest";
import { escapePatch, keyCommand } from "../../src/app/keys";
import { followNav, navWeekOffset } from "../../src/app/nav";
import { openingUiState } from "../../src/app/ui-state";

const at = (iso: string, zone: string) => DateTime.fromISO(iso, { zone }).toMillis();

describe("navWeekOffset", () => {
  const rows: [string, string, string, string, number][] = [
    // label, now, date, zone, weeks
    ["a date this week", "2027-03-03T10:00", "2027-03-05", "UTC", 0],
    ["next week", "2027-03-03T10:00", "2027-03-08", "UTC", 1],
    ["last week", "2027-03-03T10:00", "2027-02-26", "UTC", -1],
    ["Saturday, a date earlier that week", "2027-03-06T10:00", "2027-03-03", "UTC", -1],
    ["Sunday, a date in the coming week", "2027-03-07T10:00", "2027-03-09", "UTC", 0],
    [
      "the zone decides the day: Friday night in UTC is Saturday in Kiritimati",
      "2027-03-05T20:00Z",
      "2027-03-04",
      "Pacific/Kiritimati",
      -1,
    ],
    ["across a DST change", "2026-10-21T10:00", "2026-10-28", "Europe/Berlin", 1],
    ["a full time as the date", "2027-03-03T10:00", "2027-03-17T23:00:00+14:00", "Pacific/Kiritimati", 2],
    ["an unreadable date", "2027-03-03T10:00", "soon", "UTC", 0],
  ];
  it.each(rows)("%s", (_label, now, date, zone, weeks) => {
    expect(navWeekOffset(date, at(now, zone), zone)).toBe(weeks);
  });
});

describe("followNav", () => {
  const NOW = at("2027-03-03T10:00", "UTC");

  it.each([
    ["no request", undefined],
    ["the same at as the last followed", { at: 100, view: "plan" }],
    ["an older request", { at: 50, view: "plan" }],
    ["an at that is not a number", { at: "200", view: "plan" }],
  ])("ignores %s", (_label, nav) => {
    expect(followNav(nav, 100, { mode: "light" }, NOW, "UTC")).toBeNull();
  });

  it("opens a screen with the week of the date and the other params", () => {
    const outcome = followNav(
      { at: 200, view: "calendar", params: { date: "2027-03-10", calView: "tolvane" } },
      100,
      undefined,
      NOW,
      "UTC",
    );
    expect(outcome).toEqual({
      at: 200,
      appearance: null,
      ui: { view: "calendar", weekOffset: 1, eventId: null, cmdOpen: false, calView: "tolvane" },
    });
  });

  it("leaves God's eye for another screen, back to the stored mode", () => {
    expect(followNav({ at: 200, view: "flow" }, 100, { mode: "god", back: "dark" }, NOW, "UTC")?.appearance).toEqual({ mode: "dark" });
    expect(followNav({ at: 200, view: "flow" }, 100, { mode: "god" }, NOW, "UTC")?.appearance).toEqual({ mode: "light" });
  });

  it("enters God's eye, remembering the mode to return to", () => {
    const outcome = followNav({ at: 200, view: "god", params: { godScene: "week" } }, 100, { mode: "dark" }, NOW, "UTC");
    expect(outcome?.appearance).toEqual({ mode: "god", back: "dark" });
    expect(outcome?.ui).toEqual({ eventId: null, cmdOpen: false, quenbyOpen: false, godScene: "week" });
    expect(followNav({ at: 200, view: "god" }, 100, { mode: "god", back: "light" }, NOW, "UTC")?.appearance).toBeNull();
  });
});

describe("keyCommand", () => {
  const press = (key: string, extra: Partial<Parameters<typeof keyCommand>[0]> = {}) => ({
    key,
    metaKey: false,
    ctrlKey: false,
    shiftKey: false,
    ...extra,
  });
  it.each([
    ["Ctrl+Z undoes", press("z", { ctrlKey: true }), "light", "undo"],
    ["Meta+Z undoes", press("z", { metaKey: true }), "light", "undo"],
    ["Ctrl+Shift+Z does not", press("Z", { ctrlKey: true, shiftKey: true }), "light", null],
    ["Ctrl+Z in a text field does not", press("z", { ctrlKey: true, targetTag: "TEXTAREA" }), "light", null],
    ["Ctrl+Z in an input does not", press("z", { ctrlKey: true, targetTag: "INPUT" }), "dark", null],
    ["Z alone does nothing", press("z"), "light", null],
    ["Ctrl+K toggles the palette", press("k", { ctrlKey: true }), "light", "palette"],
    ["Ctrl+J toggles the panel", press("j", { ctrlKey: true }), "light", "panel"],
    ["Escape", press("Escape"), undefined, "escape"],
    ["nothing in God's eye", press("k", { ctrlKey: true }), "god", null],
  ] as const)("%s", (_label, p, mode, expected) => {
    expect(keyCommand(p, mode)).toBe(expected);
  });

  it("Escape closes the drawer first, then the palette, then the panel", () => {
    const ui = { ...openingUiState(null), eventId: "ev1", cmdOpen: true, cmdQuery: "x", quenbyOpen: true };
    expect(escapePatch(ui)).toEqual({ eventId: null });
    expect(escapePatch({ ...ui, eventId: null })).toEqual({ cmdOpen: false, cmdQuery: "" });
    expect(escapePatch({ ...ui, eventId: null, cmdOpen: false })).toEqual({ quenbyOpen: false });
    expect(escapePatch(openingUiState(null))).toBeNull();
  });
});
