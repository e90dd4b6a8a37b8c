#pragma once
// The data directory, the database path and the move from the former directory.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace zarn {

// What the data directory depends on, read from the process in one place so
// the rule itself can be tested without touching the environment.
struct PathInputs {
  std::optional<std::string> zdx_home;       // raw bytes of ZDX_HOME, if set
  std::optional<std::string> xdg_data_home;  // XDG_DATA_HOME, if set
  std::optional<std::string> home;           // HOME, if set
  std::optional<std::string> account_home;   // the account entry's home directory
};

PathInputs read_path_inputs();

// The home directory: HOME when not empty, else the account entry's when not empty.
std::optional<std::string> home_directory(const PathInputs& in);
// ZDX_HOME when it is valid UTF-8 (even empty or relative).
std::optional<std::string> zdx_home_text(const PathInputs& in);

std::filesystem::path data_dir_for(const PathInputs& in);
std::filesystem::path data_dir();
std::filesystem::path database_path();

// The data directory's folders and the workspace with its journal are the
// user's alone: folders 0700, files 0600.
inline constexpr const char* kPrivateFolders[] = {"accounts", "login", "rooms", "exports"};
inline constexpr const char* kWorkspaceFiles[] = {"zdx.sqlite3", "zdx.sqlite3-wal",
                                                  "zdx.sqlite3-shm", "zdx.sqlite3-journal"};

// Creates the folder and its missing parents, each made readable by this user only.
std::error_code create_private_folders(const std::filesystem::path& dir);
// Tightens what an earlier start left looser: the data directory and its
// folders to 0700, the workspace files to 0600 (symbolic links are left alone),
// and creates the workspace file 0600 when missing, so that SQLite's journal
// files, which take its mode, are private from the first write.
void make_data_dir_private(const std::filesystem::path& data_dir);

// Moves the former identifier's directory into place when the new one is
// missing and the old one holds a database. Every failure is ignored.
void migrate_legacy_data_dir(const std::filesystem::path& new_dir);

}  // namespace zarn
