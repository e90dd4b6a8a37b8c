// The line protocol of the agent command-line tool: messages written to it and read from it.
#include "agents/stream_messages.h"

#include "support/wide_numbers.h"

namespace zarn {

namespace {

std::string line_of(const json& message) { return dump(message) + "\n"; }

std::string replace_all(std::string text, char from, char to) {
  for (auto& c : text)
    if (c == from) c = to;
  return text;
}

// The first `limit` code points of valid UTF-8 text.
std::string first_code_points(const std::string& text, size_t limit) {
  // i walks bytes while count counts code points, and each lead byte gives its sequence length:
  // below 0x80 one byte, below 0xE0 two, below 0xF0 three, otherwise four. For "héllo" with limit
  // 2, i goes to 1 and then 3, giving "hé".
  size_t count = 0, i = 0;
  while (i < text.size() && count < limit) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    ++count;
  }
  // The min covers a text whose last sequence is cut short, where i can step past the end.
  return text.substr(0, std::min(i, text.size()));
}

// The short detail shown beside a tool call. It is the first of the listed keys that holds text,
// cut to 60 code points. Failing that, it is the first array member as "<count> <key>", such as "3
// events". Otherwise it is empty.
std::string tool_detail(const json& input) {
  if (!input.is_object()) return "";
  for (const char* key :
       {"calendarId", "company", "query", "service", "noteId", "roadmapId", "date", "text"}) {
    if (auto value = opt_text(input, key)) {
      if (!value->empty()) return first_code_points(*value, 60);
      // An empty value under the first key found stops the key search instead of trying later
      // keys, so the array count below decides the detail.
      break;
    }
  }
  for (auto it = input.begin(); it != input.end(); ++it)
    if (it.value().is_array()) return std::to_string(it.value().size()) + " " + it.key();
  return "";
}

}  // namespace

std::string user_message_line(std::string_view text) {
  return line_of({{"type", "user"},
                  {"message",
                   {{"role", "user"},
                    {"content", json::array({{{"type", "text"}, {"text", std::string(text)}}})}}}});
}

std::string control_permission_response(std::string_view request_id, bool allow,
                                        const json& input_or_reason) {
  json decision = allow ? json{{"behavior", "allow"}, {"updatedInput", input_or_reason}}
                        : json{{"behavior", "deny"}, {"message", input_or_reason}};
  // The input goes back as it came, numbers beyond a double included.
  return write_wide_numbers_back(line_of({{"type", "control_response"},
                                          {"response",
                                           {{"subtype", "success"},
                                            {"request_id", std::string(request_id)},
                                            {"response", decision}}}}));
}

std::string control_error_response(std::string_view request_id) {
  return line_of({{"type", "control_response"},
                  {"response",
                   {{"subtype", "error"},
                    {"request_id", std::string(request_id)},
                    {"error", "not supported by Zarn"}}}});
}

// The prefixes are tested from most to least specific. The connector and zarn prefixes both begin
// with "mcp__", so testing kMcp first would take them too.
ToolCallDescription describe_tool_call(std::string_view name, const json& input) {
  constexpr std::string_view kConnector = "mcp__claude_ai_";
  constexpr std::string_view kZarn = "mcp__zarn__";
  constexpr std::string_view kMcp = "mcp__";
  std::string service, words;
  // "mcp__claude_ai_Google_Calendar__list_events" gives service "Google Calendar" and words "list
  // events", so the label is "Google Calendar · list events".
  if (name.substr(0, kConnector.size()) == kConnector) {
    std::string_view rest = name.substr(kConnector.size());
    size_t cut = rest.find("__");
    service = replace_all(std::string(rest.substr(0, cut)), '_', ' ');
    if (cut != std::string_view::npos)
      words = replace_all(std::string(rest.substr(cut + 2)), '_', ' ');
  } else if (name.substr(0, kZarn.size()) == kZarn) {
    service = "Zarn";
    words = replace_all(std::string(name.substr(kZarn.size())), '_', ' ');
  } else if (name.substr(0, kMcp.size()) == kMcp) {
    std::string_view rest = name.substr(kMcp.size());
    size_t cut = rest.find("__");
    // Other server names also turn hyphens into spaces: "mcp__my-server__get_item" gives "my
    // server · get item".
    service = replace_all(replace_all(std::string(rest.substr(0, cut)), '_', ' '), '-', ' ');
    if (cut != std::string_view::npos)
      words = replace_all(std::string(rest.substr(cut + 2)), '_', ' ');
  } else {
    // A name without the "mcp__" prefix, such as a built-in tool, is shown as it is, with no
    // service.
    words = std::string(name);
  }
  std::string label = service.empty() ? words : service + " · " + words;
  return {label, tool_detail(input)};
}

std::vector<std::string> mcp_server_lines(const json& servers) {
  std::vector<std::string> lines;
  if (!servers.is_array()) return lines;
  for (const auto& server : servers)
    lines.push_back(opt_text(server, "name").value_or("?") + ": " +
                    opt_text(server, "status").value_or("?"));
  return lines;
}

// The result reads like "session ready · <model> · zarn: connected, other: failed". With no model
// field the literal word "model" is used, and with no servers the line ends in "· ".
std::string session_ready_line(const json& init_message) {
  std::string line = "session ready · " + opt_text(init_message, "model").value_or("model") + " · ";
  const json* servers = opt_array(init_message, "mcp_servers");
  bool first = true;
  for (const auto& text : mcp_server_lines(servers ? *servers : json::array())) {
    if (!first) line += ", ";
    line += text;
    first = false;
  }
  return line;
}

bool is_successful_result(const json& message) {
  return opt_text(message, "subtype") == "success" && !is_exact_true(message, "is_error");
}

std::optional<std::string> tool_refusal_text(const json& tool_result) {
  if (opt_text(tool_result, "type") != "tool_result" || !is_exact_true(tool_result, "is_error"))
    return std::nullopt;
  std::string text;
  // Content may be a plain string or an array of blocks; only the first block's text is read.
  if (auto whole = opt_text(tool_result, "content")) {
    text = *whole;
  } else if (const json* parts = opt_array(tool_result, "content"); parts && !parts->empty()) {
    text = opt_text((*parts)[0], "text").value_or("");
  }
  // An optional <tool_use_error> wrapper and then an "Error: " lead are stripped, and the refusal
  // words must come first. "<tool_use_error>Error: No such tool available: Bash</tool_use_error>"
  // yields "No such tool available: Bash".
  constexpr std::string_view kOpen = "<tool_use_error>", kClose = "</tool_use_error>";
  constexpr std::string_view kError = "Error: ", kRefusal = "No such tool available";
  std::string_view rest = text;
  if (rest.substr(0, kOpen.size()) == kOpen) rest.remove_prefix(kOpen.size());
  if (rest.size() >= kClose.size() && rest.substr(rest.size() - kClose.size()) == kClose)
    rest.remove_suffix(kClose.size());
  if (rest.substr(0, kError.size()) == kError) rest.remove_prefix(kError.size());
  if (rest.substr(0, kRefusal.size()) != kRefusal) return std::nullopt;
  return std::string(rest);
}

}  // namespace zarn
