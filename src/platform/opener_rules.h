#pragma once
// What the page may hand the opener: items to reveal only from the data
// directory, and mail links without files to attach.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

// The item to reveal: an absolute path that stays inside the data directory
// once its links are followed; nothing for any other path (a relative one, one
// that leaves the directory, or one ending in "/", which names no item).
std::optional<std::filesystem::path> revealable_path(std::string_view path,
                                                     const std::filesystem::path& data_dir);

// A mailto: address without its attachment keys (attach=, attachment=, and
// any other key starting "attach", percent-escaped or not, in any case); every
// other address unchanged.
std::string without_mail_attachments(std::string_view url);

}  // namespace zarn
