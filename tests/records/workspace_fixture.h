#pragma once
// Helpers for tests that load a workspace from a snapshot file, change it and
// compare what changed with what a case expects.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "store/collections.h"
#include "store/workspace_store.h"
#include "support/test_support.h"

namespace zarn::testing {

inline json read_json_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) ADD_FAILURE() << "cannot read " << path;
  return json::parse(text.str());
}

inline std::filesystem::path source_file(const std::string& relative) {
  return std::filesystem::path(ZARN_SOURCE_DIR) / relative;
}

// Loads tests/fixtures/<name> through the real import.
inline void import_fixture(AppState& app, const std::string& name) {
  auto result = call(app, "import_snapshot",
                     {{"snapshot", read_json_file(source_file("tests/fixtures/" + name))}});
  ASSERT_TRUE(result.ok) << result.error;
}

// Every collection of get_state plus the run requests, and the settings.
inline json workspace_of(AppState& app) {
  auto state = call(app, "get_state");
  EXPECT_TRUE(state.ok) << state.error;
  json out = state.value;
  out.erase("running");
  out[std::string(kRequests)] = list_docs(*app.store, kRequests);
  return out;
}

// What changed between two workspaces: changed documents with their changed
// top-level keys ("<absent>" for a removed key), added documents per
// collection, removed documents, and changed settings. Empty parts are left out.
inline json workspace_diff(const json& before, const json& after) {
  const json absent = "<absent>";
  json changed = json::object(), added = json::object(), removed = json::array();
  for (auto it = after.begin(); it != after.end(); ++it) {
    if (it.key() == "settings") continue;
    std::map<std::string, json> old_docs;
    if (before.contains(it.key()))
      for (const auto& doc : before[it.key()]) old_docs[opt_text(doc, "id").value_or("")] = doc;
    std::set<std::string> seen;
    for (const auto& doc : it.value()) {
      std::string id = opt_text(doc, "id").value_or("");
      seen.insert(id);
      auto old = old_docs.find(id);
      if (old == old_docs.end()) {
        added[it.key()].push_back(doc);
        continue;
      }
      json keys = json::object();
      for (auto k = doc.begin(); k != doc.end(); ++k)
        if (!old->second.contains(k.key()) || old->second[k.key()] != k.value())
          keys[k.key()] = k.value();
      for (auto k = old->second.begin(); k != old->second.end(); ++k)
        if (!doc.contains(k.key())) keys[k.key()] = absent;
      if (!keys.empty()) changed[it.key() + "/" + id] = keys;
    }
    for (const auto& [id, doc] : old_docs)
      if (!seen.count(id)) removed.push_back(it.key() + "/" + id);
  }
  json settings = json::object();
  const json& old_settings = before["settings"];
  const json& new_settings = after["settings"];
  for (auto k = new_settings.begin(); k != new_settings.end(); ++k)
    if (!old_settings.contains(k.key()) || old_settings[k.key()] != k.value())
      settings[k.key()] = k.value();
  for (auto k = old_settings.begin(); k != old_settings.end(); ++k)
    if (!new_settings.contains(k.key())) settings[k.key()] = absent;

  json out = json::object();
  if (!changed.empty()) out["changed"] = changed;
  if (!added.empty()) out["added"] = added;
  if (!removed.empty()) out["removed"] = removed;
  if (!settings.empty()) out["settings"] = settings;
  return out;
}

// A native time: RFC 3339 with a numeric offset, never "Z".
inline bool is_native_time(const std::string& text) {
  static const std::regex form(
      R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?[+-]\d\d:\d\d$)");
  return std::regex_match(text, form);
}

// Compares an expectation with a value. In the expectation "<time>" stands for
// any native time and "re:..." for a text matching the pattern. Arrays under
// "added" match in any order (the ids of new documents are random).
inline std::string match_problem(const json& expected, const json& actual,
                                 const std::string& where = "", bool any_order = false) {
  auto problem = [&](const std::string& what) {
    return (where.empty() ? std::string("value") : where) + ": " + what + "; expected " +
           expected.dump() + ", got " + actual.dump();
  };
  if (expected.is_string()) {
    const auto& text = expected.get_ref<const std::string&>();
    if (text == "<time>")
      return actual.is_string() && is_native_time(actual.get<std::string>())
                 ? ""
                 : problem("not a time");
    if (text.rfind("re:", 0) == 0)
      return actual.is_string() &&
                     std::regex_search(actual.get<std::string>(), std::regex(text.substr(3)))
                 ? ""
                 : problem("no match");
  }
  if (expected.is_object()) {
    if (!actual.is_object()) return problem("not an object");
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      if (!actual.contains(it.key())) return problem("missing key " + it.key());
      auto p =
          match_problem(it.value(), actual[it.key()], where + "." + it.key(), where == ".added");
      if (!p.empty()) return p;
    }
    for (auto it = actual.begin(); it != actual.end(); ++it)
      if (!expected.contains(it.key())) return problem("unexpected key " + it.key());
    return "";
  }
  if (expected.is_array()) {
    if (!actual.is_array() || actual.size() != expected.size()) return problem("array differs");
    if (!any_order) {
      for (size_t i = 0; i < expected.size(); ++i) {
        auto p = match_problem(expected[i], actual[i], where + "[" + std::to_string(i) + "]");
        if (!p.empty()) return p;
      }
      return "";
    }
    std::vector<bool> used(actual.size(), false);
    for (const auto& want : expected) {
      bool found = false;
      for (size_t i = 0; i < actual.size() && !found; ++i)
        if (!used[i] && match_problem(want, actual[i]).empty()) used[i] = found = true;
      if (!found) return problem("no element matches " + want.dump());
    }
    return "";
  }
  return expected == actual ? "" : problem("differs");
}

// Runs the headless host on a data directory with the given call lines and
// answers every line it printed, parsed.
inline std::vector<json> run_headless(const std::filesystem::path& home,
                                      const std::vector<json>& calls) {
  TempDir io;
  {
    std::ofstream in(io.path() / "in.jsonl");
    for (const auto& c : calls) in << c.dump() << "\n";
  }
  int status = -1;
  std::string out = run_shell("ZDX_HOME='" + home.string() + "' '" ZARN_HEADLESS_BIN "' < '" +
                                  (io.path() / "in.jsonl").string() + "' 2>'" +
                                  (io.path() / "err.txt").string() + "'",
                              &status);
  EXPECT_EQ(status, 0) << out;
  std::vector<json> lines;
  std::istringstream reader(out);
  for (std::string line; std::getline(reader, line);) lines.push_back(json::parse(line));
  return lines;
}

}  // namespace zarn::testing
