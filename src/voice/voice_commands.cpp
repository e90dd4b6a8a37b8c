// Speech and transcription through ElevenLabs with the user's own key.
#include "voice/voice_commands.h"

#include "platform/secret_store.h"
#include "support/failure_note.h"
#include "support/http_client.h"
#include "support/base64.h"
#include "support/http_encoding.h"
#include "support/http_endpoints.h"
#include "support/text.h"
#include "support/user_error.h"

namespace zarn {

namespace {

constexpr const char* kNotSetUp = "Voice is not set up yet: add an ElevenLabs key in Setup.";
constexpr const char* kUnreachable = "could not reach ElevenLabs";
constexpr const char* kNoHttpClient = "could not start an HTTP client";
// Caps far above any spoken reply or transcript.
constexpr std::size_t kAudioReplyLimit = 32 << 20;
// The transcript reply is capped at 8 << 20 bytes (8 MiB), a quarter of the 32 MiB allowed for
// audio from speak.
constexpr std::size_t kTextReplyLimit = 8 << 20;

// Any exception from get_setting is noted and becomes no setting, so voice_status and speak fall
// back to the defaults instead of failing.
std::optional<json> voice_setting(WorkspaceStore& store) {
  try {
    return get_setting(store, "voice");
  } catch (const std::exception&) {
    note_failure("read the voice setting");
    return std::nullopt;
  }
}

// The setting's text as stored, else the default (voice_status).
std::string stored_or_default(const std::optional<json>& setting, const char* key,
                              const char* fallback) {
  // A stored text is answered exactly as stored, even when blank or padded; only a missing or
  // non-text value takes the fallback.
  if (setting) {
    if (auto text = opt_text(*setting, key)) return *text;
  }
  return fallback;
}

// The setting's text trimmed when not blank, else the default (speak).
std::string usable_or_default(const std::optional<json>& setting, const char* key,
                              const char* fallback) {
  if (setting) {
    // A padded "  abc " becomes "abc", while "   " takes the fallback, so speak never sends a
    // blank voice id or model.
    if (auto text = opt_text(*setting, key); text && !is_blank(*text)) return trim_white(*text);
  }
  return fallback;
}

bool is_token_char(char c) {
  // Casting to unsigned char makes every byte above 127 fall outside the three ranges, and the
  // punctuation list holds none of them, so such bytes are never token characters.
  auto u = static_cast<unsigned char>(c);
  if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  // An empty part is not a token, so "audio/" and "/ogg" both fail is_media_type.
  if (text.empty()) return false;
  for (char c : text)
    if (!is_token_char(c)) return false;
  return true;
}

void add_voice_key_header(HttpRequest& request, const std::string& key) {
  // Both speak and transcribe set the key this way, and it is also listed in request.secrets next
  // to the header it fills.
  request.headers.emplace_back("xi-api-key", key);
  request.secrets.push_back(key);
}

// Inclusive 2xx range: 204 counts as a success, 300 does not.
bool is_success(long status) { return status >= 200 && status <= 299; }

}  // namespace

std::optional<std::string> read_voice_key() {
  std::optional<std::string> key;
  // Any keyring failure, of any exception type, is noted and reported as no key.
  try {
    key = secret_store().read(kElevenLabsKeyItem);
  } catch (...) {
    note_failure("read the voice key from the keyring");
    return std::nullopt;
  }
  // A blank stored key counts as absent, so voice_status reports not ready and speak and
  // transcribe refuse with kNotSetUp.
  if (!key || is_blank(*key)) return std::nullopt;
  return key;
}

std::string voice_error_message(std::uint16_t status, std::string_view body) {
  json parsed = parse_json_or_discarded(body);
  // A "detail" array whose every item has a text "msg" is joined with "; ", e.g.
  // [{msg:"a"},{msg:"b"}] gives "a; b"; an empty array or one item without msg falls through to
  // the status sentences below.
  if (const json* detail = opt_array(parsed, "detail"); detail != nullptr && !detail->empty()) {
    std::string joined;
    bool readable = true;
    for (const auto& item : *detail) {
      auto msg = opt_text(item, "msg");
      if (!msg) {
        readable = false;
        break;
      }
      if (!joined.empty()) joined += "; ";
      joined += *msg;
    }
    if (readable) return joined;
  }
  // The body is decoded lossily, trimmed and cut to its first 200 scalars, so a huge or binary
  // error page stays short.
  std::string excerpt = first_scalars(trim_white(lossy_utf8(body)), 200);
  std::string number = std::to_string(status);
  // 401 and 403 blame the key and keep the excerpt, 429 drops the body entirely, and any other
  // code reads e.g. "ElevenLabs returned 500. " plus the excerpt.
  if (status == 401 || status == 403)
    return "ElevenLabs refused the key (" + number + "). " + excerpt;
  if (status == 429) return "ElevenLabs is rate limiting; try again in a moment.";
  return "ElevenLabs returned " + number + ". " + excerpt;
}

RecordingType recording_type(std::string_view mime) {
  // Parameters after ';' are dropped before trimming and lowering, e.g. "Audio/MP4; codecs=x"
  // becomes "audio/mp4", sent as "mp4".
  std::string type = ascii_lower(trim_white(mime.substr(0, mime.find(';'))));
  // An empty or missing type is taken to be the webm default.
  if (type.empty()) type = "audio/webm";
  static const std::pair<const char*, const char*> kExtensions[] = {
      {"audio/mp4", "mp4"},     {"audio/x-m4a", "mp4"}, {"audio/mp3", "mp3"},
      {"audio/mpeg", "mp3"},    {"audio/ogg", "ogg"},   {"audio/opus", "ogg"},
      {"audio/wav", "wav"},     {"audio/x-wav", "wav"}, {"audio/flac", "flac"},
      {"audio/x-flac", "flac"},
  };
  for (const auto& [name, extension] : kExtensions)
    if (type == name) return {type, extension};
  // An unlisted type keeps its own MIME text but is sent with the webm extension, e.g. "audio/aac"
  // gives {"audio/aac", "webm"}.
  return {type, "webm"};
}

bool is_media_type(std::string_view mime) {
  // Only the first slash splits, so "a/b/c" has the subtype "b/c", whose '/' is not a token
  // character, and it fails.
  size_t slash = mime.find('/');
  if (slash == std::string_view::npos) return false;
  return is_token(mime.substr(0, slash)) && is_token(mime.substr(slash + 1));
}

namespace commands {

CommandValue set_voice_key(AppState&, const CommandArgs& args) {
  std::string key = trim_white(args.text("key"));
  // A key that is blank after trimming removes the stored item instead; a removal failure is noted
  // and swallowed, and the command answers null either way.
  if (key.empty()) {
    try {
      secret_store().remove(kElevenLabsKeyItem);
    } catch (...) {
      note_failure("remove the voice key from the keyring");
    }
    return nullptr;
  }
  keychain_write(kElevenLabsKeyItem, key);
  return nullptr;
}

CommandValue voice_status(AppState& app, const CommandArgs&) {
  std::optional<json> setting = voice_setting(*app.store);
  // Readiness comes only from the key; voiceId and model show the stored text even when blank,
  // unlike speak, which trims and replaces blanks.
  return json{{"ready", read_voice_key().has_value()},
              {"voiceId", stored_or_default(setting, "voiceId", kDefaultVoiceId)},
              {"model", stored_or_default(setting, "model", kDefaultVoiceModel)}};
}

CommandValue speak(AppState& app, const CommandArgs& args) {
  std::optional<json> setting = voice_setting(*app.store);
  // A setting that is not an object is dropped so every field takes its default.
  if (setting && !setting->is_object()) setting.reset();
  std::optional<std::string> key = read_voice_key();
  // The key is checked before the text, so a missing key is reported even when there is nothing to
  // say.
  if (!key) throw UserError(kNotSetUp);
  std::string text = trim_white(args.text("text"));
  if (text.empty()) throw UserError("There is nothing to say.");
  std::string voice_id = usable_or_default(setting, "voiceId", kDefaultVoiceId);
  std::string model = usable_or_default(setting, "model", kDefaultVoiceModel);

  HttpRequest request;
  // The voice id is percent-encoded before it becomes part of the URL path.
  request.url = service_endpoints().voice + "/v1/text-to-speech/" + percent_encode(voice_id) +
                "?output_format=mp3_44100_128";
  request.headers = {{"content-type", "application/json"}};
  add_voice_key_header(request, *key);
  request.body = dump(json{{"text", text}, {"model_id", model}});
  request.timeout = service_limits().voice;
  request.reply_limit = kAudioReplyLimit;
  HttpReply reply = http_post(request);
  // Transport failures are mapped to sentences before any status is looked at.
  if (reply.failure == HttpFailure::Client) throw UserError(kNoHttpClient);
  if (reply.failure == HttpFailure::Send) throw UserError(kUnreachable);
  if (is_success(reply.status)) {
    // A 2xx reply still has to be whole and non-empty; the audio bytes are base64-encoded so they
    // can travel as one JSON string.
    if (!reply.ok()) throw UserError("the reply did not arrive whole");
    if (reply.body.empty()) throw UserError("ElevenLabs sent an empty reply.");
    return json(base64_encode(reply.body));
  }
  // A partial error body is not shown; with no body the excerpt is empty, so e.g. a 500 reads
  // "ElevenLabs returned 500. ".
  std::string body = reply.ok() ? reply.body : std::string();
  throw UserError(voice_error_message(static_cast<std::uint16_t>(reply.status), body));
}

CommandValue transcribe(AppState&, const CommandArgs& args) {
  // Order of refusals: undecodable base64 first, then a missing key, then an empty recording, then
  // an unusable type.
  std::optional<std::string> audio = decode_base64_strict(args.text("audio"));
  if (!audio) throw UserError("that recording did not arrive whole");
  std::optional<std::string> key = read_voice_key();
  if (!key) throw UserError(kNotSetUp);
  if (audio->empty()) throw UserError("Nothing was recorded.");
  RecordingType type = recording_type(args.text("mime"));
  // The check runs on the cleaned type, so an empty MIME passes as the webm default, while e.g.
  // "audio" with no slash is refused.
  if (!is_media_type(type.mime))
    throw UserError("that recording is not an audio format ElevenLabs accepts");

  HttpRequest request;
  request.url = service_endpoints().voice + "/v1/speech-to-text";
  add_voice_key_header(request, *key);
  // The model field carries no file name or type; the file field is named speech.<extension> with
  // the cleaned MIME, and the recording is moved into it.
  request.form = {{"model_id", kTranscribeModel, "", ""},
                  {"file", std::move(*audio), "speech." + type.extension, type.mime}};
  request.timeout = service_limits().voice;
  request.reply_limit = kTextReplyLimit;
  HttpReply reply = http_post(request);
  if (reply.failure == HttpFailure::Client) throw UserError(kNoHttpClient);
  if (reply.failure == HttpFailure::Send) throw UserError(kUnreachable);
  // The body is decoded lossily once and serves both the error message and the transcript parse.
  std::string body = reply.ok() ? lossy_utf8(reply.body) : std::string();
  if (!is_success(reply.status))
    throw UserError(voice_error_message(static_cast<std::uint16_t>(reply.status), body));
  json transcript = parse_json_or_discarded(body);
  std::optional<std::string> text = opt_text(transcript, "text");
  // A reply without a text "text" field is refused, whatever its status; the transcript is
  // answered trimmed.
  if (!text) throw UserError("ElevenLabs sent a transcript we could not read");
  return json(trim_white(*text));
}

}  // namespace commands
}  // namespace zarn
