// Start-up steps shared by every host: the former directory's move, the lock, opening the store
// and bringing its stored shapes up to this build's.
#include "lib/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "lib/data_dir_lock.h"
#include "lib/paths.h"
#include "store/schema_migrations.h"

namespace zarn {

namespace {

[[noreturn]] void fail_start(const StartReports& reports, const std::string& line,
                             const std::string& sentence) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  if (reports.failed) reports.failed(sentence);
  _exit(1);
}

[[noreturn]] void fail_open(const StartReports& reports, const std::filesystem::path& db,
                            const std::string& text) {
  fail_start(reports, "open the workspace store: " + text,
             "Zarn could not open its workspace " + db.string() + ": " + text + ".");
}

std::string already_running_text(const std::filesystem::path& dir) {
  std::string where = dir.empty() ? std::string("the working folder") : dir.string();
  return "Zarn is already running with the data folder " + where +
         "; only one copy can use it at a time.";
}

// A workspace file that is there but empty, or gone while its journal is
// left, opens as an empty workspace: the user must hear of it.
std::optional<std::string> empty_workspace_notice(const std::filesystem::path& db) {
  struct stat info {};
  bool empty_file = ::lstat(db.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
  bool gone = ::lstat(db.c_str(), &info) != 0 && errno == ENOENT &&
              ::lstat((db.string() + "-wal").c_str(), &info) == 0;
  if (!empty_file && !gone) return std::nullopt;
  return "The workspace file " + db.string() + " was " + (empty_file ? "empty" : "gone") +
         ", so Zarn started with an empty workspace.";
}

}  // namespace

StartedWorkspace open_workspace_store(const StartReports& reports) {
  std::filesystem::path db = database_path();
  std::filesystem::path parent = db.parent_path();
  if (!parent.empty()) {
    std::error_code ec = create_private_folders(parent);
    if (ec) fail_open(reports, db, ec.message());
  }
  if (!hold_data_dir_lock(parent)) {
    std::string sentence = already_running_text(parent);
    fail_start(reports, sentence, sentence);
  }
  StartedWorkspace started;
  // Read before the workspace file is made private, which creates it when missing.
  started.notice = empty_workspace_notice(db);
  make_data_dir_private(parent);
  try {
    started.store = WorkspaceStore::open(db);
    // A newer file keeps its shape and its number; this build reads it as it can.
    SchemaOutcome schema = migrate_schema(*started.store);
    if (schema.newer() && !started.notice) started.notice = newer_schema_notice(schema);
  } catch (const std::exception& e) {
    fail_open(reports, db, e.what());
  }
  if (started.notice) {
    std::fprintf(stderr, "zarn: %s\n", started.notice->c_str());
    std::fflush(stderr);
  }
  return started;
}

StartedWorkspace start_workspace(const StartReports& reports) {
  PathInputs inputs = read_path_inputs();
  if (!zdx_home_text(inputs)) migrate_legacy_data_dir(data_dir_for(inputs));
  return open_workspace_store(reports);
}

}  // namespace zarn
