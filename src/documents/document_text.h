#pragma once
// A document's text, chosen by its file extension: the one entry the
// read_document command uses.
#include <string>
#include <string_view>

namespace zarn::documents {

// The part of a name after its last ".", or the whole name, with A-Z lowered.
std::string file_extension(std::string_view name);

// The text of a file chosen by its name's extension, finished; failures
// are UserError sentences.
std::string document_to_text(std::string_view name, std::string_view bytes);

// Trims, refuses an empty text and cuts a long one with its note.
std::string finish_text(std::string text);

}  // namespace zarn::documents
