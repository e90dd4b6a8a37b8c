// The application configuration compiled into the program (app-config/zarn.json).
#include "shell/app_config.h"

#include <glib.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "shell/app_config_text.h"
#include "support/user_error.h"
#include "support/gobject_ptr.h"

namespace zarn::shell {

namespace {

constexpr size_t kConfigStackBytes = 8 * 1024 * 1024;

// Throws a UserError naming what is absent, for example "the configuration has no version".
void require(bool ok, const char* what) {
  if (!ok) throw UserError(std::string("the configuration has no ") + what);
}

bool glob_matches(std::string_view pattern, std::string_view text) {
  if (!pattern.empty() && pattern.back() == '*') {
    pattern.remove_suffix(1);
    return text.substr(0, pattern.size()) == pattern;
  }
  return text == pattern;
}

// Control characters are C0 (below 0x20) and DEL; bytes of 0x80 and above pass, so UTF-8 text is
// not refused here.
bool has_control_character(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// The capabilities granted to a window.
template <typename Fn>
void each_capability(const json& config, std::string_view window, Fn&& fn) {
  // A capability without a "windows" array, or whose array lacks this window, is skipped; fn may
  // be called for several capabilities.
  const json* caps = opt_array(config, "capabilities");
  if (caps == nullptr) return;
  for (const json& cap : *caps) {
    const json* windows = opt_array(cap, "windows");
    if (windows != nullptr && json_array_has_string(*windows, window)) fn(cap);
  }
}

}  // namespace

json build_app_config() {
  // The checks run in this order, so the first missing part is the one reported.
  json config = parse_json(kAppConfigText);
  require(opt_text(config, "productName").has_value(), "product name");
  require(opt_text(config, "version").has_value(), "version");
  require(opt_text(config, "identifier").has_value(), "identifier");
  const json* windows = opt_array(config, "windows");
  require(windows != nullptr, "window list");
  bool main_found = false;
  // Any entry labelled "main" satisfies the check; duplicate labels are not refused.
  for (const json& w : *windows)
    if (opt_text(w, "label") == kMainWindow) main_found = true;
  require(main_found, "main window");
  const json* security = opt_object(config, "security");
  // "csp" must be an array, which content_policy relies on when it reads it with at().
  require(security != nullptr && opt_array(*security, "csp") != nullptr, "content policy");
  return config;
}

json build_app_config_on_own_thread() {
  struct Job {
    json config;
    std::string error;
  } job;
  // An exception cannot cross the thread's boundary, so one derived from std::exception is caught
  // and kept as text in the job.
  auto run = [](void* data) -> void* {
    auto* j = static_cast<Job*>(data);
    try {
      j->config = build_app_config();
    } catch (const std::exception& e) {
      j->error = e.what();
    }
    return nullptr;
  };
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kConfigStackBytes);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, run, &job);
  pthread_attr_destroy(&attr);
  // pthread_create answers an error number, which g_strerror turns into the sentence that is
  // reported.
  if (rc != 0) {
    job.error = g_strerror(rc);
  } else {
    pthread_join(thread, nullptr);
  }
  // A failure ends the process through _exit with status 1, so no atexit handlers or static
  // destructors run.
  if (!job.error.empty()) {
    std::fprintf(stderr, "build the application configuration: %s\n", job.error.c_str());
    std::fflush(stderr);
    _exit(1);
  }
  return std::move(job.config);
}

const json& window_config(const json& config, std::string_view label) {
  // at() throws when there is no "windows" key; a configuration from build_app_config always has
  // one.
  for (const json& w : config.at("windows"))
    if (opt_text(w, "label") == label) return w;
  throw UserError("the configuration has no window " + std::string(label));
}

std::string content_policy(const json& config) {
  std::string out;
  for (const json& directive : config.at("security").at("csp")) {
    // Non-string directives are skipped: ["default-src 'self'", 5, "img-src *"] gives "default-src
    // 'self'; img-src *".
    if (!directive.is_string()) continue;
    if (!out.empty()) out += "; ";
    out += directive.get<std::string>();
  }
  return out;
}

bool is_granted(const json& config, std::string_view window, std::string_view command) {
  bool granted = false;
  // Grants add up across capabilities: one capability listing the command for this window is
  // enough.
  each_capability(config, window, [&](const json& cap) {
    const json* permissions = opt_array(cap, "permissions");
    if (permissions != nullptr && json_array_has_string(*permissions, command)) granted = true;
  });
  return granted;
}

bool url_in_scope(const json& config, std::string_view window, std::string_view url) {
  // Empty text and text with control characters are refused before parsing.
  if (url.empty() || has_control_character(url)) return false;
  std::string text(url);
  GOwned<GUri, g_uri_unref> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (uri == nullptr) return false;
  // Schemes compare without regard to case; the rest stays as written.
  GCharPtr scheme(g_ascii_strdown(g_uri_get_scheme(uri.get()), -1));
  std::string normalized =
      std::string(scheme.get()) + text.substr(std::string_view(scheme.get()).size());
  scheme.reset();
  uri.reset();
  bool allowed = false;
  // Each string pattern of every matching capability is compared against the normalized address;
  // non-string patterns are ignored.
  each_capability(config, window, [&](const json& cap) {
    const json* scope = opt_array(cap, "openUrlScope");
    if (scope == nullptr) return;
    for (const json& pattern : *scope)
      if (pattern.is_string() && glob_matches(pattern.get<std::string>(), normalized))
        allowed = true;
  });
  return allowed;
}

UpdaterSettings updater_settings(const json& config) {
  UpdaterSettings out;
  const json* plugins = opt_object(config, "plugins");
  const json* updater = plugins != nullptr ? opt_object(*plugins, "updater") : nullptr;
  // Without a "plugins" object holding an "updater" object, both settings stay empty.
  if (updater == nullptr) return out;
  if (const json* endpoints = opt_array(*updater, "endpoints"))
    for (const json& e : *endpoints)
      if (e.is_string() && !e.get<std::string>().empty())
        out.endpoints.push_back(e.get<std::string>());
  // A missing or non-text pubkey leaves the key empty.
  out.pubkey = opt_text(*updater, "pubkey").value_or("");
  return out;
}

}  // namespace zarn::shell
