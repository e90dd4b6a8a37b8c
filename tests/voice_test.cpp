// Speech and transcription against a loopback ElevenLabs.
#include <gtest/gtest.h>

#include "fakes/services/service_fixture.h"
#include "platform/secret_store.h"
#include "support/base64.h"
#include "support/http_encoding.h"
#include "voice/voice_commands.h"

namespace zarn::testing {
namespace {

// expect_no_secret searches error texts for this exact key.
constexpr const char* kKey = "sk_test_voice_key_0123456789";
// Speech requests go to this path with the default voice id appended, and SetUp routes it.
const std::string kSpeakPath = std::string("/v1/text-to-speech/") + kDefaultVoiceId;

// Read fresh from the fixtures folder on each call, so the fake reply and the expected audio are
// the same bytes.
std::string hello_mp3() {
  return read_file_bytes(std::string(ZARN_SERVICE_FIXTURES) + "/hello.mp3");
}

class VoiceTest : public ServiceTest {
 protected:
  // Every test starts with kKey in the fake keyring and both routes answering success; tests
  // reroute or reseed to reach failures. The transcript text carries padding that the transcribe
  // command is expected to trim.
  void SetUp() override {
    ServiceTest::SetUp();
    keyring->seed(kElevenLabsKeyItem, kKey);
    voice.route(kSpeakPath, [](const FakeRequest&) {
      return FakeReply{200, hello_mp3(), "audio/mpeg"};
    });
    voice.route("/v1/speech-to-text", [](const FakeRequest&) {
      return FakeReply{200, R"({"language_code":"en","text":"  hello there \n"})"};
    });
  }
  // Error sentences must never carry the key, even when they quote the service's reply body.
  void expect_no_secret(const std::string& sentence) {
    EXPECT_EQ(sentence.find(kKey), std::string::npos) << sentence;
  }
};

// Covers storing a trimmed key, removing it on a blank value, and treating the removal of an
// absent item as success.
TEST_F(VoiceTest, KeyIsStoredTrimmedAndRemovedWhenBlank) {
  EXPECT_TRUE(run("set_voice_key", {{"key", "  sk_new \t"}}).ok);
  EXPECT_EQ(keyring->peek(kElevenLabsKeyItem), "sk_new");
  EXPECT_EQ(run("voice_status").value["ready"], true);
  EXPECT_TRUE(run("set_voice_key", {{"key", "   "}}).ok);
  EXPECT_FALSE(keyring->peek(kElevenLabsKeyItem).has_value());
  EXPECT_TRUE(run("set_voice_key", {{"key", ""}}).ok);  // no item: still fine
  EXPECT_EQ(run("voice_status").value["ready"], false);

  // With the keyring unavailable, clearing still succeeds while storing fails, and the status
  // reads as not ready.
  keyring->set_failure(MemorySecretStore::Failure::Unavailable);
  EXPECT_TRUE(run("set_voice_key", {{"key", ""}}).ok);
  EXPECT_EQ(run("set_voice_key", {{"key", "sk"}}).error, "the keyring is not available");
  EXPECT_EQ(run("voice_status").value["ready"], false);
  keyring->set_failure(MemorySecretStore::Failure::WriteFails);
  EXPECT_EQ(run("set_voice_key", {{"key", "sk"}}).error, "could not write to the keyring");

  // A stored key of spaces is no key.
  keyring->set_failure(MemorySecretStore::Failure::None);
  // seed skips set_voice_key's trimming, so this checks that reading also treats a blank key as
  // none. speak then stops before any request and raises no event.
  keyring->seed(kElevenLabsKeyItem, "   ");
  EXPECT_EQ(run("voice_status").value["ready"], false);
  EXPECT_EQ(run("speak", {{"text", "hi"}}).error,
            "Voice is not set up yet: add an ElevenLabs key in Setup.");
  EXPECT_TRUE(voice.requests().empty());
  EXPECT_EQ(t.events.count(), 0);
}

TEST_F(VoiceTest, StatusShowsTheSettingAsStored) {
  struct Case {
    std::optional<json> setting;
    json voice_id, model;
  };
  // The setting persists across iterations, since each case overwrites it. Each case compares the
  // status JSON whole. A missing setting, a non-string voiceId or a non-object setting falls back
  // to the defaults. An empty voiceId and a padded model are reported as stored, untrimmed.
  for (const auto& c : {Case{std::nullopt, kDefaultVoiceId, kDefaultVoiceModel},
                        Case{json{{"voiceId", ""}, {"model", " m1 "}}, "", " m1 "},
                        Case{json{{"voiceId", 5}}, kDefaultVoiceId, kDefaultVoiceModel},
                        Case{json("voice"), kDefaultVoiceId, kDefaultVoiceModel}}) {
    if (c.setting) put_setting(store(), "voice", *c.setting);
    json got = run("voice_status").value;
    EXPECT_EQ(got, (json{{"ready", true}, {"voiceId", c.voice_id}, {"model", c.model}}));
  }
}

TEST_F(VoiceTest, SpeakAnswersTheMp3AsBase64) {
  // The text is trimmed before it is sent, and the answer is the service's MP3 bytes encoded as
  // base64.
  CallResult r = run("speak", {{"text", "  Hello from Zarn. \n"}});
  ASSERT_TRUE(r.ok) << r.error;
  std::optional<std::string> audio = decode_base64_strict(r.value.get<std::string>());
  ASSERT_TRUE(audio.has_value());
  EXPECT_EQ(*audio, hello_mp3());
  EXPECT_GT(audio->size(), 1000u);
  EXPECT_EQ(static_cast<unsigned char>((*audio)[0]), 0xFF);  // an MPEG frame

  auto sent = voice.requests_to(kSpeakPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].param("output_format"), "mp3_44100_128");
  EXPECT_EQ(sent[0].header("xi-api-key"), kKey);
  EXPECT_EQ(json::parse(sent[0].body),
            (json{{"text", "Hello from Zarn."}, {"model_id", kDefaultVoiceModel}}));
  EXPECT_EQ(t.events.count(), 0);
}

TEST_F(VoiceTest, SpeakUsesTheSettingTrimmedAndEscapesTheVoiceId) {
  // The voice id becomes one percent-encoded path segment: the space is %20, the slash %2F and é
  // its UTF-8 bytes %C3%A9. The route is registered under the decoded path, while target shows
  // what went on the wire.
  put_setting(store(), "voice", json{{"voiceId", "a b/\u00e9"}, {"model", "  eleven_turbo_v2 "}});
  voice.route("/v1/text-to-speech/a b/\u00e9", [](const FakeRequest&) {
    return FakeReply{200, "ID3", "audio/mpeg"};
  });
  CallResult r = run("speak", {{"text", "hi"}});
  ASSERT_TRUE(r.ok) << r.error;
  auto sent = voice.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, "/v1/text-to-speech/a%20b%2F%C3%A9?output_format=mp3_44100_128");
  EXPECT_EQ(json::parse(sent[0].body)["model_id"], "eleven_turbo_v2");

  // Unlike voice_status, speak trims the setting: a blank voiceId and an empty model fall back to
  // the defaults.
  put_setting(store(), "voice", json{{"voiceId", " "}, {"model", ""}});
  ASSERT_TRUE(run("speak", {{"text", "hi"}}).ok);
  EXPECT_EQ(voice.requests().back().path, kSpeakPath);
  EXPECT_EQ(json::parse(voice.requests().back().body)["model_id"], kDefaultVoiceModel);
}

TEST_F(VoiceTest, SpeakFailuresTable) {
  struct Case {
    FakeReply reply;
    std::string error;
  };
  // After trimming, long_body is 300 characters, and the expected error keeps 200 (150 x and 50
  // y). accents is 300 é, 600 bytes, and the expected cut is 400 bytes, again 200 characters. So
  // quoted bodies are trimmed and cut by character, not by byte.
  std::string long_body = "  " + std::string(150, 'x') + std::string(150, 'y') + " ";
  std::string accents;
  for (int i = 0; i < 300; ++i) accents += "\u00e9";
  FakeReply huge;
  // Streams 33 << 20 bytes (33 MiB), which the command must refuse as incomplete.
  huge.stream_bytes = 33 << 20;
  // A 401 or 403 prefixes the raw body with a refused-key sentence, unless detail is a list of msg
  // strings, which are joined with "; ", even on a 401. A 429 gets a fixed sentence. An empty
  // detail list or a non-string msg falls back to the raw body.
  std::vector<Case> cases = {
      {{401, "", "text/plain"}, "ElevenLabs refused the key (401). "},
      {{403, R"({"detail":{"status":"invalid_api_key","message":"bad key"}})"},
       R"(ElevenLabs refused the key (403). {"detail":{"status":"invalid_api_key","message":"bad key"}})"},
      {{422, R"({"detail":[{"msg":"a","loc":["body"]},{"msg":"b"}]})"}, "a; b"},
      {{401, R"({"detail":[{"msg":"quota"}]})"}, "quota"},
      {{429, R"({"detail":{"status":"too_many"}})"},
       "ElevenLabs is rate limiting; try again in a moment."},
      {{500, R"({"detail":[]})"}, R"(ElevenLabs returned 500. {"detail":[]})"},
      {{500, R"({"detail":[{"msg":1}]})"}, R"(ElevenLabs returned 500. {"detail":[{"msg":1}]})"},
      {{500, long_body, "text/plain"},
       "ElevenLabs returned 500. " + std::string(150, 'x') + std::string(50, 'y')},
      {{502, accents, "text/plain"}, "ElevenLabs returned 502. " + accents.substr(0, 400)},
      {{503, "<html><body>Service Unavailable</body></html>", "text/html"},
       "ElevenLabs returned 503. <html><body>Service Unavailable</body></html>"},
      {{200, "", "audio/mpeg"}, "ElevenLabs sent an empty reply."},
      {huge, "the reply did not arrive whole"},
  };
  for (const auto& c : cases) {
    // The route is replaced on each pass and returns the current case's reply.
    voice.route(kSpeakPath, [&](const FakeRequest&) { return c.reply; });
    CallResult r = run("speak", {{"text", "hi"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error) << c.reply.status;
    expect_no_secret(r.error);
  }
  // Text that is only whitespace is refused before any request is made.
  EXPECT_EQ(run("speak", {{"text", " \n\t "}}).error, "There is nothing to say.");
}

TEST_F(VoiceTest, UnreachableServiceAndUnsendableKey) {
  // A 300 ms voice limit makes the hanging reply time out quickly, and a timeout is reported as
  // unreachable.
  limits.voice = std::chrono::milliseconds(300);
  set_service_limits_for_tests(limits);
  voice.route(kSpeakPath, [](const FakeRequest&) {
    FakeReply r;
    r.hang = true;
    return r;
  });
  EXPECT_EQ(run("speak", {{"text", "hi"}}).error, "could not reach ElevenLabs");

  size_t before = voice.requests().size();
  // A key holding a line break and header-like text is never sent: both commands report
  // unreachable, the request count stays the same and the stored value is left untouched.
  keyring->seed(kElevenLabsKeyItem, "sk_a\nX-Other: b");
  EXPECT_EQ(run("speak", {{"text", "hi"}}).error, "could not reach ElevenLabs");
  EXPECT_EQ(run("transcribe", {{"audio", base64_encode("abc")}, {"mime", "audio/ogg"}}).error,
            "could not reach ElevenLabs");
  EXPECT_EQ(voice.requests().size(), before);
  EXPECT_EQ(keyring->peek(kElevenLabsKeyItem), "sk_a\nX-Other: b");  // nothing stored changed

  keyring->seed(kElevenLabsKeyItem, kKey);
  ServiceEndpoints endpoints = service_endpoints();
  // Nothing is expected to listen on loopback port 1, so the connection itself fails.
  endpoints.voice = "http://127.0.0.1:1";
  set_service_endpoints_for_tests(endpoints);
  EXPECT_EQ(run("speak", {{"text", "hi"}}).error, "could not reach ElevenLabs");
}

TEST_F(VoiceTest, TranscribeSendsARealMultipartUpload) {
  std::string audio = hello_mp3();
  CallResult r = run("transcribe", {{"audio", base64_encode(audio)}, {"mime", "audio/mpeg"}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, "hello there");
  auto sent = voice.requests_to("/v1/speech-to-text");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("xi-api-key"), kKey);
  // The content type must start with the multipart prefix and a boundary. The model_id part comes
  // first, then the file part carrying the decoded audio unchanged.
  EXPECT_EQ(sent[0].header("content-type").rfind("multipart/form-data; boundary=", 0), 0u);
  ASSERT_EQ(sent[0].parts.size(), 2u);
  EXPECT_EQ(sent[0].parts[0].name, "model_id");
  EXPECT_EQ(sent[0].parts[0].data, "scribe_v2");
  EXPECT_EQ(sent[0].parts[0].file_name, "");
  EXPECT_EQ(sent[0].parts[1].name, "file");
  EXPECT_EQ(sent[0].parts[1].file_name, "speech.mp3");
  EXPECT_EQ(sent[0].parts[1].content_type, "audio/mpeg");
  EXPECT_EQ(sent[0].parts[1].data, audio);
}

TEST_F(VoiceTest, TranscribeNamesTheFileByItsType) {
  struct Case {
    const char* mime;
    const char* file_name;
    const char* type;  // null: refused before sending
  };
  // The mime is lowercased, trimmed and cut at ';'. x-m4a maps to an mp4 file name and opus to
  // ogg. Types with no known name, and an empty mime, fall back to speech.webm, with audio/webm as
  // the type for the empty one. A mime with no slash, an empty subtype, a space or a CR LF is
  // refused before sending.
  std::vector<Case> cases = {
      {"audio/webm;codecs=opus", "speech.webm", "audio/webm"},
      {"Audio/MP4", "speech.mp4", "audio/mp4"},
      {"audio/x-m4a", "speech.mp4", "audio/x-m4a"},
      {" audio/x-wav ; rate=16000", "speech.wav", "audio/x-wav"},
      {"audio/opus", "speech.ogg", "audio/opus"},
      {"audio/x-flac", "speech.flac", "audio/x-flac"},
      {"audio/mp3", "speech.mp3", "audio/mp3"},
      {"audio/aac", "speech.webm", "audio/aac"},
      {"video/webm", "speech.webm", "video/webm"},
      {"", "speech.webm", "audio/webm"},
      {"webm", nullptr, nullptr},
      {"audio/", nullptr, nullptr},
      {"audio/we bm", nullptr, nullptr},
      {"audio/x\r\nX-Evil: 1", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    size_t before = voice.requests().size();
    CallResult r = run("transcribe", {{"audio", base64_encode("OggS....")}, {"mime", c.mime}});
    if (c.type == nullptr) {
      EXPECT_EQ(r.error, "that recording is not an audio format ElevenLabs accepts") << c.mime;
      EXPECT_EQ(voice.requests().size(), before);
      continue;
    }
    ASSERT_TRUE(r.ok) << c.mime << ": " << r.error;
    const FakeRequest sent = voice.requests().back();
    ASSERT_EQ(sent.parts.size(), 2u);
    EXPECT_EQ(sent.parts[1].file_name, c.file_name) << c.mime;
    EXPECT_EQ(sent.parts[1].content_type, c.type) << c.mime;
  }
}

TEST_F(VoiceTest, TranscribeFailuresTable) {
  // Checked before the key is even read.
  keyring->remove(kElevenLabsKeyItem);
  // "abc" has a length that is not a multiple of four, and the trailing newline shows that
  // decoding is strict.
  EXPECT_EQ(run("transcribe", {{"audio", "abc"}, {"mime", "audio/webm"}}).error,
            "that recording did not arrive whole");
  EXPECT_EQ(run("transcribe", {{"audio", "YWJj\n"}, {"mime", "audio/webm"}}).error,
            "that recording did not arrive whole");
  // Empty audio passes the decoding check but meets the missing key, so "Nothing was recorded."
  // appears only once a key is present.
  EXPECT_EQ(run("transcribe", {{"audio", ""}, {"mime", "audio/webm"}}).error,
            "Voice is not set up yet: add an ElevenLabs key in Setup.");
  keyring->seed(kElevenLabsKeyItem, kKey);
  EXPECT_EQ(run("transcribe", {{"audio", ""}, {"mime", "audio/webm"}}).error,
            "Nothing was recorded.");
  EXPECT_TRUE(voice.requests().empty());

  struct Case {
    FakeReply reply;
    bool ok;
    std::string answer;
  };
  // The text field must be a string, and an empty string counts as a successful transcript. Error
  // bodies follow the same detail and prefix rules as speak.
  std::vector<Case> cases = {
      {{200, R"({"text":""})"}, true, ""},
      {{200, R"({"text":5})"}, false, "ElevenLabs sent a transcript we could not read"},
      {{200, "hello", "text/plain"}, false, "ElevenLabs sent a transcript we could not read"},
      {{200, R"({"words":[]})"}, false, "ElevenLabs sent a transcript we could not read"},
      {{400, R"({"detail":[{"msg":"audio too short"}]})"}, false, "audio too short"},
      {{401, R"({"detail":{"message":"no"}})"},
       false,
       R"(ElevenLabs refused the key (401). {"detail":{"message":"no"}})"},
      {{500, "<html>boom</html>", "text/html"},
       false,
       "ElevenLabs returned 500. <html>boom</html>"},
  };
  for (const auto& c : cases) {
    voice.route("/v1/speech-to-text", [&](const FakeRequest&) { return c.reply; });
    CallResult r = run("transcribe", {{"audio", base64_encode("abc")}, {"mime", "audio/webm"}});
    EXPECT_EQ(r.ok, c.ok) << c.reply.body;
    // A success compares the returned transcript, and a failure compares the error text.
    EXPECT_EQ(c.ok ? r.value.get<std::string>() : r.error, c.answer) << c.reply.body;
    expect_no_secret(r.error);
  }
  // No case, successful or failed, may raise an event.
  EXPECT_EQ(t.events.count(), 0);
}

}  // namespace
}  // namespace zarn::testing
