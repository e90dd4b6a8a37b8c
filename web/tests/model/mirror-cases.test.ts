// The mirror decision against the case table the tool server runs too.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { decideMirror, findSkipWord, isBusyTitle, type MirrorContext } from "../../src/model/calendar/mirror";
import type { EventDoc } from "../../src/model/core/records";

interface DecisionCase {
  name: string;
  event: Partial<EventDoc>;
  context: Partial<MirrorContext>;
  keep: boolean;
  ask: boolean;
  rule: string | null;
  reason: string;
}

const cases = JSON.parse(readFileSync(new URL("../../../tests/cases/mirror_decisions.json", import.meta.url), "utf8")) as {
  baseEvent: EventDoc;
  baseContext: MirrorContext;
  busyTitles: [string, boolean][];
  skipWords: { title: string; skip: string[]; word: string | null }[];
  decisions: DecisionCase[];
};

describe("mirror decisions agree with the tool server", () => {
  it.each(cases.busyTitles)("Busy placeholder %j → %s", (title, busy) => {
    expect(isBusyTitle(title)).toBe(busy);
  });

  it.each(cases.skipWords)("skip word in $title", ({ title, skip, word }) => {
    expect(findSkipWord(title, skip)).toBe(word);
  });

  it.each(cases.decisions)("$name", (c) => {
    const verdict = decideMirror({ ...cases.baseEvent, ...c.event }, { ...cases.baseContext, ...c.context });
    expect({ keep: verdict.keep, ask: verdict.ask, rule: verdict.rule?.id ?? null, reason: verdict.reason }).toEqual({
      keep: c.keep,
      ask: c.ask,
      rule: c.rule,
      reason: c.reason,
    });
  });
});
