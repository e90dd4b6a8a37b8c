// The workspace file the app writes: documents in `docs`, settings in
// `settings`, each as compact JSON text. Every statement takes its values as
// parameters; every read-modify-write runs inside `transaction`. Every write
// goes through canonicalJson, which refuses what the app could not read back.
import Database from "better-sqlite3";
import { canonicalJson, isObject } from "./json-text.mjs";
import { utcText } from "./times.mjs";
import { ToolError } from "./tool-error.mjs";

const SQL = {
  getDoc: "SELECT json FROM docs WHERE collection = ? AND id = ?",
  putDoc:
    "INSERT INTO docs (collection, id, json, sort, updated_at) VALUES (?, ?, ?, ?, ?) " +
    "ON CONFLICT(collection, id) DO UPDATE SET json = excluded.json, sort = excluded.sort, " +
    "updated_at = excluded.updated_at",
  listDocs: "SELECT json FROM docs WHERE collection = ? ORDER BY sort, updated_at, id",
  deleteDoc: "DELETE FROM docs WHERE collection = ? AND id = ?",
  getSetting: "SELECT json FROM settings WHERE key = ?",
  putSetting:
    "INSERT INTO settings (key, json, updated_at) VALUES (?, ?, ?) " +
    "ON CONFLICT(key) DO UPDATE SET json = excluded.json, updated_at = excluded.updated_at",
};

export const BUSY_TIMEOUT_MS = 5000;

// Opens the workspace file; it must exist, since the app creates its tables.
export function openStore(path) {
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
  return makeStore(db);
}

export function makeStore(db) {
  const cache = new Map();
  const stmt = (name) => {
    let s = cache.get(name);
    if (!s) {
      s = db.prepare(SQL[name]);
      cache.set(name, s);
    }
    return s;
  };

  const getDoc = (collection, id) => {
    const row = stmt("getDoc").get(collection, id);
    return row ? JSON.parse(row.json) : null;
  };

  const listDocs = (collection) => stmt("listDocs").all(collection).map((row) => JSON.parse(row.json));

  // Writes the whole document, as the app's put does.
  const putDoc = (collection, doc) => {
    if (!isObject(doc) || typeof doc.id !== "string") {
      throw new ToolError(`A ${collection} document needs a string id.`);
    }
    const sort = typeof doc.sort === "number" && Number.isFinite(doc.sort) ? doc.sort : 0;
    stmt("putDoc").run(collection, doc.id, canonicalJson(doc), sort, utcText());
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
  const mergeDoc = (collection, doc) => {
    const stored = getDoc(collection, doc.id);
    return putDoc(collection, isObject(stored) ? { ...stored, ...doc } : doc);
  };

  const deleteDoc = (collection, id) => stmt("deleteDoc").run(collection, id).changes > 0;

  // The stored value, or undefined when the key is absent (a stored null stays null).
  const getSetting = (key) => {
    const row = stmt("getSetting").get(key);
    return row ? JSON.parse(row.json) : undefined;
  };

  const putSetting = (key, value) => {
    stmt("putSetting").run(key, canonicalJson(value), utcText());
    return value;
  };

  // Runs fn inside BEGIN IMMEDIATE: the write lock is taken before the first
  // read, so the app's writes wait (busy timeout) rather than get lost.
  // A throw rolls back everything fn wrote.
  const transaction = (fn) => {
    if (db.inTransaction) return fn();
    return db.transaction(fn).immediate();
  };

  return {
    db, getDoc, listDocs, putDoc, patchDoc, mergeDoc, deleteDoc, getSetting, putSetting, transaction,
    close: () => db.close(),
  };
}
