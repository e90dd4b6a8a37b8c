// The mirror decision against the case table the front end runs too.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { decideMirror, findSkipWord, isBusyTitle, mirrorDecisionKey } from "../src/calendar/mirror.mjs";

const repo = new URL("../../", import.meta.url);
const cases = JSON.parse(readFileSync(new URL("tests/cases/mirror_decisions.json", repo), "utf8"));
const vectors = JSON.parse(readFileSync(new URL("web/src/model/calendar/mirror-key-vectors.json", repo), "utf8"));

describe("mirror decisions agree with the front end", () => {
  test("decision keys", () => {
    for (const v of vectors) assert.equal(mirrorDecisionKey(v.company, v.external), v.key, `${v.company}|${v.external}`);
  });

  test("Busy placeholders and skip words", () => {
    for (const [title, busy] of cases.busyTitles) assert.equal(isBusyTitle(title), busy, JSON.stringify(title));
    for (const c of cases.skipWords) assert.equal(findSkipWord(c.title, c.skip), c.word, c.title);
  });

  for (const c of cases.decisions) {
    test(c.name, () => {
      const verdict = decideMirror({ ...cases.baseEvent, ...c.event }, { ...cases.baseContext, ...c.context });
      assert.deepEqual(
        { keep: verdict.keep, ask: verdict.ask, rule: verdict.rule ? verdict.rule.id : null, reason: verdict.reason },
        { keep: c.keep, ask: c.ask, rule: c.rule, reason: c.reason },
      );
    });
  }
});
