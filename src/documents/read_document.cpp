// The read_document command: a file's text, or one sentence.
#include "documents/read_document.h"

#include "documents/document_sentences.h"
#include "documents/document_text.h"
#include "support/base64.h"
#include "support/user_error.h"

namespace zarn::commands {

namespace {
constexpr std::size_t kDocumentBytesLimit = 41943040;  // 40 MiB
}  // namespace

// The base64 is decoded strictly and refused when decoding fails. The size limit applies to the
// decoded bytes, before any reader sees them.
CommandValue read_document(AppState&, const CommandArgs& args) {
  namespace s = documents::sentences;
  const std::string& data = args.text("data");
  auto bytes = decode_base64_strict(data);
  if (!bytes) throw UserError(std::string(s::kBadData));
  if (bytes->size() > kDocumentBytesLimit) throw UserError(std::string(s::kTooBig));
  return json(documents::document_to_text(args.text("name"), *bytes));
}

}  // namespace zarn::commands
