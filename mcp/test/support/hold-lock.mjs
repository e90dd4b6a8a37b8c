// Another writer of the workspace file: takes the write lock, changes a note's
// title, says "locked", holds the lock for a while, then commits.
import Database from "better-sqlite3";

const [db, ms] = process.argv.slice(2);
const conn = new Database(db, { timeout: 5000 });
conn.exec("BEGIN IMMEDIATE");
const row = conn.prepare("SELECT json FROM docs WHERE collection = 'notes' AND id = 'note-a1'").get();
const note = { ...JSON.parse(row.json), title: "Renamed in the app" };
conn.prepare("UPDATE docs SET json = ? WHERE collection = 'notes' AND id = 'note-a1'").run(JSON.stringify(note));
process.stdout.write("locked\n");
Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, Number(ms));
conn.exec("COMMIT");
conn.close();
