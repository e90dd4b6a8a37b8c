import { describe, expect, it } from "vitest";
import { datePartsOf, isoOfParts, yearChoices } from "../../src/model/core/date-parts";

describe("date field parts", () => {
  it.each([
    [{ day: 16, month: 12, year: 2026 }, "2026-12-16"],
    [{ day: 31, month: 2, year: 2026 }, "2026-02-28"],
    [{ day: 31, month: 2, year: 2028 }, "2028-02-29"],
    [{ day: 31, month: 4, year: 2027 }, "2027-04-30"],
  ])("%j is %s", (parts, iso) => {
    expect(isoOfParts(parts)).toBe(iso);
  });

  it("reads an ISO date, else the fallback, and offers years around both", () => {
    expect(datePartsOf("2026-12-16", "2020-01-01")).toEqual({ day: 16, month: 12, year: 2026 });
    expect(datePartsOf("", "2026-09-14")).toEqual({ day: 14, month: 9, year: 2026 });
    expect(yearChoices(2019, 2026)).toEqual([2017, 2018, 2019, 2020, 2021, 2022, 2023, 2024, 2025, 2026, 2027, 2028, 2029]);
  });
});
