#pragma once
// Strict standard-alphabet base64, for outside input.
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

// Strict standard-alphabet base64 (RFC 4648 canonical form): "=" padding
// required, no white space, unused bits zero. Nothing when the text is not
// exactly that. GLib's decoder skips junk and accepts unpadded input, so it
// must not see outside input.
std::optional<std::string> decode_base64_strict(std::string_view text);

}  // namespace zarn
