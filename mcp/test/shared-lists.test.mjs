// The lists and rules the native side and the front end hold too, against the
// contract files and the shared case tables.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { commitmentView, isSnoozed } from "../src/records.mjs";
import { dateLabel } from "../src/times.mjs";
import { CALENDAR_SETTING_KEYS } from "../src/calendar/workspace.mjs";
import { CARDS, FILED_KINDS } from "../src/cards/index.mjs";
import { CALENDAR_CARD_KINDS, COLLECTIONS, SETTING_KEYS } from "../src/contract.mjs";
import { patchFor } from "../src/tools/commitments.mjs";
import { quoteOutside } from "../src/quote.mjs";

const read = (path) => JSON.parse(readFileSync(new URL(`../../${path}`, import.meta.url), "utf8"));
const actions = read("contract/proposal-actions.json").actions;
const fields = read("contract/commitment-fields.json").fields;
const src = new URL("../src/", import.meta.url);
const sources = readdirSync(src, { recursive: true })
  .filter((f) => f.endsWith(".mjs"))
  .map((f) => [f, readFileSync(new URL(f, src), "utf8")]);
// Every text a pattern's first group catches in the server's modules, with its file.
const caught = (pattern) =>
  sources.flatMap(([f, text]) => [...text.matchAll(pattern)].map((m) => [f, m.slice(1).find((g) => g !== undefined)]));

test("create_proposal files the kinds the contract gives it, and each card module carries its kind out where the contract says", () => {
  assert.deepEqual(
    [...FILED_KINDS].sort(),
    actions
      .filter((a) => a.createProposal)
      .map((a) => a.name)
      .sort(),
  );
  const named = new Map(actions.map((a) => [a.name, a]));
  for (const card of Object.values(CARDS)) {
    assert.equal(named.get(card.kind)?.carriedOutBy, card.carriedOutBy, card.kind);
    assert.equal(named.get(card.kind).createProposal === true, card.createProposal === true, card.kind);
  }
});

test("every action the tool server files or reads is one the contract names", () => {
  const names = new Set(actions.map((a) => a.name));
  // Cards are filed and read by the tools and the record views; a mirror decision has an action of its own.
  const used = caught(/\baction(?:: | === )"([a-z-]+)"/g).filter(([f]) => /^(tools|cards)\/.*\.mjs$|^records\.mjs$/.test(f));
  assert.ok(used.length > 0);
  for (const [file, name] of used) assert.ok(names.has(name), `${file} names the action ${name}`);
});

test("the calendar cards the Calendar agent carries out are the contract's, each a module that says so", () => {
  const calendarCards = read("contract/calendar-cards.json").kinds;
  assert.deepEqual([...CALENDAR_CARD_KINDS], calendarCards);
  const carried = Object.values(CARDS)
    .filter((m) => m.carriedOutBy === "calendar-agent")
    .map((m) => m.kind);
  assert.deepEqual(carried.sort(), [...calendarCards].sort());
  for (const kind of calendarCards) assert.equal(typeof CARDS[kind]?.plan, "function", kind);
});

test("every collection and settings key the tool server names is one the contract lists", () => {
  assert.deepEqual([...COLLECTIONS], read("contract/collections.json").collections);
  assert.deepEqual([...SETTING_KEYS], read("contract/settings.json").keys);
  // The run requests' mailbox is the server's own way to the app, not a workspace collection.
  const collections = new Set([...COLLECTIONS, "requests"]);
  const docs = caught(/\b(?:listDocs|getDoc|putDoc|patchDoc|mergeDoc|deleteDoc|docs)\("([a-z_]+)"|\bcollection: "([a-z_]+)"/g);
  assert.ok(docs.length > 0);
  for (const [file, name] of docs) assert.ok(collections.has(name), `${file} names the collection ${name}`);
  const settings = caught(/\b(?:getSetting|putSetting)\("([a-z_]+)"/g);
  assert.ok(settings.length > 0);
  for (const [file, key] of [...settings, ...CALENDAR_SETTING_KEYS.map((k) => ["calendar/workspace.mjs", k])])
    assert.ok(SETTING_KEYS.includes(key), `${file} names the setting ${key}`);
});

test("a commitments change patches only the contract's fields, and the view shows each", () => {
  const set = new Set();
  const everything = { text: "t", owner: "o", dueDate: "2026-03-05", snoozedUntil: "2026-03-04" };
  for (const decision of ["mine", "follow-up", "drop", "done"]) {
    for (const key of Object.keys(patchFor({ decision, ...everything }, "2026-03-03"))) set.add(key);
  }
  assert.deepEqual([...set].sort(), [...fields].sort());
  const doc = Object.fromEntries(fields.map((f) => [f, `${f} value`]));
  const view = commitmentView({ id: "c1", ...doc });
  for (const f of fields) assert.equal(view[f], doc[f], f);
});

test("date labels follow the shared case table", () => {
  for (const c of read("tests/cases/date_label.json")) assert.equal(dateLabel(c.date), c.label, c.date);
});

test("snoozing follows the shared case table", () => {
  for (const c of read("tests/cases/snoozed.json")) assert.equal(isSnoozed({ snoozedUntil: c.snoozedUntil }, c.today), c.snoozed, c.name);
});

test("text from outside is quoted by the shared rule", () => {
  for (const c of read("tests/cases/quoted_text.json")) assert.equal(quoteOutside(c.text, c.max), c.quoted, c.name);
});
