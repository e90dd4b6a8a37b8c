#pragma once
// The line protocol of the agent command-line tool: the messages written to
// its standard input and the texts made from the messages it prints.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace zarn {

// Each answers one line: compact JSON with sorted keys, then "\n".
std::string user_message_line(std::string_view text);
// allow: `updatedInput` is the request's input (null when it had none);
// deny: `message` is the reason.
std::string control_permission_response(std::string_view request_id, bool allow,
                                        const json& input_or_reason);
std::string control_error_response(std::string_view request_id);

struct ToolCallDescription {
  std::string label;
  std::string detail;
};
ToolCallDescription describe_tool_call(std::string_view name, const json& input);

// "name: status" for each server of an init message's `mcp_servers`.
std::vector<std::string> mcp_server_lines(const json& servers);
// "session ready · <model> · <servers>" from a system/init message.
std::string session_ready_line(const json& init_message);

// A result message: whether the turn succeeded.
bool is_successful_result(const json& message);

// A tool_result block of a "user" message: the agent tool's own refusal of the
// tool use ("No such tool available: …", for a tool it was told to withhold),
// or none when the block is no such refusal.
std::optional<std::string> tool_refusal_text(const json& tool_result);

}  // namespace zarn
