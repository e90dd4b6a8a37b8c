// How much one agent can put into the workspace or ask for at once: far above
// what a real workspace reaches, well below what a runaway agent would write.
// mcp/README.md names each of them; reaching one is answered with a sentence.

/** Open cards one agent may have waiting for the user. */
export const OPEN_CARDS_PER_AGENT = 200;
/** Notes one agent may import in 24 hours. */
export const NOTES_PER_DAY = 100;
/** Events kept per calendar: past ones beyond it go, oldest first. */
export const EVENTS_PER_CALENDAR = 5000;
/** Screens one agent opens in a minute: it may ask for a screen, not take the window away. */
export const SCREENS_PER_MINUTE = 10;
/** Calendars one company's source lists. */
export const CALENDARS_PER_SOURCE = 50;
/** Bytes of one answer as it travels, escaped in its message: well under the 10 MiB a client reads at once. */
export const ANSWER_BYTES = 8 * 1024 * 1024;
/** Bytes of the notes one page of get_pending_notes carries (one note always fits). */
export const NOTES_PAGE_BYTES = 2 * 1024 * 1024;

const DAY_MS = 86_400_000;
const number = (n) => n.toLocaleString("en-US");
const ofCompany = (co) => (co ? `${co}` : "The records of no company");

// Every collection an agent adds documents to, with what a bound counts there: the documents
// the agent wrote (`writerField` names it), and those of one company that agents wrote. The
// engine's own documents (`engine`) are no agent's. Counted: `open` (not yet answered),
// `status` (of that status), or `day` (written in the last 24 hours).
export const WRITE_BOUNDS = [
  {
    collection: "proposals",
    writerField: "agentId",
    open: true,
    engineActions: ["calendar-plan", "mirror-ask"],
    perAgent: OPEN_CARDS_PER_AGENT,
    perCompany: 2 * OPEN_CARDS_PER_AGENT,
    counted: "cards waiting for the user",
    agent: (n) => `This agent has ${number(n)} cards waiting for the user, as many as one agent may; wait for answers before filing more.`,
    company: (n, co) =>
      `${ofCompany(co)} has ${number(n)} cards from agents waiting for the user, as many as one company may; wait for answers before filing more.`,
  },
  {
    collection: "requests",
    writerField: "requester",
    perAgent: 50,
    perCompany: 100,
    counted: "run requests waiting for the scheduler",
    agent: (n) => `This agent has ${number(n)} run requests waiting, as many as one agent may; wait for those runs before asking for more.`,
    company: (n, co) =>
      `${ofCompany(co)} has ${number(n)} run requests waiting, as many as one company may; wait for those runs before asking for more.`,
  },
  {
    collection: "notes",
    writerField: "writer",
    day: true,
    perAgent: NOTES_PER_DAY,
    perCompany: NOTES_PER_DAY,
    counted: "notes imported in the last 24 hours",
    agent: (n) =>
      `This agent imported ${number(n)} notes in the last 24 hours, as many as one agent may in a day; import the rest tomorrow.`,
    company: (n, co) =>
      `${ofCompany(co)} took in ${number(n)} notes in the last 24 hours, as many as one company may in a day; import the rest tomorrow.`,
  },
  {
    collection: "attention",
    writerField: "writer",
    day: true,
    perAgent: 500,
    perCompany: 500,
    counted: "attention items reported in the last 24 hours",
    agent: (n) =>
      `This agent reported ${number(n)} attention items in the last 24 hours, as many as one agent may in a day; report the rest tomorrow.`,
    company: (n, co) =>
      `${ofCompany(co)} got ${number(n)} attention items in the last 24 hours, as many as one company may in a day; report the rest tomorrow.`,
  },
  {
    collection: "commitments",
    writerField: "writer",
    day: true,
    perAgent: 1000,
    perCompany: 1000,
    counted: "commitments written in the last 24 hours",
    agent: (n) =>
      `This agent wrote ${number(n)} commitments in the last 24 hours, as many as one agent may in a day; add the rest tomorrow.`,
    company: (n, co) =>
      `${ofCompany(co)} got ${number(n)} commitments from agents in the last 24 hours, as many as one company may in a day; add the rest tomorrow.`,
  },
  {
    collection: "program_updates",
    writerField: "writer",
    status: "draft",
    perAgent: 20,
    perCompany: 20,
    counted: "program update drafts waiting",
    agent: (n) =>
      `This agent has ${number(n)} program update drafts waiting, as many as one agent may; wait until the user sends or drops them.`,
    company: (n, co) =>
      `${ofCompany(co)} has ${number(n)} program update drafts waiting, as many as one company may; wait until the user sends or drops them.`,
  },
];

const byCollection = new Map(WRITE_BOUNDS.map((b) => [b.collection, b]));
for (const b of WRITE_BOUNDS) {
  const field = (doc, key) => (doc && doc[key] !== undefined ? doc[key] : null);
  const isEngine = (doc) => doc.engine === true || (b.engineActions ?? []).includes(doc.action);
  const inFilter = (doc, now) =>
    (!b.open || ["open", null].includes(field(doc, "status"))) &&
    (!b.status || doc.status === b.status) &&
    (!b.day || (typeof doc.sort === "number" && doc.sort > now - DAY_MS));
  // Whether a document counts against `who`, as the SQL of boundSql counts it.
  b.counts = (doc, who, now) => {
    if (!doc || isEngine(doc) || !inFilter(doc, now)) return false;
    if (who.kind === "agent") return field(doc, b.writerField) === who.id;
    return field(doc, b.writerField) !== null && field(doc, "co") === who.id;
  };
}

export const boundedCollection = (collection) => byCollection.get(collection) ?? null;

/** The count query of a bound for `who`, with its parameters. */
export function boundSql(b, who, now) {
  const x = (key) => `json_extract(json, '$.${key}')`;
  const where = ["collection = ?", `coalesce(${x("engine")}, 0) != 1`];
  const params = [b.collection];
  if (b.engineActions) where.push(`coalesce(${x("action")}, '') NOT IN (${b.engineActions.map((a) => `'${a}'`).join(", ")})`);
  if (b.open) where.push(`coalesce(${x("status")}, 'open') = 'open'`);
  if (b.status) where.push(`${x("status")} = '${b.status}'`);
  if (b.day) {
    where.push("sort > ?");
    params.push(now - DAY_MS);
  }
  if (who.kind === "agent") where.push(`${x(b.writerField)} = ?`);
  else where.push(`${x(b.writerField)} IS NOT NULL`, `${x("co")} IS ?`);
  params.push(who.id);
  return { sql: `SELECT count(*) AS n FROM docs WHERE ${where.join(" AND ")}`, params };
}

/** The sentence when writing `doc` would pass a bound of its writer or its company, else null. */
export function boundProblem(b, doc, writer, count, now = Date.now()) {
  if (!b.counts(doc, { kind: "agent", id: doc[b.writerField] }, now)) return null;
  const mine = count({ kind: "agent", id: doc[b.writerField] }, now);
  if (mine >= b.perAgent) return b.agent(mine);
  const co = doc.co ?? null;
  const theirs = count({ kind: "company", id: co }, now);
  return theirs >= b.perCompany ? b.company(theirs, co) : null;
}

// Lists inside one document that agents grow, with how long they may get.
export const LIST_BOUNDS = [
  {
    collection: "sources",
    list: "cals",
    max: CALENDARS_PER_SOURCE,
    sentence: (n, doc) =>
      `${ofCompany(doc.co ?? null)} would list ${number(n)} calendars, more than one company's source keeps (${CALENDARS_PER_SOURCE}); report only the calendars the user has.`,
  },
];

/** The sentence when `doc` grows a list past its bound (a list stored longer may stay so), else null. */
export function listProblem(collection, doc, stored) {
  for (const b of LIST_BOUNDS) {
    if (b.collection !== collection || !Array.isArray(doc[b.list])) continue;
    const n = doc[b.list].length;
    const before = Array.isArray(stored?.[b.list]) ? stored[b.list].length : 0;
    if (n > b.max && n > before) return b.sentence(n, doc);
  }
  return null;
}

/** The sentence for an answer too large to send, or null. */
export function answerTooLarge(text) {
  const bytes = Buffer.byteLength(JSON.stringify(text));
  return bytes > ANSWER_BYTES
    ? `The answer would be ${Math.ceil(bytes / 1048576)} MiB, more than one answer carries (${ANSWER_BYTES / 1048576} MiB); ask for less, such as a smaller limit or the next page.`
    : null;
}
