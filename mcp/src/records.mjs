// Compact views of workspace records for tool results, and the record shapes
// the tool server creates.
import { docId } from "./ids.mjs";
import { dateLabel, localText } from "./times.mjs";

export const OPEN_COMMITMENT = new Set(["candidate", "confirmed", "waiting"]);

// Hidden while `snoozedUntil` is a date later than `day` (compared as text).
export function isSnoozed(c, day) {
  return typeof c.snoozedUntil === "string" && c.snoozedUntil > day;
}

export function isOpenProposal(doc) {
  return doc && (doc.status === undefined || doc.status === null || doc.status === "open");
}

export function companyView(c) {
  return { id: c.id, name: c.name ?? c.id, short: c.short ?? c.name ?? c.id, role: c.role ?? null };
}

export function eventView(e) {
  const out = { id: e.id, co: e.co ?? null, title: e.title ?? "", start: e.start ?? null, end: e.end ?? null, kind: e.kind ?? "meeting" };
  for (const key of [
    "allDay",
    "status",
    "response",
    "organizer",
    "people",
    "tool",
    "calendarId",
    "calendarName",
    "externalId",
    "project",
    "forId",
    "note",
  ]) {
    if (e[key] !== undefined && e[key] !== null) out[key] = e[key];
  }
  return out;
}

export function commitmentView(c) {
  const out = { id: c.id, co: c.co ?? null, status: c.status ?? "candidate", kind: c.kind ?? "Commitment", text: c.text ?? "" };
  for (const key of [
    "project",
    "owner",
    "due",
    "dueDate",
    "since",
    "snoozedUntil",
    "source",
    "evidence",
    "block",
    "coveredBy",
    "noteId",
    "createdAt",
    "done",
    "doneDate",
  ]) {
    if (c[key] !== undefined && c[key] !== null) out[key] = c[key];
  }
  return out;
}

// What a move card says of the meeting it overlaps, which belongs to another company.
export const OVERLAPPED_MEETING = "a meeting on another of your calendars";

// A move card's text as filed before: "… on Wed 16 Dec, 09:00 overlaps Globex · Merger sync. Move it to …".
const NAMED_OVERLAP = /(” on [^“”\n]*? overlaps ).*?(\. Move it to \d\d:\d\d–\d\d:\d\d the same day\?)$/su;

// A card as an agent reads it; for a company's agent (`company`), without what
// cards filed before carried of other companies: a rules card every company's
// rules, a move card the other company's meeting (its id, and its title in the text).
export function proposalView(p, company = "") {
  let payload = p.payload ?? {};
  let text = p.text ?? "";
  if (company && p.action === "rules-change" && Array.isArray(payload.next)) {
    payload = { ...payload, next: payload.next.filter((r) => r && r.co === company) };
  }
  if (company && p.action === "calendar-move" && payload.overlapWith !== undefined) {
    const { overlapWith: _other, ...own } = payload;
    payload = own;
    text = String(text).replace(NAMED_OVERLAP, `$1${OVERLAPPED_MEETING}$2`);
  }
  const view = {
    id: p.id,
    agentId: p.agentId ?? null,
    agent: p.agent ?? null,
    co: p.co ?? null,
    text,
    action: p.action ?? null,
    status: p.status ?? "open",
    payload,
  };
  if (Array.isArray(p.effect)) view.effect = p.effect;
  return view;
}

// A commitment as the tool server first writes it. `fields` holds the record's
// own fields (text, kind, owner, dueDate, co, project, noteId, source, evidence).
export function newCommitment(fields, status, today) {
  const now = new Date();
  const doc = {
    id: docId("cm"),
    co: fields.co ?? null,
    project: fields.project ?? null,
    status,
    kind: fields.kind ?? "Commitment",
    text: fields.text,
    owner: fields.owner ?? null,
    dueDate: fields.dueDate ?? null,
    since: null,
    coveredBy: null,
    createdAt: localText(now),
    sort: now.getTime(),
  };
  if (fields.dueDate) doc.due = fields.due ?? dateLabel(fields.dueDate);
  else if (fields.due) doc.due = fields.due;
  if (status === "waiting") doc.since = dateLabel(today);
  for (const key of ["noteId", "source", "evidence"]) if (fields[key]) doc[key] = fields[key];
  return doc;
}

// Whether a meeting that is not declined or cancelled takes the user's time.
export function isLiveEvent(e) {
  return e && e.status !== "cancelled" && e.response !== "declined";
}

// Lines of a text numbered from 1, as evidence cites them.
export function numberedLines(text) {
  return String(text ?? "")
    .split(/\r\n|\n|\r/)
    .map((line, i) => ({ n: i + 1, text: line }));
}

// Scripts written without spaces between words, and whose words are short.
const DENSE = /[\p{sc=Han}\p{sc=Hiragana}\p{sc=Katakana}\p{sc=Hangul}\p{sc=Thai}\p{sc=Lao}\p{sc=Khmer}\p{sc=Myanmar}]/u;
const wordBreaker = new Intl.Segmenter("und", { granularity: "word" });

// Words of a text for loose matching, in any script: lower case, accents
// dropped; a run of a script without spaces is cut into words by the
// platform's word breaker (会議で予算 gives 会議, で, 予算).
const ASCII = /^[\x00-\x7f]*$/;

/** A text as words() reads it before cutting: lower case, accents dropped. */
export function foldText(text) {
  const t = String(text ?? "");
  return ASCII.test(t)
    ? t.toLowerCase()
    : t
        .toLowerCase()
        .normalize("NFD")
        .replace(/[\u0300-\u036f]/g, "")
        .normalize("NFC");
}

export function words(text) {
  const runs = foldText(text).match(/[\p{L}\p{N}\p{M}]+/gu) ?? [];
  return runs.flatMap((run) => (DENSE.test(run) ? [...wordBreaker.segment(run)].filter((s) => s.isWordLike).map((s) => s.segment) : [run]));
}

const LETTER = /^[\p{L}\p{N}\p{M}]$/u;
const HIGH = /[\ud800-\udbff]/;
const LOW = /[\udc00-\udfff]/;
// The character that ends before `i`, or starts at it, a pair of UTF-16 halves taken whole.
const charBefore = (t, i) => (i >= 2 && LOW.test(t[i - 1]) && HIGH.test(t[i - 2]) ? t.slice(i - 2, i) : t.slice(i - 1, i));
const charAt = (t, i) => (HIGH.test(t[i] ?? "") && LOW.test(t[i + 1] ?? "") ? t.slice(i, i + 2) : t.slice(i, i + 1));

/**
 * Whether words() of a text (given folded, by foldText) holds `word`, looking only where the word
 * stands: the run of letters around it must be the word, or, in a script without spaces, the
 * word breaker must cut the word out of that run.
 */
export function holdsWord(folded, word) {
  for (let at = folded.indexOf(word); at >= 0; at = folded.indexOf(word, at + 1)) {
    let start = at;
    for (let c = charBefore(folded, start); start > 0 && LETTER.test(c); c = charBefore(folded, start)) start -= c.length;
    let end = at + word.length;
    for (let c = charAt(folded, end); end < folded.length && LETTER.test(c); c = charAt(folded, end)) end += c.length;
    const run = folded.slice(start, end);
    if (!DENSE.test(run)) {
      if (run === word) return true;
      continue;
    }
    const seg = wordBreaker.segment(run).containing(at - start);
    if (seg && seg.isWordLike && seg.index === at - start && seg.segment === word) return true;
  }
  return false;
}

// The words of a question worth looking for: three letters or more, or two in
// a script without spaces; all of them when none is that long ("AI", "ИИ").
export function searchWords(text) {
  const all = [...new Set(words(text))];
  const long = all.filter((w) => w.length > 2 || (w.length === 2 && DENSE.test(w)));
  return long.length > 0 ? long : all;
}

export function byName(list, name) {
  const wanted = String(name ?? "")
    .trim()
    .toLowerCase();
  return (
    list.find(
      (x) =>
        String(x.name ?? "")
          .trim()
          .toLowerCase() === wanted,
    ) ?? null
  );
}
