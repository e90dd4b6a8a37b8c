// Encodings of request texts, the sign-in's random texts and query reading.
#include <gtest/gtest.h>

#include <set>

#include "publish/pkce.h"
#include "publish/publishing_config.h"
#include "publish/redirect_listener.h"
#include "support/base64.h"
#include "support/http_encoding.h"
#include "support/http_endpoints.h"

namespace zarn {
namespace {

// Uses uppercase hex and one escape per byte, so a two-byte UTF-8 character becomes two escapes;
// only letters, digits and -._~ pass through, and NUL and 0xFF are escaped like any other byte.
TEST(PercentEncode, EscapesEveryByteButTheUnreservedOnes) {
  EXPECT_EQ(percent_encode("a b"), "a%20b");
  EXPECT_EQ(percent_encode("\xc3\xa9"), "%C3%A9");
  EXPECT_EQ(percent_encode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(percent_encode("http://127.0.0.1:5000"), "http%3A%2F%2F127.0.0.1%3A5000");
  EXPECT_EQ(percent_encode("a+b&c=d\r\n"), "a%2Bb%26c%3Dd%0D%0A");
  EXPECT_EQ(percent_encode(std::string("\0\xff", 2)), "%00%FF");
}

// Pairs keep the given order rather than being sorted, and keys and values are escaped alike; an
// empty value leaves a trailing =, and no pairs give an empty string.
TEST(FormEncode, KeepsOrderAndEscapesBothSides) {
  EXPECT_EQ(form_encode({{"z", "1+1"}, {"a b", "x&y"}, {"empty", ""}}),
            "z=1%2B1&a%20b=x%26y&empty=");
  EXPECT_EQ(form_encode({}), "");
}

// Encoding round-trips inputs of 0 to 3 bytes and raw binary bytes. The strict decoder rejects
// missing or extra padding, whitespace, padding mid-text, the url alphabet's - and _, and a final
// character with unused bits set, as Zm9vYh== differs from foob's Zm9vYg== only there.
TEST(Base64, RoundTripsAndReadsOnlyTheStrictForm) {
  for (std::string bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                            std::string("\0\xff\x10\x80", 4)})
    EXPECT_EQ(decode_base64_strict(base64_encode(bytes)), bytes);
  EXPECT_EQ(base64_encode("foob"), "Zm9vYg==");
  EXPECT_EQ(base64url_encode("\xfb\xff"), "-_8");
  for (const char* bad : {"Zm9vYg", "Zm9v Yg==", "Zm9vYh==", "Zm9vYm=", "Zm=vYg==", "Zm9v\nYg==",
                          "Zm9-Yg==", "====", "Z==="})
    EXPECT_FALSE(decode_base64_strict(bad).has_value()) << bad;
}

TEST(RandomToken, HasTheLengthsOfTheSignInAndDiffersEachTime) {
  // The lengths match unpadded base64url of 64 and 16 random bytes: ceil(64 * 4 / 3) = 86 and
  // ceil(16 * 4 / 3) = 22. All 50 draws of 16 bytes are expected to differ.
  EXPECT_EQ(random_token(64).size(), 86u);
  EXPECT_EQ(random_token(16).size(), 22u);
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) seen.insert(random_token(16));
  EXPECT_EQ(seen.size(), 50u);
  for (char c : random_token(64))
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_');
}

TEST(CodeChallenge, IsTheUrlSafeDigestOfTheVerifier) {
  // SHA-256("abc") is ba7816bf...f20015ad.
  EXPECT_EQ(code_challenge("abc"), "ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0");
  // A 32-byte SHA-256 digest in unpadded base64url is 43 characters.
  EXPECT_EQ(code_challenge(random_token(64)).size(), 43u);
}

TEST(QueryPairs, DecodesValuesOnlyAndKeepsOrder) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Only values are percent-decoded, and there '+' means space, so 4%2F0A+b becomes "4/0A b" while
  // an escaped %2b stays '+'. Keys stay raw, a part without '=' is dropped, empty and repeated
  // keys are kept in order, broken escapes stay literal, and an invalid UTF-8 byte becomes U+FFFD.
  EXPECT_EQ(query_pairs("state=s&code=4%2F0A+b&scope=email%20openid"),
            (Pairs{{"state", "s"}, {"code", "4/0A b"}, {"scope", "email openid"}}));
  EXPECT_EQ(query_pairs("a%20b=c&novalue&=x&k=&k=2"),
            (Pairs{{"a%20b", "c"}, {"", "x"}, {"k", ""}, {"k", "2"}}));
  EXPECT_EQ(query_pairs("a=%zz%4"), (Pairs{{"a", "%zz%4"}}));
  EXPECT_EQ(query_pairs("a=%2b%2B"), (Pairs{{"a", "++"}}));
  EXPECT_EQ(query_pairs("a=%FF"), (Pairs{{"a", "\xef\xbf\xbd"}}));
  EXPECT_EQ(query_pairs(""), Pairs{});
}

// Labels of letters, digits and inner hyphens up to 63 characters pass; the 64-character one
// fails, as do edge hyphens, dots, spaces, underscores and non-ASCII.
TEST(DnsLabel, AcceptsOnlyPlainLabels) {
  for (const char* good : {"us-central1", "a", "zarn-test-123"})
    EXPECT_TRUE(is_dns_label(good)) << good;
  for (const char* bad : {"", "-a", "a-", "evil.example/x?", "a.b", "a b", "a_b", "\xc3\xa9",
                          "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})
    EXPECT_FALSE(is_dns_label(bad)) << bad;
}

TEST(TestEndpoints, OnlyLoopbackBasesAreTaken) {
  ServiceEndpoints base = default_service_endpoints();
  ServiceEndpoints got =
      apply_test_endpoints(base, R"({"secureToken":"http://127.0.0.1:4100","voice":"http://[::1]:9",
               "functions":"http://127.0.0.1:4101/{region}-{projectId}",
               "googleToken":"https://evil.example","identityToolkit":"http://127.0.0.1.evil:80",
               "googleAuth":"http://127.0.0.1:80?x"})");
  EXPECT_EQ(got.secure_token, "http://127.0.0.1:4100");
  EXPECT_EQ(got.voice, "http://[::1]:9");
  EXPECT_EQ(got.functions, "http://127.0.0.1:4101/{region}-{projectId}");
  EXPECT_EQ(got.google_token, base.google_token);
  EXPECT_EQ(got.identity_toolkit, base.identity_toolkit);
  EXPECT_EQ(got.google_auth, base.google_auth);
  EXPECT_EQ(apply_test_endpoints(base, "not json").voice, base.voice);
  // Without a test base, the function address is the region-project host under cloudfunctions.net.
  EXPECT_EQ(function_url(base, "us-central1", "p1", "publishProgram"),
            "https://us-central1-p1.cloudfunctions.net/publishProgram");
}

}  // namespace
}  // namespace zarn
