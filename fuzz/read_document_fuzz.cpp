// Feeds arbitrary bytes to document reading under one file name: every
// input must end in a text or one sentence, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "documents/document_text.h"
#include "support/user_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    zarn::documents::document_to_text(ZARN_FUZZ_FILE_NAME, bytes);
  } catch (const zarn::UserError&) {
  }
  return 0;
}
