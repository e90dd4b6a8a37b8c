// The write-ahead journal beside the workspace file, checked at every commit.
#include "store/journal_watch.h"

#include <sys/stat.h>

namespace zarn {

namespace {

// SQLite's default: checkpoint once the journal holds this many pages.
constexpr int kAutoCheckpointPages = 1000;

bool remember(JournalWatch& w) {
  struct stat info {};
  if (::stat(w.journal.c_str(), &info) != 0) return false;
  w.device = info.st_dev;
  w.inode = info.st_ino;
  w.known = true;
  return true;
}

bool same_journal(JournalWatch& w) {
  struct stat info {};
  if (!w.known) return remember(w);  // the first commit made it
  return ::stat(w.journal.c_str(), &info) == 0 && info.st_dev == w.device && info.st_ino == w.inode;
}

int after_commit(void* data, sqlite3* db, const char* name, int pages) {
  auto& w = *static_cast<JournalWatch*>(data);
  if (same_journal(w)) {
    if (pages >= kAutoCheckpointPages)
      sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
  }
  w.lost = true;
  // Everything the removed journal holds goes into the database file now.
  w.rescued = sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
              SQLITE_OK;
  return w.rescued ? SQLITE_OK : SQLITE_IOERR;
}

}  // namespace

void watch_journal(sqlite3* db, const std::filesystem::path& database, JournalWatch& watch) {
  watch = JournalWatch{};
  watch.journal = database.string() + "-wal";
  remember(watch);
  sqlite3_wal_hook(db, after_commit, &watch);
}

}  // namespace zarn
