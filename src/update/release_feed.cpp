// The release feed (latest.json) and the signed comment of a package.
#include "update/release_feed.h"

#include <charconv>

#include "support/base64.h"
#include "support/json.h"
#include "support/user_error.h"
#include "update/fetch.h"
#include "update/semver.h"
#include "update/update_texts.h"

namespace zarn::update {

// The name is fixed at compile time from the architecture macro; any other architecture looks for
// the "linux-unknown" entry.
std::string_view running_platform() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

// The "version" field must parse as a semantic version, and "notes" and "pub_date" are optional.
// platforms.<platform> must be an object with "url" and "signature".
Release parse_release_feed(std::string_view feed_text, std::string_view platform) {
  json feed = parse_json_or_discarded(feed_text);
  if (!feed.is_object()) throw UserError(texts::kBadFeed);
  Release r;
  r.version = opt_text(feed, "version").value_or("");
  if (!parse_semver(r.version)) throw UserError(texts::kBadFeed);
  r.notes = opt_text(feed, "notes").value_or("");
  r.date = opt_text(feed, "pub_date").value_or("");
  const json* platforms = opt_object(feed, "platforms");
  const json* entry = platforms != nullptr ? opt_object(*platforms, platform) : nullptr;
  if (entry == nullptr) throw UserError(texts::kBadFeed);
  r.url = opt_text(*entry, "url").value_or("");
  // The signature field is strictly decoded from base64 into the signature file's text; text that
  // does not decode rejects the feed.
  auto signature = decode_base64_strict(opt_text(*entry, "signature").value_or(""));
  if (r.url.empty() || !signature) throw UserError(texts::kBadFeed);
  // The address is checked only after the url is found, so a disallowed url reports kUnsafeAddress
  // rather than kBadFeed.
  if (!is_update_address(r.url)) throw UserError(texts::kUnsafeAddress);
  r.signature = std::move(*signature);
  return r;
}

// Splits on spaces and tabs and cuts each word at its first colon. Words without a colon are
// skipped and a repeated key overwrites: "version:1.4.0 platform:linux-x86_64 signed:120" fills
// all three fields.
std::optional<SignedRelease> parse_trusted_comment(std::string_view comment) {
  SignedRelease out;
  while (!comment.empty()) {
    size_t start = comment.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    comment.remove_prefix(start);
    size_t end = comment.find_first_of(" \t");
    std::string_view word = comment.substr(0, end);
    comment.remove_prefix(end == std::string_view::npos ? comment.size() : end);
    size_t colon = word.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = word.substr(0, colon), value = word.substr(colon + 1);
    if (key == "version") out.version = value;
    if (key == "platform") out.platform = value;
    if (key == "signed") {
      long long seconds = 0;
      // The value must be entirely decimal digits. "12x" or an overflowing number leaves signed_at
      // unset rather than failing.
      auto [stop, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      if (ec == std::errc() && stop == value.data() + value.size()) out.signed_at = seconds;
    }
  }
  // A missing signed_at is allowed here; check_feed_is_recent is what demands it.
  if (out.version.empty() || out.platform.empty()) return std::nullopt;
  return out;
}

}  // namespace zarn::update
