// The window's rules that need no display: the configuration, the open-URL
// scope, the mapping of app addresses to embedded files and the key check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "lib/app_identity.h"
#include "platform/opener_rules.h"
#include "shell/app_config.h"
#include "shell/ascii_json.h"
#include "shell/bridge_key.h"
#include "shell/hardware_rendering.h"
#include "shell/state_replies.h"
#include "shell/web_origin.h"
#include "store/workspace_store.h"

namespace zarn::shell {
namespace {

TEST(ShellConfig, IdentityWindowAndPolicyComeFromTheConfiguration) {
  // Checks the built configuration against fixed window values and the exact policy text. Any edit
  // to the policy string has to be mirrored character for character here.
  json config = build_app_config();
  EXPECT_EQ(config["productName"], kAppName);
  EXPECT_EQ(config["version"], kAppVersion);
  EXPECT_EQ(config["identifier"], kAppIdentifier);
  // window_config looks up the window by its label in the built configuration; main is the label
  // used throughout these tests.
  const json& main = window_config(config, kMainWindow);
  EXPECT_EQ(main["title"], "Zarn");
  EXPECT_EQ(main["url"], "index.html");
  EXPECT_EQ(main["width"], 1440);
  EXPECT_EQ(main["height"], 900);
  EXPECT_EQ(main["minWidth"], 1100);
  EXPECT_EQ(main["minHeight"], 700);
  EXPECT_EQ(main["backgroundColor"], "#F8F9F6");
  // No ipc: sources: nothing here uses them, and they would open loopback to the page.
  EXPECT_EQ(content_policy(config),
            "default-src 'self'; style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
            "img-src 'self' data: blob:; media-src 'self' blob:; "
            "font-src 'self' data: https://fonts.gstatic.com; connect-src 'self'");
}

TEST(ShellConfig, GrantCoversTheMainWindowOnlyAndNeverExit) {
  json config = build_app_config();
  // Each case pairs a window label and a plugin command with whether is_granted must allow it.
  struct Case {
    const char* window;
    const char* command;
    bool granted;
  } cases[] = {
      {"main", "plugin:opener|open_url", true},
      {"main", "plugin:opener|reveal_item_in_dir", true},
      {"main", "plugin:notification|notify", true},
      {"main", "plugin:notification|is_permission_granted", true},
      {"main", "plugin:notification|request_permission", true},
      {"main", "plugin:process|restart", true},
      {"main", "plugin:updater|check", true},
      {"main", "plugin:updater|download_and_install", true},
      {"main", "plugin:process|exit", false},
      {"main", "plugin:opener|open_path", false},
      {"other", "plugin:process|restart", false},
  };
  // Process exit and open_path are refused even for main, while restart is allowed there; the
  // window labelled other gets nothing, even a command main may use.
  for (const auto& c : cases)
    EXPECT_EQ(is_granted(config, c.window, c.command), c.granted) << c.window << " " << c.command;
}

TEST(ShellConfig, UpdaterSectionIsEmptyUnlessTheBuildConfiguresIt) {
  json config = build_app_config();
  UpdaterSettings settings = updater_settings(config);
  EXPECT_TRUE(settings.endpoints.empty());
  EXPECT_EQ(settings.pubkey, "");
  // Three endpoints are given: a URL, an empty string and the number 3.
  config["plugins"]["updater"] = {{"endpoints", {"https://example.com/latest.json", "", 3}},
                                  {"pubkey", "a2V5"}};
  settings = updater_settings(config);
  // Only the non-empty string survives; the empty entry and the non-string entry are dropped
  // without error.
  EXPECT_EQ(settings.endpoints, std::vector<std::string>{"https://example.com/latest.json"});
  EXPECT_EQ(settings.pubkey, "a2V5");
}

TEST(ShellConfig, OpenUrlScopeAdmitsMailTelephoneAndWebAddressesOnly) {
  json config = build_app_config();
  // Upper-case HTTPS is accepted, so the scheme is compared without regard to case.
  const char* allowed[] = {"https://example.com/a?b=c#d", "http://localhost:8080/x",
                           "HTTPS://example.com/", "mailto:someone@example.com?subject=Hi",
                           "tel:+49-30-1234567"};
  // Refused are other schemes, scheme-relative and slash-less http forms, a bare scheme word, the
  // empty string, and addresses that hold a newline or a DEL character.
  const char* refused[] = {"file:///etc/passwd",
                           "javascript:alert(1)",
                           "ftp://example.com/",
                           "data:text/html,hi",
                           "zarn://app/index.html",
                           "about:blank",
                           "smb://host/share",
                           "http:example.com",
                           "//example.com/",
                           "",
                           "mailto",
                           "https://example.com/\nx",
                           "https://example.com/\x7f"};
  for (const char* url : allowed) EXPECT_TRUE(url_in_scope(config, "main", url)) << url;
  for (const char* url : refused) EXPECT_FALSE(url_in_scope(config, "main", url)) << url;
  // The same web address that main may open is refused for another window, so the scope belongs to
  // the window label.
  EXPECT_FALSE(url_in_scope(config, "other", "https://example.com/"));
}

TEST(ShellScheme, AppAddressesMapIntoTheEmbeddedFilesOnly) {
  // Each case is a URI and the resource path under /app/zarn/web it must map to, or nullptr when
  // web_resource_path must refuse it.
  struct Case {
    const char* uri;
    const char* resource;  // nullptr: refused
  } cases[] = {
      {"zarn://app/", "/app/zarn/web/index.html"},
      {"zarn://app", "/app/zarn/web/index.html"},
      {"zarn://app/index.html", "/app/zarn/web/index.html"},
      {"ZARN://APP/index.html", "/app/zarn/web/index.html"},
      {"zarn://app/assets/index-4f2a.js?v=1#top", "/app/zarn/web/assets/index-4f2a.js"},
      {"zarn://app/fonts/dm%20sans.woff2", "/app/zarn/web/fonts/dm sans.woff2"},
      {"zarn://other/index.html", nullptr},
      {"zarn://app.example/index.html", nullptr},
      {"https://app/index.html", nullptr},
      {"zarn://app:8080/index.html", nullptr},
      {"zarn://user@app/index.html", nullptr},
      {"zarn://app/%2e%2e/shell/bridge.js", nullptr},
      {"zarn://app/assets/%2E/x.js", nullptr},
      {"zarn://app/a%2Fb", nullptr},
      {"zarn://app/a%5c..%5cb", nullptr},
      {"zarn://app/a%00b", nullptr},
      {"zarn://app/a%zz", nullptr},
      {"zarn://app//index.html", nullptr},
      {"zarn://app/../shell/bridge.js", nullptr},
      {"zarn://app/a/./b.js", nullptr},
      {"zarn://app?x=1", "/app/zarn/web/index.html"},
      {"zarn://app#top", "/app/zarn/web/index.html"},
      {"zarn://apps/index.html", nullptr},
      {"zarn://app/assets/", nullptr},
  };
  // The root, a bare host, and a bare host with a query or fragment all give index.html. Queries
  // and fragments are dropped, %20 decodes to a space, and scheme and host ignore case. Escaped
  // dots, slashes and backslashes are refused like literal ones, as are NUL, bad escapes, empty
  // segments, ports, user info and a folder with a trailing slash.
  for (const auto& c : cases) {
    auto got = web_resource_path(c.uri);
    if (c.resource == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.uri << " gave " << got.value_or("");
    } else {
      // value_or prints (refused) in the failure message when a URI that should map was refused.
      EXPECT_EQ(got.value_or("(refused)"), c.resource) << c.uri;
    }
  }
}

TEST(ShellScheme, OnlyTheAppOriginCounts) {
  // The host must be exactly app: a longer host, a dotted suffix, or user info before an @ all
  // fail, and so does another scheme with the same host.
  EXPECT_TRUE(is_app_uri("zarn://app/index.html"));
  EXPECT_TRUE(is_app_uri("zarn://app/"));
  EXPECT_FALSE(is_app_uri("zarn://app.evil/index.html"));
  EXPECT_FALSE(is_app_uri("zarn://appx/"));
  EXPECT_FALSE(is_app_uri("zarn://app@evil/"));
  EXPECT_FALSE(is_app_uri("about:blank"));
  EXPECT_FALSE(is_app_uri("https://app/"));
}

TEST(ShellKey, KeysAreFreshHexAndCompareExactly) {
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    std::string key = new_bridge_key();
    EXPECT_EQ(key.size(), 32u);
    // Each key must be 32 lower-case hex characters; upper-case letters would fail this check.
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    seen.insert(key);
  }
  // All eight keys must differ, which a fixed or badly seeded generator would fail.
  EXPECT_EQ(seen.size(), 8u);
  std::string key = new_bridge_key();
  EXPECT_TRUE(same_key(key, key));
  std::string last_differs = key;
  // Only the final character changes, so a comparison that stopped before the end would be caught.
  last_differs.back() = last_differs.back() == '0' ? '1' : '0';
  EXPECT_FALSE(same_key(key, last_differs));
  // Keys that are one character shorter or one character longer both fail, so length must match as
  // well as content.
  EXPECT_FALSE(same_key(key, key.substr(0, 31)));
  EXPECT_FALSE(same_key(key, key + "0"));
  EXPECT_FALSE(same_key(key, ""));
  // Two empty strings do not match, so an empty key is never accepted even against itself.
  EXPECT_FALSE(same_key("", ""));
}

// Large answers travel as ASCII: each character beyond it becomes its escape
// (astral ones a surrogate pair), and JSON reads back the very same text.
TEST(ShellAsciiJson, EscapesReadBackAsTheSameText) {
  // Each case is an input text and its expected escaped form. Astral characters become UTF-16
  // surrogate pairs in lower-case hex, as in the smiley's two escapes.
  struct Case {
    std::string text, escaped;
  } cases[] = {
      {R"({"t":"plain"})", R"({"t":"plain"})"},
      {"{\"t\":\"caf\u00e9\"}", R"({"t":"caf\u00e9"})"},
      {"{\"t\":\"\u20ac 5 \u00b7 \u65e5\"}", R"({"t":"\u20ac 5 \u00b7 \u65e5"})"},
      {"{\"t\":\"\U0001F600!\",\"\U0001D11E\":1}", R"({"t":"\ud83d\ude00!","\ud834\udd1e":1})"},
      // An escape already in the text stays as written; the last character before the astral plane.
      {"{\"t\":\"\\u00e9 \uffff\"}", R"({"t":"\u00e9 \uffff"})"},
  };
  // Plain text around them, as in any answer, so that the escapes pay.
  auto padded = [](const std::string& text) {
    // Drops the case's own opening brace and prepends a member p holding 60 letters a. For
    // example, {"t":1} becomes {"p":"aaa…a","t":1}.
    return "{\"p\":\"" + std::string(60, 'a') + "\"," + text.substr(1);
  };
  for (auto& c : cases) {
    std::string text = padded(c.text);
    escape_beyond_ascii(text);
    EXPECT_EQ(text, padded(c.escaped)) << c.text;
    // Parsing both forms checks that the escapes give the same JSON value, not only the expected
    // bytes.
    EXPECT_EQ(json::parse(text), json::parse(padded(c.text))) << c.text;
  }
}

// Texts the escapes would not help are left as they are: mostly beyond ASCII,
// or not UTF-8 (a stray continuation byte, an overlong form, a surrogate, a cut sequence).
TEST(ShellAsciiJson, TextsEscapesWouldNotHelpStayAsTheyAre) {
  // There are 48 ASCII bytes around 20 three-byte characters. Escaping would turn those 60 bytes
  // into 120, so the text is mostly beyond ASCII and is left alone.
  std::string mostly = "{\"t\":\"" + std::string(40, 'a');
  for (int i = 0; i < 20; ++i) mostly += "\u65e5";
  mostly += "\"}";
  for (std::string text :
       {mostly, std::string("{\"t\":\"a\x80\"}"), std::string("{\"t\":\"\xc0\xaf\"}"),
        std::string("{\"t\":\"\xed\xa0\x80\"}"), std::string("{\"t\":\"\xe6\x97")}) {
    std::string before = text;
    escape_beyond_ascii(text);
    EXPECT_EQ(text, before);
  }
}

// A load's reply names each document kept from the base by its place there and
// carries only the new texts; unchanged collections and settings are one mark.
TEST(ShellStateReplies, OnlyWhatChangedTravels) {
  // The base is the snapshot the page is taken to hold; each collection is an ordered list of
  // document texts.
  StateReplies::Snapshot base;
  base.collections = {{"agents", {R"({"id":"a"})"}},
                      {"events", {R"({"id":"e1"})", R"({"id":"e2"})", R"({"id":"e3"})"}}};
  base.settings = {{"profile", R"({"name":"You"})"}, {"rules", "{}"}};
  base.running = "[]";
  // With no base, every part is sent whole and base is null; gen 1 and seen 4 are echoed as
  // passed.
  json whole = json::parse(encode_state_reply(base, nullptr, 1, std::nullopt, 4));
  EXPECT_EQ(whole, json::parse(R"({"base":null,"gen":1,"seen":4,"parts":{
    "agents":[{"id":"a"}],"events":[{"id":"e1"},{"id":"e2"},{"id":"e3"}],"running":[],
    "settings":{"k":["profile","rules"],"d":{"profile":{"name":"You"},"rules":{}}}}})"));

  StateReplies::Snapshot next = base;
  // Events are reordered, e1 is changed and e4 is added, so the diff needs both kept places and
  // new texts.
  next.collections[1].second = {R"({"id":"e2"})", R"({"id":"e1","x":1})", R"({"id":"e3"})",
                                R"({"id":"e4"})"};
  next.settings["rules"] = R"({"busyBlocks":false})";
  next.running = R"(["a"])";
  // In the i list, a non-negative n reuses the base's document at place n, and -k takes d[k-1]. So
  // [1,-1,2,-2] reads: e2 from place 1, the changed e1 from d[0], e3 from place 2, the new e4 from
  // d[1]. Settings keep their whole key list k, but d holds only the changed rules.
  json delta = json::parse(encode_state_reply(next, &base, 2, 1, 9));
  EXPECT_EQ(delta, json::parse(R"({"base":1,"gen":2,"seen":9,"parts":{
    "agents":1,"events":{"i":[1,-1,2,-2],"d":[{"id":"e1","x":1},{"id":"e4"}]},"running":["a"],
    "settings":{"k":["profile","rules"],"d":{"rules":{"busyBlocks":false}}}}})"));
  // Against an identical base, every part collapses to 1 except running, which is sent whole even
  // when unchanged.
  EXPECT_EQ(json::parse(encode_state_reply(base, &base, 3, 2, 9))["parts"],
            json::parse(R"({"agents":1,"events":1,"running":[],"settings":1})"));
}

// Collections nobody wrote are taken from the last answer; a write through the
// store, one rolled back, and one by another connection (another process) each
// show as they are stored.
TEST(ShellStateReplies, UnwrittenCollectionsAreNotReadAgain) {
  // A folder named after the process id keeps test processes that run at the same time apart.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zarn-replies-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  AppState app{WorkspaceStore::open(dir / "zdx.sqlite3"), nullptr, Host{}};
  auto put = [&](const char* collection, json doc) {
    app.store->transaction([&](Connection& c) { rows::put_doc(c, collection, doc); });
  };
  put("notes", {{"id", "n1"}});
  put("events", {{"id", "e1"}});
  StateReplies replies;
  auto parts = [&](std::uint64_t held) {
    // parts(n) states that the page holds generation n; the calls below pass 1, 2 and 3 in turn,
    // one for each earlier answer.
    return json::parse(replies.answer(app, held, 0))["parts"];
  };
  json whole = json::parse(replies.answer(app, std::nullopt, 0))["parts"];
  EXPECT_EQ(whole["notes"], json::parse(R"([{"id":"n1"}])"));

  put("notes", {{"id", "n2"}});
  json one = parts(1);
  // n1 is kept from place 0, and n2 arrives new as d[0].
  EXPECT_EQ(one["notes"], json::parse(R"({"i":[0,-1],"d":[{"id":"n2"}]})"));
  EXPECT_EQ(one["events"], 1);

  // The write happens inside a transaction that throws, so it never commits.
  EXPECT_THROW(app.store->transaction([&](Connection& c) {
    rows::put_doc(c, "events", {{"id", "e2"}});
    throw std::runtime_error("rolled back");
  }),
               std::runtime_error);
  // After the rollback, events must still read as unchanged, because only committed writes count.
  EXPECT_EQ(parts(2)["events"], 1);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "zdx.sqlite3").c_str(), &other), SQLITE_OK);
  // This write goes through a separate connection that the store never sees, yet the next load
  // must still show it.
  ASSERT_EQ(sqlite3_exec(other, "UPDATE docs SET json = '{\"id\":\"e1\",\"x\":1}' WHERE id = 'e1'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  json outside = parts(3);
  // e1 comes from d because its stored text changed, while notes, untouched since the last answer,
  // collapse to 1.
  EXPECT_EQ(outside["events"], json::parse(R"({"i":[-1],"d":[{"id":"e1","x":1}]})"));
  EXPECT_EQ(outside["notes"], 1);
  // A page that lost its answer gets every collection whole, the kept ones too.
  EXPECT_EQ(json::parse(replies.answer(app, std::nullopt, 0))["parts"]["notes"],
            json::parse(R"([{"id":"n1"},{"id":"n2"}])"));
  std::filesystem::remove_all(dir);
}

// A load answers the store's own sentence when the store fails, as every command
// does; the page never gets another library's wording.
TEST(ShellStateReplies, AFailedLoadAnswersTheSentenceTheUserMaySee) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zarn-load-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  AppState app{WorkspaceStore::open(dir / "zdx.sqlite3"), nullptr, Host{}};
  StateReplies replies;
  auto load = [&](std::optional<std::uint64_t> held) {
    std::string answer;
    ::testing::internal::CaptureStderr();
    // answer_load reports through the token's callback. The answer is recorded with an ok prefix
    // on success, or as the bare error text on failure.
    answer_load(replies, app, held, 0,
                ReplyToken([&](bool ok, const std::string& s) { answer = (ok ? "ok " : "") + s; }));
    // Neither a success nor a failure may write anything to stderr.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    return answer;
  };
  std::string first = load(std::nullopt);
  ASSERT_EQ(first.rfind("ok ", 0), 0u) << first;
  EXPECT_EQ(json::parse(first.substr(3))["gen"], 1);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "zdx.sqlite3").c_str(), &other), SQLITE_OK);
  // Dropping the table from outside makes the store's next read fail.
  ASSERT_EQ(sqlite3_exec(other, "DROP TABLE docs", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // The failure reaches the page as the store's own sentence and nothing more.
  EXPECT_EQ(load(1), "no such table: docs");
  std::filesystem::remove_all(dir);
}

// What the page makes of a reply against the workspace it holds (as its bridge does).
json rebuilt(const json& reply, const json& held) {
  // Applies a reply to the state the page held. A 1 copies the held part, an array replaces it,
  // and an i/d object is rebuilt, with -1 taking d[0] and -2 taking d[1]. Settings are rebuilt key
  // by key from k, using d where it has the key and the held value otherwise. Parts absent from
  // the reply are absent from the result, since the state starts empty.
  json state = json::object();
  for (const auto& [name, part] : reply["parts"].items()) {
    if (name == "running") {
      state[name] = part;
    } else if (name == "settings") {
      if (part == 1) {
        state[name] = held[name];
        continue;
      }
      json settings = json::object();
      for (const auto& key : part["k"])
        settings[key.get<std::string>()] = part["d"].contains(key.get<std::string>())
                                               ? part["d"][key.get<std::string>()]
                                               : held[name][key.get<std::string>()];
      state[name] = settings;
    } else if (part == 1) {
      state[name] = held[name];
    } else if (part.is_array()) {
      state[name] = part;
    } else {
      json docs = json::array();
      for (const auto& n : part["i"]) {
        long long at = n.get<long long>();
        docs.push_back(at >= 0 ? held[name][size_t(at)] : part["d"][size_t(-at - 1)]);
      }
      state[name] = docs;
    }
  }
  return state;
}

// Writes of every kind, by this store and by another connection, between loads:
// each load's reply, applied to the workspace the page held, gives what a fresh
// whole read gives - order by sort, then write time, then id, included.
TEST(ShellStateReplies, EveryLoadShowsTheWorkspaceAsStored) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zarn-placed-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto path = dir / "zdx.sqlite3";
  AppState app{WorkspaceStore::open(path), nullptr, Host{}};
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // The second connection waits up to 5 seconds for the store's lock instead of failing with a
  // busy error.
  sqlite3_busy_timeout(other, 5000);
  auto outside = [&](const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  };
  // Seeds 200 events over 50 sort values and 3 write times, so many rows tie on sort and on time
  // and the id must settle their order.
  for (int i = 0; i < 200; ++i)
    outside("INSERT INTO docs VALUES ('events','e" + std::to_string(i) + "','{\"id\":\"e" +
            std::to_string(i) + "\",\"sort\":" + std::to_string(i % 50) + "}'," +
            std::to_string(i % 50) + ",'2026-01-0" + std::to_string(1 + i % 3) +
            "T00:00:00+00:00')");
  // The fixed seed 7 makes every run of this test perform the same writes.
  std::mt19937 random(7);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  StateReplies replies;
  json first = json::parse(replies.answer(app, std::nullopt, 0));
  // The first answer, applied to an empty state, is what the page holds before the rounds begin.
  json held = rebuilt(first, json::object());
  std::uint64_t gen = first["gen"].get<std::uint64_t>();
  for (int round = 0; round < 60; ++round) {
    int writes =
        round % 10 == 9 ? 80 : 1 + pick(4);  // now and then more than are placed one by one
    for (int w = 0; w < writes; ++w) {
      // Ids range from e0 to e259, so writes hit seeded rows, create new ones, or delete rows that
      // are absent.
      std::string id = "e" + std::to_string(pick(260));
      int sort = pick(50);
      std::string stamp = "2026-01-0" + std::to_string(1 + pick(3)) + "T00:00:00+00:00";
      switch (pick(6)) {
        case 0:
          put_doc_row(*app.store, "events", {{"id", id}, {"sort", sort}, {"r", round}});
          break;
        case 1:
          delete_doc_row(*app.store, "events", id);
          break;
        case 2:
          outside("DELETE FROM docs WHERE collection = 'events' AND id = '" + id + "'");
          break;
        case 3:  // not canonical as stored: blanks, keys out of order
          outside("INSERT OR REPLACE INTO docs VALUES ('events','" + id +
                  "','{\"sort\": " + std::to_string(sort) + ", \"id\": \"" + id + "\"}'," +
                  std::to_string(sort) + ",'" + stamp + "')");
          break;
        case 4:  // the same write time as others: the id decides
          outside("INSERT INTO docs VALUES ('events','" + id + "','{\"id\":\"" + id + "\",\"r\":" +
                  std::to_string(round) + "}'," + std::to_string(sort) + ",'" + stamp +
                  "') ON CONFLICT(collection, id) DO UPDATE SET "
                  "json = excluded.json, sort = excluded.sort, updated_at = excluded.updated_at");
          break;
        // Only the sort column changes; the stored text stays the same, so the order moves without
        // any text change.
        default:
          outside("UPDATE docs SET sort = " + std::to_string(sort) +
                  " WHERE collection = 'events' AND id = '" + id + "'");
      }
    }
    // Notes are written on rounds 3, 10, 17 and so on, so notes switch between new texts and the
    // unchanged mark.
    if (round % 7 == 3) put_doc_row(*app.store, "notes", {{"id", "n" + std::to_string(round)}});
    json reply = json::parse(replies.answer(app, gen, 0));
    // Every reply in the loop must be a diff against the generation the page held.
    ASSERT_EQ(reply["base"], gen);
    held = rebuilt(reply, held);
    gen = reply["gen"].get<std::uint64_t>();
    StateReplies fresh;
    // A new StateReplies with no history gives the whole read to compare against.
    json whole = rebuilt(json::parse(fresh.answer(app, std::nullopt, 0)), json::object());
    ASSERT_EQ(held, whole) << "round " << round;
  }
  sqlite3_close(other);
  std::filesystem::remove_all(dir);
}

// A first load's part: every collection but those left for later, which come
// empty and named pending, and of the events those starting on the days asked
// for (or with no start text). It is no base: the next load gets everything.
TEST(ShellStateReplies, AFirstLoadsPartHoldsItsScreenAndNamesTheRestPending) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zarn-part-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  AppState app{WorkspaceStore::open(dir / "zdx.sqlite3"), nullptr, Host{}};
  // now and edge start on days inside the asked range, while old and later fall outside it. edge
  // starts late on the last asked day in its own offset, which is already the next day in UTC, so
  // the day is taken from the start text as written. undated and odd have no start text and are
  // kept.
  for (json doc :
       {json{{"id", "now"}, {"start", "2027-03-03T10:00:00+01:00"}, {"sort", 0}},
        json{{"id", "edge"}, {"start", "2027-03-10T23:30:00-05:00"}, {"sort", 1}},
        json{{"id", "old"}, {"start", "2026-03-03T10:00:00+00:00"}, {"sort", 2}},
        json{{"id", "later"}, {"start", "2027-03-11T00:00:00+00:00"}, {"sort", 3}},
        json{{"id", "undated"}, {"sort", 4}}, json{{"id", "odd"}, {"start", 7}, {"sort", 5}}})
    put_doc_row(*app.store, "events", doc);
  put_doc_row(*app.store, "notes", {{"id", "n1"}});
  put_doc_row(*app.store, "companies", {{"id", "c1"}});
  put_doc_row(*app.store, "agents", {{"id", "a1"}});
  StateReplies replies;
  std::optional<commands::StatePart> part = state_part_of(json::parse(
      R"({"later":["notes","agents","no such"],"events_from":"2027-02-24","events_to":"2027-03-10"})"));
  ASSERT_TRUE(part);
  // Opening for the first time, with no inbox recorded: the whole workspace, its first start
  // records it all.
  json opening = json::parse(replies.answer(app, std::nullopt, 3, &*part));
  EXPECT_FALSE(opening.contains("pending"));
  EXPECT_EQ(opening["parts"]["notes"], json::parse(R"([{"id":"n1"}])"));
  // With the notified setting now stored, the same request is answered as a part.
  app.store->transaction([](Connection& c) { rows::put_setting(c, "notified", json::array()); });

  part = state_part_of(json::parse(
      R"({"later":["notes","agents","no such"],"events_from":"2027-02-24","events_to":"2027-03-10"})"));
  ASSERT_TRUE(part);
  json reply = json::parse(replies.answer(app, opening["gen"].get<std::uint64_t>(), 3, &*part));
  EXPECT_EQ(reply["gen"], StateReplies::kPartGeneration);
  EXPECT_EQ(reply["base"], nullptr);
  // Events are listed as pending because they are cut to the range, and notes because they were
  // asked for later. Agents stay whole although asked for later, and the unknown name is ignored.
  EXPECT_EQ(reply["pending"], json::parse(R"(["events","notes"])"));
  json parts = reply["parts"];
  EXPECT_EQ(parts["notes"], json::array());
  EXPECT_EQ(parts["agents"], json::parse(R"([{"id":"a1"}])"));  // read for the live runs
  EXPECT_EQ(parts["companies"], json::parse(R"([{"id":"c1"}])"));
  std::vector<std::string> events;
  for (const auto& e : parts["events"]) events.push_back(e["id"]);
  // The order follows sort, not the order of start times.
  EXPECT_EQ(events, (std::vector<std::string>{"now", "edge", "undated", "odd"}));

  // The page holds the part's generation: the next load is whole, and the one after that a diff.
  json whole = json::parse(replies.answer(app, StateReplies::kPartGeneration, 3));
  EXPECT_EQ(whole["base"], nullptr);
  EXPECT_FALSE(whole.contains("pending"));
  EXPECT_EQ(whole["parts"]["events"].size(), 6u);
  EXPECT_EQ(whole["parts"]["notes"], json::parse(R"([{"id":"n1"}])"));
  json next = json::parse(replies.answer(app, whole["gen"].get<std::uint64_t>(), 3));
  // Only after that whole load does the next one diff, with the unchanged notes collapsing to 1.
  EXPECT_EQ(next["parts"]["notes"], 1);

  // What a load may ask, and what is ignored of it.
  struct Case {
    const char* asked;
    bool part;
    std::set<std::string, std::less<>> left_out;
    std::string from;
  };
  // A later value that is not an array is ignored, and so are non-string items within it. A range
  // counts only when both ends are well-formed days, so a one-ended, unpadded or quote-bearing
  // range leaves events_from empty. Only null yields no part.
  for (const Case& c :
       {Case{"null", false, {}, ""}, Case{R"({})", true, {}, ""},
        Case{R"({"later":"notes"})", true, {}, ""},
        Case{R"({"later":["notes",1]})", true, {"notes"}, ""},
        Case{R"({"events_from":"2027-02-24"})", true, {}, ""},
        Case{R"({"events_from":"2027-2-24","events_to":"2027-03-10"})", true, {}, ""},
        Case{R"({"events_from":"2027-02-24","events_to":"2027-03-10'"})", true, {}, ""},
        Case{R"({"events_from":"2027-02-24","events_to":"2027-03-10"})", true, {}, "2027-02-24"}}) {
    std::optional<commands::StatePart> got = state_part_of(json::parse(c.asked));
    ASSERT_EQ(got.has_value(), c.part) << c.asked;
    if (!got) continue;
    EXPECT_EQ(got->left_out, c.left_out) << c.asked;
    EXPECT_EQ(got->events_from, c.from) << c.asked;
  }
  std::filesystem::remove_all(dir);
}

// After the read-ahead, the first whole load reads again only what was written
// since (and the agents, for the live runs): no stored text is read or checked
// at the load, and what was written meanwhile, by any connection, shows.
TEST(ShellStateReplies, TheFirstWholeLoadAfterTheReadAheadReadsOnlyWhatWasWritten) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zarn-ahead-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto path = dir / "zdx.sqlite3";
  AppState app{WorkspaceStore::open(path), nullptr, Host{}};
  // Twenty events, so an unneeded reread of events would show in the trace below.
  for (int i = 0; i < 20; ++i)
    put_doc_row(*app.store, "events", {{"id", "e" + std::to_string(i)}, {"sort", i}});
  put_doc_row(*app.store, "notes", {{"id", "n1"}});
  put_doc_row(*app.store, "agents", {{"id", "a1"}});
  StateReplies replies;
  // read_ahead reads the workspace before any load asks; the first whole load builds on this read.
  replies.read_ahead(app);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // This change arrives from outside after the read-ahead and has a blank after the colon. The
  // load must pick it up and return canonical text.
  ASSERT_EQ(
      sqlite3_exec(other, "UPDATE docs SET json = '{\"id\": \"n1\", \"x\": 1}' WHERE id = 'n1'",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(other);

  // Every whole read of a collection's texts at the load, by the statement's text.
  std::vector<std::string> read;
  // A lambda with no captures converts to the C callback that sqlite3_trace_v2 needs; into
  // receives the read vector passed at registration.
  auto traced = [](unsigned, void* into, void* statement, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    // Only statements that read a whole collection's texts are recorded, with their bound values
    // expanded so the collection name shows.
    if (sql != nullptr && std::string_view(sql).rfind(
                              "SELECT json FROM docs WHERE collection = ?1 ORDER BY", 0) == 0) {
      char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
      static_cast<std::vector<std::string>*>(into)->push_back(expanded ? expanded : sql);
      sqlite3_free(expanded);
    }
    return 0;
  };
  // The trace is installed on the store's connection under its lock and removed right after the
  // one load, so only that load's statements are recorded.
  app.store->locked(
      [&](Connection& c) { sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, traced, &read); });
  json first = json::parse(replies.answer(app, std::nullopt, 0));
  app.store->locked([&](Connection& c) { sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr); });
  // There is no whole read of events: their 20 texts come from the read-ahead.
  for (const auto& sql : read) EXPECT_EQ(sql.find("'events'"), std::string::npos) << sql;
  EXPECT_EQ(first["base"], nullptr);
  EXPECT_EQ(first["parts"]["events"].size(), 20u);
  EXPECT_EQ(first["parts"]["notes"],
            json::parse(R"([{"id":"n1","x":1}])"));  // written meanwhile, made canonical
  StateReplies fresh;
  // A fresh StateReplies must give the same parts, so the read-ahead changes only what is read,
  // not what is answered.
  EXPECT_EQ(first["parts"], json::parse(fresh.answer(app, std::nullopt, 0))["parts"]);
  std::filesystem::remove_all(dir);
}

// A render node is what the engine would draw through with a graphics processor; without one,
// or with software GL asked for, the window draws plainly.
TEST(ShellRendering, HardwareRenderingNeedsARenderNodeAndNoSoftwareRequest) {
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("zarn-dri-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  // Each case lists the render nodes created in a fresh folder, the LIBGL_ALWAYS_SOFTWARE value
  // passed, and the expected result. A renderD node is required, and a card node alone does not
  // count. The values 1 and true force software, while unset, empty and 0 do not.
  struct Case {
    std::vector<const char*> nodes;
    const char* always_software;
    bool expected;
  } cases[] = {
      {{"card0", "renderD128"}, nullptr, true},
      {{"renderD129"}, "0", true},
      {{"renderD128"}, "", true},
      {{"card0"}, nullptr, false},
      {{}, nullptr, false},
      {{"renderD128"}, "1", false},
      {{"renderD128"}, "true", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::filesystem::path dri = root / std::to_string(n++);
    std::filesystem::create_directories(dri);
    // Writes one byte so that each node exists as a file in the folder.
    for (const char* node : c.nodes) std::ofstream(dri / node).put('\0');
    EXPECT_EQ(hardware_rendering_available(dri, c.always_software), c.expected)
        << dri << " LIBGL_ALWAYS_SOFTWARE=" << (c.always_software ? c.always_software : "(unset)");
  }
  // A folder that does not exist counts as having no render node.
  EXPECT_FALSE(hardware_rendering_available(root / "missing", nullptr));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace zarn::shell

namespace zarn {
namespace {

TEST(OpenerRules, OnlyAbsoluteItemsOfTheDataFolderAreRevealed) {
  char tmpl[] = "/tmp/zarn-reveal-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  // canonical resolves any links in the temporary path, so the expected paths match the form that
  // revealable_path returns.
  const std::filesystem::path root = std::filesystem::canonical(tmpl);
  const std::filesystem::path data = root / "data";
  std::filesystem::create_directories(data / "exports");
  std::ofstream(data / "exports" / "plan.xlsx") << "x";
  std::ofstream(root / "secret.txt") << "x";
  // This link sits inside data but points at a file outside it, and it must be refused even though
  // its own path is under data.
  std::filesystem::create_symlink(root / "secret.txt", data / "exports" / "link.txt");
  struct Case {
    std::string path;
    std::optional<std::filesystem::path> expect;
  };
  // Accepted are data itself and absolute paths under it, even a file that does not exist yet.
  // Refused are trailing slashes, relative and empty paths, a .. that climbs out, the link, a
  // sibling whose name only starts with data, and paths elsewhere.
  const std::vector<Case> cases = {
      {data.string(), data},
      {(data / "exports" / "plan.xlsx").string(), data / "exports" / "plan.xlsx"},
      {(data / "exports" / "missing.txt").string(), data / "exports" / "missing.txt"},
      {(data / "exports" / "plan.xlsx").string() + "/", std::nullopt},
      {(data / "exports").string() + "/", std::nullopt},
      {"exports/plan.xlsx", std::nullopt},
      {"", std::nullopt},
      {(data / ".." / "secret.txt").string(), std::nullopt},
      {(data / "exports" / "link.txt").string(), std::nullopt},
      {(root / "data-other").string(), std::nullopt},
      {"/etc/passwd", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(revealable_path(c.path, data), c.expect) << c.path;
  std::filesystem::remove_all(root);
}

TEST(OpenerRules, MailLinksLoseTheirAttachments) {
  // Attach, attachment and attachments parameters are dropped whatever their case, even when the
  // name is percent-encoded. Other parameters keep their order. Attach= inside a value is kept,
  // and non-mail addresses pass unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"mailto:a@x.test?subject=Hi&attach=/home/u/.ssh/id_rsa&body=b",
       "mailto:a@x.test?subject=Hi&body=b"},
      {"mailto:a@x.test?attachment=file:///etc/passwd", "mailto:a@x.test"},
      {"MAILTO:a@x.test?ATTACH=x&Attachments=y&%61ttach=z&cc=c", "MAILTO:a@x.test?cc=c"},
      {"mailto:a@x.test?subject=attach=me", "mailto:a@x.test?subject=attach=me"},
      {"mailto:a@x.test", "mailto:a@x.test"},
      {"https://x.test/?attach=1", "https://x.test/?attach=1"},
      {"tel:+1555", "tel:+1555"},
  };
  for (const auto& [url, expect] : cases) EXPECT_EQ(without_mail_attachments(url), expect) << url;
}

}  // namespace
}  // namespace zarn
