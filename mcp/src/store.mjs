// The workspace file the app writes: documents in `docs`, settings in
// `settings`, each as compact JSON text. Every statement takes its values as
// parameters; every write goes through canonicalJson, which refuses what the
// app could not read back.
//
// A call's work runs in `transaction` without holding the write lock: reads go
// to the file (and see the call's own writes), writes wait in memory. At the
// end a short BEGIN IMMEDIATE checks that nothing the call read has moved and
// writes everything at once; when something moved the work runs again on what
// is there now. So the app's own writes (the user's decisions) never wait on
// an agent's computing, only on the few milliseconds of its write.
import Database from "better-sqlite3";
import { boundProblem, boundSql, boundedCollection, listProblem } from "./bounds.mjs";
import { canonicalJson, isObject } from "./json-text.mjs";
import { utcText } from "./times.mjs";
import { ToolError } from "./tool-error.mjs";

// How many documents one statement of a call's write puts.
const PUT_ROWS = 100;
const upsertDocs = (rows) =>
  `INSERT INTO docs (collection, id, json, sort, updated_at) VALUES ${Array(rows).fill("(?, ?, ?, ?, ?)").join(", ")} ` +
  "ON CONFLICT(collection, id) DO UPDATE SET json = excluded.json, sort = excluded.sort, " +
  "updated_at = excluded.updated_at";

const SQL = {
  getDoc: "SELECT json FROM docs WHERE collection = ? AND id = ?",
  putDoc: upsertDocs(1),
  putDocs: upsertDocs(PUT_ROWS),
  listDocs: "SELECT id, json, sort, updated_at FROM docs WHERE collection = ? ORDER BY sort, updated_at, id",
  // What a listing read, in short: it moved when any document of the collection was written or
  // removed. The app's triggers count every write of a collection; a file without them is summed up.
  countedWrites: "SELECT writes FROM collection_changes WHERE collection = ?",
  collectionMark: "SELECT count(*) AS n, max(updated_at) AS at, total(octet_length(json)) AS bytes FROM docs WHERE collection = ?",
  hasWriteCounts: "SELECT 1 AS yes FROM sqlite_master WHERE type = 'table' AND name = 'collection_changes'",
  deleteDoc: "DELETE FROM docs WHERE collection = ? AND id = ?",
  getSetting: "SELECT json FROM settings WHERE key = ?",
  putSetting:
    "INSERT INTO settings (key, json, updated_at) VALUES (?, ?, ?) " +
    "ON CONFLICT(key) DO UPDATE SET json = excluded.json, updated_at = excluded.updated_at",
};

export const BUSY_TIMEOUT_MS = 5000;
/** How often a call's work runs again because the workspace moved under it before it gives up. */
export const WRITE_ATTEMPTS = 5;

// Opens the workspace file; it must exist, since the app creates its tables.
// `writer` ({ agentId, companyId }) is whom the bounds count the new documents against.
export function openStore(path, writer = {}) {
  if (typeof path !== "string" || path === "") {
    throw new ToolError("ZDX_DB does not name the workspace file.");
  }
  let db;
  try {
    db = new Database(path, { fileMustExist: true, timeout: BUSY_TIMEOUT_MS });
  } catch (err) {
    if (err && err.code === "SQLITE_CANTOPEN") {
      throw new ToolError(`The workspace file ${path} cannot be opened.`);
    }
    throw err;
  }
  db.pragma(`busy_timeout = ${BUSY_TIMEOUT_MS}`);
  return makeStore(db, writer);
}

const docKey = (collection, id) => `${collection}\u0000${id}`;
const bySortOrder = (a, b) => a.sort - b.sort || (a.at < b.at ? -1 : a.at > b.at ? 1 : 0) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

export function makeStore(db, writer = {}) {
  const cache = new Map();
  const stmt = (text) => {
    let s = cache.get(text);
    if (!s) {
      s = db.prepare(SQL[text] ?? text);
      cache.set(text, s);
    }
    return s;
  };
  const dataVersion = () => db.pragma("data_version", { simple: true });

  // The work in progress: what it read (to check at the end) and what it will write.
  let work = null;
  const read = (check, seen) => {
    if (work) work.reads.push({ check, seen });
    return seen;
  };

  const storedJson = (collection, id) => stmt("getDoc").get(collection, id)?.json ?? null;

  const getDoc = (collection, id) => {
    const held = work?.docs.get(docKey(collection, id));
    if (held) return held.json === null ? null : JSON.parse(held.json);
    const json = read(() => storedJson(collection, id), storedJson(collection, id));
    work?.stored.set(docKey(collection, id), json);
    return json === null ? null : JSON.parse(json);
  };

  const countsWrites = Boolean(stmt("hasWriteCounts").get());
  const collectionMark = countsWrites
    ? (collection) => String(stmt("countedWrites").get(collection)?.writes ?? "none")
    : (collection) => JSON.stringify(stmt("collectionMark").get(collection));

  const listDocs = (collection) => {
    // The mark first: a write between the two makes the check fail, never pass on older rows.
    read(() => collectionMark(collection), collectionMark(collection));
    const rows = stmt("listDocs").all(collection);
    if (work) for (const row of rows) work.stored.set(docKey(collection, row.id), row.json);
    const held = work ? [...work.docs.values()].filter((d) => d.collection === collection) : [];
    if (held.length === 0) return rows.map((row) => JSON.parse(row.json));
    const replaced = new Set(held.map((d) => d.id));
    const merged = rows
      .filter((row) => !replaced.has(row.id))
      .map((row) => ({ id: row.id, json: row.json, sort: row.sort, at: row.updated_at }));
    for (const d of held) if (d.json !== null) merged.push({ id: d.id, json: d.json, sort: d.sort, at: d.at });
    return merged.sort(bySortOrder).map((row) => JSON.parse(row.json));
  };

  // How many documents a bound counts, with the work's own writes: one query a call, then kept
  // up to date as the work writes.
  const counted = (entry, json) => (json !== null && entry.bound.counts(JSON.parse(json), entry.who, entry.now) ? 1 : 0);
  const countFor = (bound, who, now) => {
    const key = `${bound.collection}|${who.kind}|${who.id}`;
    const kept = work?.counts.get(key);
    if (kept) return kept.n;
    const { sql, params } = boundSql(bound, who, now);
    const count = () => stmt(sql).get(...params).n;
    const entry = { bound, who, now, n: read(count, count()) };
    if (!work) return entry.n;
    for (const d of work.docs.values()) if (d.collection === bound.collection) entry.n += counted(entry, d.json) - counted(entry, d.before);
    work.counts.set(key, entry);
    return entry.n;
  };

  const hold = (collection, id, json, sort) => {
    const key = docKey(collection, id);
    const earlier = work.docs.get(key);
    const before = earlier ? earlier.before : work.stored.has(key) ? work.stored.get(key) : storedJson(collection, id);
    for (const entry of work.counts.values()) {
      if (entry.bound.collection === collection) entry.n += counted(entry, json) - counted(entry, earlier ? earlier.json : before);
    }
    work.docs.set(key, { collection, id, json, sort, at: utcText(), before });
  };

  // Writes the whole document, as the app's put does. A new document of a
  // bounded collection is the writer's, and is refused when a bound is reached
  // (`engine`: the engine's own, which no agent is counted for).
  const putDoc = (collection, doc, { engine = false } = {}) => {
    if (!isObject(doc) || typeof doc.id !== "string") {
      throw new ToolError(`A ${collection} document needs a string id.`);
    }
    const bound = boundedCollection(collection);
    if (writer.agentId) {
      const problem = listProblem(collection, doc, getDoc(collection, doc.id));
      if (problem) throw new ToolError(problem);
    }
    if (bound && writer.agentId && getDoc(collection, doc.id) === null) {
      if (engine) doc = { ...doc, engine: true };
      else {
        if (bound.writerField === "writer" && doc.writer === undefined) doc = { ...doc, writer: writer.agentId };
        const problem = boundProblem(bound, doc, writer, (who, now) => countFor(bound, who, now));
        if (problem) throw new ToolError(problem);
      }
    }
    const sort = typeof doc.sort === "number" && Number.isFinite(doc.sort) ? doc.sort : 0;
    const json = canonicalJson(doc);
    if (work) hold(collection, doc.id, json, sort);
    else transaction(() => hold(collection, doc.id, json, sort));
    return doc;
  };

  // Sets the patch's top-level keys over the stored document, keeping every key
  // the patch does not name (the app's shallow merge); null when there is none.
  const patchDoc = (collection, id, patch) => {
    const stored = getDoc(collection, id);
    if (!stored) return null;
    const merged = isObject(stored) ? { ...stored, ...patch, id: stored.id } : stored;
    return putDoc(collection, merged);
  };

  // Writes a document over the stored one of the same id, keeping the stored
  // keys the new one does not carry.
  const mergeDoc = (collection, doc, options) => {
    const stored = getDoc(collection, doc.id);
    return putDoc(collection, isObject(stored) ? { ...stored, ...doc } : doc, options);
  };

  const deleteDoc = (collection, id) => {
    if (!work) return transaction(() => deleteDoc(collection, id));
    const existed = getDoc(collection, id) !== null;
    if (existed) hold(collection, id, null, 0);
    return existed;
  };

  // The stored value, or undefined when the key is absent (a stored null stays null).
  const storedSetting = (key) => stmt("getSetting").get(key)?.json ?? null;
  const getSetting = (key) => {
    if (work?.settings.has(key)) return JSON.parse(work.settings.get(key));
    const json = read(() => storedSetting(key), storedSetting(key));
    return json === null ? undefined : JSON.parse(json);
  };

  const putSetting = (key, value) => {
    const json = canonicalJson(value);
    if (work) work.settings.set(key, json);
    else transaction(() => work.settings.set(key, json));
    return value;
  };

  // Whether everything the work read is still as it was: nothing to look at
  // when no one else committed since it began (`still`).
  const unmoved = (w) => w.still || w.reads.every((r) => r.check() === r.seen);

  const writeHeld = (w) => {
    const at = utcText();
    const puts = [];
    // In key order: neighbouring rows go to the same pages.
    for (const d of [...w.docs.values()].sort((x, y) =>
      x.collection < y.collection ? -1 : x.collection > y.collection ? 1 : x.id < y.id ? -1 : x.id > y.id ? 1 : 0,
    )) {
      if (d.json === null) stmt("deleteDoc").run(d.collection, d.id);
      // A document written as it stands is left alone: a check that changed nothing writes nothing.
      else if (w.still ? d.json !== d.before : storedJson(d.collection, d.id) !== d.json) puts.push(d);
    }
    // Many rows a statement: a report of thousands of meetings holds the lock for their rows, not
    // for as many round trips into SQLite.
    const full = puts.length - (puts.length % PUT_ROWS);
    for (let i = 0; i < full; i += PUT_ROWS) {
      stmt("putDocs").run(puts.slice(i, i + PUT_ROWS).flatMap((d) => [d.collection, d.id, d.json, d.sort, at]));
    }
    for (const d of puts.slice(full)) stmt("putDoc").run(d.collection, d.id, d.json, d.sort, at);
    for (const [key, json] of w.settings) stmt("putSetting").run(key, json, at);
  };

  // Runs fn as one change of the workspace: all of its writes or none (a throw
  // writes nothing). fn may run more than once, so it keeps its effects to the store.
  const transaction = (fn) => {
    if (work) return fn();
    for (let attempt = 1; ; attempt += 1) {
      const w = { version: dataVersion(), reads: [], docs: new Map(), settings: new Map(), counts: new Map(), stored: new Map() };
      work = w;
      let result;
      try {
        result = fn();
      } finally {
        work = null;
      }
      if (w.docs.size === 0 && w.settings.size === 0) return result;
      const written = db
        .transaction(() => {
          w.still = dataVersion() === w.version;
          if (!unmoved(w)) return false;
          writeHeld(w);
          return true;
        })
        .immediate();
      if (written) return result;
      if (attempt >= WRITE_ATTEMPTS) {
        throw new ToolError("The workspace kept changing while this call worked; nothing was written, try again in a moment.");
      }
    }
  };

  return {
    db,
    getDoc,
    listDocs,
    putDoc,
    patchDoc,
    mergeDoc,
    deleteDoc,
    getSetting,
    putSetting,
    transaction,
    close: () => db.close(),
  };
}
