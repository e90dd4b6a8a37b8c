// The lists and rules the native side and the tool server hold too, against the
// contract files and the shared case tables.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { DateTime } from "luxon";
import ts from "typescript";
import { describe, expect, it } from "vitest";
import { isSnoozed, todayShortLabel } from "../../src/model/commitments/commitments";
import { dateLabel } from "../../src/model/core/date-label";
import { quoteOutside } from "../../src/model/core/outside-text";
import { dayLabel, isoDayNumber } from "../../src/model/plans/plan-sprints";
import { COLLECTIONS } from "../../src/model/core/collections";
import { onlySkipped } from "../../src/model/commitments/queue";
import { PROPOSAL_ACTIONS, type CommitmentDoc } from "../../src/model/core/records";

const read = <T>(path: string): T => JSON.parse(readFileSync(new URL(`../../../${path}`, import.meta.url), "utf8")) as T;

// The names a type of records.ts declares: an interface's keys, or a union's texts. The types
// cannot come from the JSON (its texts type as string), so they are held to it here.
function declaredNames(): (name: string) => string[] {
  const file = fileURLToPath(new URL("../../src/model/core/records.ts", import.meta.url));
  const program = ts.createProgram([file], { strict: true, noEmit: true, resolveJsonModule: true, types: [] });
  const checker = program.getTypeChecker();
  const exports = checker.getExportsOfModule(checker.getSymbolAtLocation(program.getSourceFile(file)!)!);
  return (name) => {
    const type = checker.getDeclaredTypeOfSymbol(exports.find((e) => e.name === name)!);
    if (type.isUnion()) return type.types.map((t) => (t as ts.StringLiteralType).value);
    return checker.getPropertiesOfType(type).map((p) => p.name);
  };
}

describe("shared lists", () => {
  const declared = declaredNames();
  const actions = read<{ actions: { name: string; carriedOutBy: string; createProposal?: boolean }[] }>(
    "contract/proposal-actions.json",
  ).actions;

  it("names every proposal action the contract names, in its order", () => {
    expect([...PROPOSAL_ACTIONS]).toEqual(actions.map((a) => a.name));
    expect(declared("ProposalAction").sort()).toEqual(actions.map((a) => a.name).sort());
  });

  it("types every collection and settings key the contract lists, and reads the collections in its order", () => {
    const collections = read<{ collections: string[] }>("contract/collections.json").collections;
    expect([...COLLECTIONS]).toEqual(collections);
    expect(declared("Collections")).toEqual(collections);
    expect(declared("Settings").sort()).toEqual(read<{ keys: string[] }>("contract/settings.json").keys.sort());
  });

  it("shows a calendar card stored without its effect as one to file again, for the kinds the contract names", () => {
    const kinds = read<{ kinds: string[] }>("contract/calendar-cards.json").kinds;
    for (const kind of kinds) expect(actions.find((a) => a.name === kind)?.carriedOutBy, kind).toBe("calendar-agent");
    const withoutEffect = actions.filter((a) => onlySkipped({ status: "open", action: a.name })).map((a) => a.name);
    expect(withoutEffect.sort()).toEqual([...kinds].sort());
    for (const kind of kinds) expect(onlySkipped({ status: "open", action: kind, effect: ["Block 9:00"] }), kind).toBe(false);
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
