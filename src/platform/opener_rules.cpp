// What the page may hand the opener.
#include "platform/opener_rules.h"

#include <cctype>
#include <charconv>
#include <system_error>

#include "support/text.h"

namespace zarn {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The key as the mail client reads it: escapes decoded, lower case.
std::string decoded_key(std::string_view key) {
  std::string out;
  for (size_t i = 0; i < key.size(); ++i) {
    unsigned byte = 0;
    if (key[i] == '%' && i + 2 < key.size() &&
        std::isxdigit(static_cast<unsigned char>(key[i + 1])) &&
        std::from_chars(key.data() + i + 1, key.data() + i + 3, byte, 16).ptr ==
            key.data() + i + 3) {
      out += lower(static_cast<char>(byte));
      i += 2;
    } else {
      out += lower(key[i]);
    }
  }
  return out;
}

bool inside(const std::filesystem::path& item, const std::filesystem::path& root) {
  auto r = root.begin(), i = item.begin();
  for (; r != root.end(); ++r, ++i)
    if (i == item.end() || *i != *r) return false;
  return true;
}

}  // namespace

std::optional<std::filesystem::path> revealable_path(std::string_view path,
                                                     const std::filesystem::path& data_dir) {
  if (path.empty() || path.front() != '/' || path.back() == '/' ||
      path.find('\0') != std::string_view::npos)
    return std::nullopt;
  std::error_code ec;
  std::filesystem::path root =
      std::filesystem::weakly_canonical(std::filesystem::absolute(data_dir, ec), ec);
  if (ec || root.empty()) return std::nullopt;
  std::filesystem::path item = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
  if (ec || !inside(item, root)) return std::nullopt;
  return item;
}

std::string without_mail_attachments(std::string_view url) {
  size_t mark = url.find('?');
  if (!ascii_iequal(url.substr(0, 7), "mailto:") || mark == std::string_view::npos)
    return std::string(url);
  std::string out(url.substr(0, mark));
  std::string_view query = url.substr(mark + 1);
  std::string kept;
  while (true) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    std::string_view key = pair.substr(0, pair.find('='));
    if (!pair.empty() && decoded_key(key).rfind("attach", 0) != 0) {
      if (!kept.empty()) kept += '&';
      kept += pair;
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  if (!kept.empty()) out += "?" + kept;
  return out;
}

}  // namespace zarn
