// Meeting notes: importing them, their analysis by the notes agent, and
// reading them back (one note, or what was said across notes).
import { NOTES_PAGE_BYTES } from "../bounds.mjs";
import { projectCompany, requireCompany, requireDoc, scoped } from "../context.mjs";
import { findKeyed } from "../keyed-ids.mjs";
import { commitmentView, foldText, holdsWord, newCommitment, numberedLines, searchWords } from "../records.mjs";
import { S } from "../schema.mjs";
import { today } from "../settings.mjs";
import { dateLabel } from "../times.mjs";
import { ToolError } from "../tool-error.mjs";

const MAX_NOTE = 200000;

function noteView(note) {
  return {
    id: note.id,
    co: note.co ?? null,
    projectId: note.projectId ?? null,
    title: note.title ?? "",
    date: note.date ?? null,
    analyzed: note.analyzed === true,
    summary: note.summary ?? null,
    decisions: note.decisions ?? [],
    people: note.people ?? [],
    lines: numberedLines(note.text),
  };
}

function getNote(ctx, { id, title }) {
  if (id) return noteView(requireDoc(ctx, "notes", id, "note"));
  if (!title) throw new ToolError("Name the note by its id or its title.");
  const wanted = title.trim().toLowerCase();
  const notes = scoped(ctx, ctx.store.listDocs("notes"));
  const note =
    notes.find((n) => String(n.title ?? "").toLowerCase() === wanted) ??
    notes
      .filter((n) =>
        String(n.title ?? "")
          .toLowerCase()
          .includes(wanted),
      )
      .sort((a, b) => String(b.date).localeCompare(String(a.date)))[0];
  if (!note) throw new ToolError(`There is no note titled ${title}.`);
  return noteView(note);
}

// The best `limit` matches, kept in order as they come (score, then the newer note, then the
// order found), so a search over every line never sorts them all.
function keepBest(limit) {
  const top = [];
  const before = (a, b) => b.score - a.score || (String(b.date) < String(a.date) ? -1 : String(b.date) > String(a.date) ? 1 : 0);
  return {
    top,
    offer(score, date, make) {
      const probe = { score, date };
      if (top.length >= limit && before(probe, top[top.length - 1]) >= 0) return;
      let at = top.length;
      while (at > 0 && before(probe, top[at - 1]) < 0) at -= 1;
      top.splice(at, 0, make());
      if (top.length > limit) top.pop();
    },
  };
}

// Notes lines that share the most words with the question, best first.
function recall(ctx, { query, co, limit = 12 }) {
  const wanted = searchWords(query);
  if (wanted.length === 0) throw new ToolError("Ask with at least one word.");
  // A line is cut into words only where a word sought stands in its folded text.
  const mayHold = (folded) => wanted.some((w) => folded.includes(w));
  const score = (folded) => wanted.reduce((n, w) => n + (holdsWord(folded, w) ? 1 : 0), 0);
  const best = keepBest(limit);
  let count = 0;
  for (const note of scoped(ctx, ctx.store.listDocs("notes"))) {
    if (co && note.co !== co) continue;
    const sources = [];
    const text = String(note.text ?? "");
    const folded = foldText(text);
    if (mayHold(folded)) {
      const lines = text.split(/\r\n|\n|\r/);
      const foldedLines = folded.split(/\r\n|\n|\r/);
      const aligned = foldedLines.length === lines.length;
      lines.forEach((t, i) => {
        const f = aligned ? foldedLines[i] : foldText(t);
        if (mayHold(f)) sources.push({ line: i + 1, text: t, folded: f });
      });
    }
    for (const d of note.decisions ?? [])
      if (typeof d === "string" && mayHold(foldText(d))) sources.push({ line: null, text: d, folded: foldText(d), decision: true });
    const date = note.date ?? null;
    for (const { line, text, folded: f, decision } of sources) {
      const n = score(f);
      if (n === 0) continue;
      count += 1;
      best.offer(n, date, () => ({
        noteId: note.id,
        title: note.title ?? "",
        date,
        co: note.co ?? null,
        line,
        text,
        decision: !!decision,
        score: n,
      }));
    }
  }
  return { count, matches: best.top };
}

function importNote(ctx, { title, text, date, co, projectId, source, externalId }) {
  const { store } = ctx;
  return store.transaction(() => {
    const company = projectCompany(ctx, projectId, requireCompany(ctx, co));
    // One company's note from one source keeps one id, so importing it again changes nothing.
    const { id, stored } = findKeyed(ctx, "notes", "note", company, `${source}|${externalId ?? `${title}|${date ?? ""}`}`);
    if (stored) return { imported: false, note: { id, title: stored.title ?? title } };
    const day = date ?? today(store);
    const now = Date.now();
    const note = {
      id,
      co: company,
      projectId: projectId ?? null,
      title: title || `Notes · ${dateLabel(day)}`,
      date: day,
      text,
      lines: numberedLines(text).length,
      analyzed: false,
      source,
      sort: now,
    };
    store.putDoc("notes", note);
    return { imported: true, note: { id, title: note.title } };
  });
}

// One page of the notes waiting: up to `limit`, as many as NOTES_PAGE_BYTES
// carries (one at least). `offset` and `next` count places among all the
// agent's notes in a fixed order, analysed ones too, so a page analysed before
// the next is asked for moves no note out of reach; `next` is null after the last.
const byPlace = (a, b) =>
  (Number(a.sort) || 0) - (Number(b.sort) || 0) || (String(a.id) < String(b.id) ? -1 : String(a.id) > String(b.id) ? 1 : 0);

function pendingNotes(ctx, { limit = 20, offset = 0 }) {
  const all = scoped(ctx, ctx.store.listDocs("notes")).sort(byPlace);
  const companies = Object.fromEntries(ctx.store.listDocs("companies").map((c) => [c.id, c.name ?? c.id]));
  const waiting = (n) => n.analyzed !== true;
  const page = [];
  let bytes = 0;
  let place = offset;
  for (; place < all.length && page.length < limit; place += 1) {
    const n = all[place];
    if (!waiting(n)) continue;
    const view = { ...noteView(n), company: companies[n.co] ?? null };
    bytes += Buffer.byteLength(JSON.stringify(view));
    if (page.length > 0 && bytes > NOTES_PAGE_BYTES) break;
    page.push(view);
  }
  const more = all.slice(place).some(waiting);
  return { count: all.filter(waiting).length, offset, notes: page, next: more ? place : null };
}

const squash = (t) => String(t).toLowerCase().replace(/\s+/g, " ").trim();

function reportAnalysis(ctx, { noteId, summary, decisions, people, commitments }) {
  const { store } = ctx;
  return store.transaction(() => {
    const note = requireDoc(ctx, "notes", noteId, "note");
    const lines = numberedLines(note.text);
    commitments.forEach((c, i) => {
      const line = lines[c.line - 1];
      if (!line) throw new ToolError(`Commitment ${i + 1} cites line ${c.line}, and the note has ${lines.length} lines.`);
      if (!squash(line.text).includes(squash(c.quote))) {
        throw new ToolError(`The quote of commitment ${i + 1} is not on line ${c.line} of the note.`);
      }
      if (c.kind === "Follow-up" && !c.owner)
        throw new ToolError(`Commitment ${i + 1} is owed to the user and needs the person who owes it.`);
    });
    // A note analysed again replaces its earlier suggestions the user has not decided yet.
    const earlier = store.listDocs("commitments").filter((c) => c.noteId === noteId);
    for (const c of earlier) if (c.status === "candidate") store.deleteDoc("commitments", c.id);
    const kept = new Set(earlier.filter((c) => c.status !== "candidate").map((c) => squash(c.text)));
    const day = today(store);
    const created = [];
    commitments.forEach((c, i) => {
      if (kept.has(squash(c.text))) return;
      const doc = newCommitment(
        {
          text: c.text,
          kind: c.kind,
          owner: c.owner ?? null,
          dueDate: c.dueDate ?? null,
          co: note.co ?? null,
          project: note.projectId ?? null,
          noteId,
          source: `${note.title ?? "Note"} · line ${c.line}`,
          evidence: c.quote,
        },
        "candidate",
        day,
      );
      doc.sort += i;
      created.push(store.putDoc("commitments", doc));
    });
    store.putDoc("notes", { ...note, summary, decisions, people, analyzed: true });
    return { noteId, analyzed: true, commitments: created.map(commitmentView) };
  });
}

export const tools = [
  {
    name: "get_note",
    description: "One meeting note with its lines numbered from 1, by id or by title (the newest note whose title contains it).",
    inputSchema: S.obj({ id: S.id(), title: S.text(200) }),
    handler: getNote,
  },
  {
    name: "recall",
    description:
      "What was said or decided before: the note lines and decisions that share the most words with `query`, each with its note, date and line number.",
    inputSchema: S.obj({ query: S.line(), co: S.id(), limit: S.int(1, 50) }, ["query"]),
    handler: recall,
  },
  {
    name: "import_note",
    description:
      "Store a meeting note or transcript from a notes or dictation server; the same `source` and `externalId` (or title and date) import once.",
    inputSchema: S.obj(
      {
        title: S.text(200),
        text: S.text(MAX_NOTE),
        date: S.date("the meeting date; today when left out"),
        co: S.id(),
        projectId: S.id(),
        source: S.line("the server the note came from"),
        externalId: S.text(200, "the note's id at its server"),
      },
      ["title", "text", "source"],
    ),
    handler: importNote,
  },
  {
    name: "get_pending_notes",
    description:
      "The notes still waiting for their analysis, with their lines numbered from 1, one page at a time: call again with `offset` set to the answer's `next` until it is null.",
    inputSchema: S.obj({ limit: S.int(1, 100), offset: S.int(0, 1000000, "where the page starts: the `next` of the page before") }),
    handler: pendingNotes,
  },
  {
    name: "report_note_analysis",
    description:
      "The analysis of one note: summary, decisions, named people and every explicit commitment with its line number and the quoted sentence. The commitments become suggestions for the user; the note is marked analysed.",
    inputSchema: S.obj(
      {
        noteId: S.id(),
        summary: S.text(2000),
        decisions: S.list(S.text(500), 50),
        people: S.list(S.text(120), 100),
        commitments: S.list(
          S.obj(
            {
              text: S.line("a short imperative sentence"),
              kind: S.oneOf(["Commitment", "Follow-up"], "Commitment: the user's own; Follow-up: owed to the user"),
              owner: S.text(120),
              dueDate: S.date("only when the note says it"),
              line: S.int(1, 1000000),
              quote: S.line("the sentence, word by word"),
            },
            ["text", "kind", "line", "quote"],
          ),
          100,
        ),
      },
      ["noteId", "summary", "decisions", "people", "commitments"],
    ),
    handler: reportAnalysis,
  },
];
