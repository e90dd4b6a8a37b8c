#pragma once
// Speech and transcription through ElevenLabs with the user's own key.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_args.h"
#include "commands/command_value.h"
#include "runtime/app_state.h"

namespace zarn {

inline constexpr const char* kDefaultVoiceId = "21m00Tcm4TlvDq8ikWAM";
inline constexpr const char* kDefaultVoiceModel = "eleven_multilingual_v2";
inline constexpr const char* kTranscribeModel = "scribe_v2";

// The stored key, or none when the keyring fails, the item is absent or blank.
std::optional<std::string> read_voice_key();
// One sentence for a reply that is not a success.
std::string voice_error_message(std::uint16_t status, std::string_view body);

// The recorder's MIME type cleaned (no parameters, trimmed, lower case) and
// the file extension it is sent under.
struct RecordingType {
  std::string mime;
  std::string extension;
};
RecordingType recording_type(std::string_view mime);
// type "/" subtype, both HTTP tokens.
bool is_media_type(std::string_view mime);

}  // namespace zarn

namespace zarn::commands {

CommandValue set_voice_key(AppState& app, const CommandArgs& args);
CommandValue voice_status(AppState& app, const CommandArgs& args);
CommandValue speak(AppState& app, const CommandArgs& args);
CommandValue transcribe(AppState& app, const CommandArgs& args);

}  // namespace zarn::commands
