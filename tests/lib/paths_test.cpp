/*
 * Checks how the data folder is chosen from its inputs, and the one-time move of a former
 * app.zarn.zdx folder to app.zarn.Zarn. Both functions are called directly on paths inside
 * temporary folders.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "lib/paths.h"
#include "support/test_support.h"

namespace zarn {
namespace {

TEST(Paths, DataDirRule) {
  struct Case {
    PathInputs in;
    std::string expected;
  } cases[] = {
      {{"/data/z", "/x", "/home/u", "/home/acct"}, "/data/z"},
      {{"rel/dir", std::nullopt, "/home/u", std::nullopt}, "rel/dir"},
      {{"", std::nullopt, "/home/u", std::nullopt}, ""},
      // Not valid UTF-8: counts as unset.
      {{"\xff", std::nullopt, "/home/u", std::nullopt}, "/home/u/.local/share/app.zarn.Zarn"},
      {{std::nullopt, "/xdg", "/home/u", std::nullopt}, "/xdg/app.zarn.Zarn"},
      {{std::nullopt, "relative-xdg", "/home/u", std::nullopt},
       "/home/u/.local/share/app.zarn.Zarn"},
      {{std::nullopt, std::nullopt, "", "/home/acct"}, "/home/acct/.local/share/app.zarn.Zarn"},
      {{std::nullopt, std::nullopt, std::nullopt, ""}, "./.local/share/app.zarn.Zarn"},
  };
  // The cases fix the precedence. The first input wins whenever it is set and valid UTF-8, even
  // when empty or relative. The second counts only when absolute. Otherwise the third, or the
  // fourth when the third is empty, gets .local/share/app.zarn.Zarn appended.
  for (const auto& c : cases) EXPECT_EQ(data_dir_for(c.in).string(), c.expected);
}

TEST(Paths, FormerDirectoryMovesOnlyWhenTheNewOneIsMissingAndTheOldHoldsADatabase) {
  auto touch = [](const std::filesystem::path& p) { std::ofstream(p) << "x"; };
  {
    testing::TempDir d;
    auto old_dir = d.path() / "app.zarn.zdx", new_dir = d.path() / "app.zarn.Zarn";
    std::filesystem::create_directory(old_dir);
    touch(old_dir / "zdx.sqlite3");
    // The old folder holds the database and no new folder exists, so the folder is renamed with
    // its database.
    migrate_legacy_data_dir(new_dir);
    EXPECT_TRUE(std::filesystem::exists(new_dir / "zdx.sqlite3"));
    EXPECT_FALSE(std::filesystem::exists(old_dir));
  }
  {
    testing::TempDir d;
    auto old_dir = d.path() / "app.zarn.zdx", new_dir = d.path() / "app.zarn.Zarn";
    std::filesystem::create_directory(old_dir);
    std::filesystem::create_directory(new_dir);
    touch(old_dir / "zdx.sqlite3");
    // The new folder already exists, so the old database stays where it is.
    migrate_legacy_data_dir(new_dir);
    EXPECT_TRUE(std::filesystem::exists(old_dir / "zdx.sqlite3"));
    EXPECT_FALSE(std::filesystem::exists(new_dir / "zdx.sqlite3"));
  }
  {
    testing::TempDir d;
    auto old_dir = d.path() / "app.zarn.zdx", new_dir = d.path() / "app.zarn.Zarn";
    std::filesystem::create_directory(old_dir);
    // With no database in the old folder, no new folder is created.
    migrate_legacy_data_dir(new_dir);
    EXPECT_FALSE(std::filesystem::exists(new_dir));
    EXPECT_TRUE(std::filesystem::exists(old_dir));
  }
}

}  // namespace
}  // namespace zarn
