// The lists and rules the native side and the tool server hold too, against the
// contract files and the shared case tables.
import { readFileSync } from "node:fs";
import { DateTime } from "luxon";
import { describe, expect, it } from "vitest";
import { isSnoozed, todayShortLabel } from "../../src/model/commitments";
import { dateLabel } from "../../src/model/date-label";
import { quoteOutside } from "../../src/model/outside-text";
import { dayLabel, isoDayNumber } from "../../src/model/plan-sprints";
import { PROPOSAL_ACTIONS, type CommitmentDoc } from "../../src/model/records";

const read = <T>(path: string): T => JSON.parse(readFileSync(new URL(`../../../${path}`, import.meta.url), "utf8")) as T;

describe("shared lists", () => {
  it("names every proposal action the contract names, in its order", () => {
    const contract = read<{ actions: { name: string }[] }>("contract/proposal-actions.json");
    expect([...PROPOSAL_ACTIONS]).toEqual(contract.actions.map((a) => a.name));
  });
});

describe("shared rules", () => {
  const labels = read<{ date: string; label: string }[]>("tests/cases/date_label.json");
  it.each(labels)("$date reads $label", ({ date, label }) => {
    expect(dateLabel(date)).toBe(label);
    expect(dayLabel(isoDayNumber(date))).toBe(label);
    expect(todayShortLabel({ now: DateTime.fromISO(`${date}T23:30:00`) })).toBe(label);
  });

  const snoozes = read<{ name: string; snoozedUntil: unknown; today: string; snoozed: boolean }[]>("tests/cases/snoozed.json");
  it.each(snoozes)("$name", ({ snoozedUntil, today, snoozed }) => {
    expect(isSnoozed({ id: "c1", snoozedUntil } as CommitmentDoc, today)).toBe(snoozed);
  });

  const quotes = read<{ name: string; text: string; max: number; quoted: string }[]>("tests/cases/quoted_text.json");
  it.each(quotes)("quoting: $name", ({ text, max, quoted }) => {
    expect(quoteOutside(text, max)).toBe(quoted);
  });
});
