#pragma once
// The write-ahead journal beside the workspace file, watched at every commit:
// a journal that someone removed (a cleaner, a sync tool) would take every
// write since the last checkpoint with it when the app ends.
#include <sqlite3.h>
#include <sys/types.h>

#include <filesystem>

namespace zarn {

struct JournalWatch {
  std::filesystem::path journal;  // "<database>-wal"
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
  bool lost = false;     // gone or replaced since the connection opened it
  bool rescued = false;  // and its changes were then copied into the database
};

// Remembers the journal now beside the connection's file and checks it after
// every commit: when it is gone, the commit is copied into the database file
// at once (the connection still holds the removed journal open), and a commit
// that cannot be copied fails. It also runs the automatic checkpoint that
// SQLite's own commit hook would run.
void watch_journal(sqlite3* db, const std::filesystem::path& database, JournalWatch& watch);

}  // namespace zarn
