import { DateTime } from "luxon";
import { describe, expect, it } from "vitest";
import { lastTouchedLabel } from "../../src/model/companies/companies";
import { dateLabel, dayName, type DayForm } from "../../src/model/core/date-label";
import { modelFrame } from "../../src/model/core/frame";
import { godsEyeToday } from "../../src/model/godseye/godseye-today";
import { HEAD_TEXT } from "../../src/model/shell/page-heads";
import type { WorkspaceState } from "../../src/model/core/records";
import { weekOf } from "../../src/model/plans/program-updates";

// Thursday 17 December 2026, 07:30 in UTC: still Wednesday in New York, already Thursday in Tokyo.
const NOW = Date.UTC(2026, 11, 17, 3, 30);

describe("the day as the screens name it", () => {
  it.each<[string, DayForm, string, string]>([
    ["UTC", "short", "Dec 17", "Dec 17"],
    ["UTC", "weekday", "Thu, Dec 17", "Dec 17"],
    ["UTC", "long", "Thursday, December 17", "Dec 17"],
    ["America/New_York", "long", "Wednesday, December 16", "Dec 16"],
    ["Asia/Tokyo", "weekday", "Thu, Dec 17", "Dec 17"],
  ])("in %s, %s", (zone, form, named, label) => {
    const d = DateTime.fromMillis(NOW, { zone });
    expect(dayName(d, form)).toBe(named);
    // The short form is the label the stored commitments and plans carry.
    expect(dayName(d)).toBe(dateLabel(d.toISODate() ?? ""));
    expect(dayName(d)).toBe(label);
  });

  it("names one day alike on Today, God's eye, Companies and a program update", () => {
    const ws = { settings: { profile: { timeZone: "Asia/Tokyo" } } } as unknown as WorkspaceState;
    const frame = modelFrame(ws, {}, { nowMs: NOW, systemZone: "UTC" });
    expect(HEAD_TEXT.todayEyebrow(frame)).toMatch(/^Thursday, December 17 · /);
    expect(godsEyeToday(ws, NOW, "UTC").dayLabel).toMatch(/^Thursday, December 17 · /);
    expect(lastTouchedLabel({ id: "p" }, [{ id: "n", projectId: "p", date: "2026-12-17" }], "Asia/Tokyo")).toBe("Thu, Dec 17");
    expect(HEAD_TEXT.calendar(frame).eyebrow).toBe("Week of Dec 14");
    expect(weekOf(frame.now)).toBe("Week of Dec 14");
  });
});
