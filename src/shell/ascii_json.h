#pragma once
// Large answers reach the page as ASCII JSON text. WebKit keeps a string of
// ASCII in one byte a character through every copy on the way to the page; a
// single other character anywhere makes the whole text two bytes a character.
#include <string>

namespace zarn::shell {

// Writes every character beyond ASCII in the JSON text as its \u escape (two
// for one beyond the first 65,536), which JSON reads back as the same text.
// The text stays as it is when it holds no such character, when they are so
// many that the escapes would outweigh what they save, or when it is not UTF-8.
void escape_beyond_ascii(std::string& json_text);

}  // namespace zarn::shell
