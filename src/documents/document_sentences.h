/*
 * Fixed sentences and sentence builders that the document readers put into the UserError they
 * throw, so each failure is worded in one place. The builders wrap a reader's reason in
 * parentheses: spreadsheet_not_opened("x") gives "That spreadsheet could not be opened (x).".
 * kLongNote is the tail that finish_text appends after cutting a text at its limit.
 */
#pragma once
// The sentences document reading answers with.
#include <string>
#include <string_view>

// Every sentence document reading answers with, in one place.
namespace zarn::documents::sentences {

inline constexpr std::string_view kBadData = "that file could not be read";
inline constexpr std::string_view kTooBig = "that file is too big to read here";
inline constexpr std::string_view kPdf =
    "PDFs can't be read here yet \xE2\x80\x94 copy the text and paste it.";
inline constexpr std::string_view kOldWord =
    "That is the old Word format. Save it as .docx, or paste the text.";
inline constexpr std::string_view kApple =
    "Export it from Pages or Numbers as Excel, Word or plain text first.";
// Answered for files whose names match no known extension but whose bytes start with the zip
// signature.
inline constexpr std::string_view kZipped =
    "That looks like a zipped document. Use .xlsx, .docx, or paste the text.";
inline constexpr std::string_view kEmptySpreadsheet = "That spreadsheet is empty.";
inline constexpr std::string_view kNoDocumentPart = "That Word file has no document part in it.";
inline constexpr std::string_view kNoText = "That file had no text in it.";
// Begins with two line breaks so the note stands in its own paragraph after the cut text.
inline constexpr std::string_view kLongNote =
    "\n\n\xE2\x80\xA6the rest of this document was left out because it is very long.";

inline std::string spreadsheet_not_opened(std::string_view reason) {
  return "That spreadsheet could not be opened (" + std::string(reason) + ").";
}
inline std::string word_not_opened(std::string_view reason) {
  return "That Word file could not be opened (" + std::string(reason) + ").";
}
inline std::string word_not_read(std::string_view reason) {
  return "That Word file could not be read (" + std::string(reason) + ").";
}

}  // namespace zarn::documents::sentences
