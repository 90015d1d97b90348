/*
 * Checks that credentials are masked in free text and in JSON while the ordinary wording around
 * them survives. Whole results are compared, so a mask too many fails just as a missed secret
 * does. The JSON test runs one input through two functions and shows where they differ: one also
 * searches string values, the other goes by the key alone.
 */
#include <gtest/gtest.h>

#include "platform/services/Redaction.h"

using foundation::Json;
using services::Redaction;

namespace {

TEST(RedactionTest, Texts) {
  const struct {
    const char* text;
    const char* redacted;
  } cases[] = {
      {"Authorization: OAuth 0123456789abcdef0123456789abcdef01234567",
       "Authorization: REDACTED REDACTED"},
      {"Bearer abcdefghijklmnopqrstuvwxyz", "Bearer REDACTED"},
      {"password=hunter2&username=jane", "password=REDACTED&username=jane"},
      {R"({"accessToken":"0123456789abcdef","merchant":{"id":"1"}})", R"({"accessToken":"REDACTED","merchant":{"id":"1"}})"},
      {"[token: With TOKEN, uid: u-1]", "[token: With TOKEN, uid: u-1]"},
      {"OAuth tokens could not be refreshed", "OAuth tokens could not be refreshed"},
      {"Missing input parameters: username,password,token", "Missing input parameters: username,password,token"},
      {"nothing to see", "nothing to see"},
  };
  for (const auto& c : cases) EXPECT_EQ(Redaction::redactText(c.text), c.redacted) << c.text;
}

TEST(RedactionTest, JsonValuesByKey) {
  const Json input = Json::parse(R"({"password": "p", "token": "abcdef0123456789", "session": {"token": "With TOKEN"},
    "list": [{"client_secret": 5}], "note": "Bearer abcdefghijklmnopqrstuvwxyz", "id": "1"})");
  // A number under a credential key turns into the text REDACTED too, while With TOKEN stays
  // although its key is token.
  EXPECT_EQ(Redaction::redactJson(input), Json::parse(R"({"password": "REDACTED", "token": "REDACTED",
    "session": {"token": "With TOKEN"}, "list": [{"client_secret": "REDACTED"}], "note": "Bearer REDACTED",
    "id": "1"})"));
  // maskCredentialValues changes its argument in place, so it gets a copy.
  Json masked = input;
  Redaction::maskCredentialValues(masked);
  EXPECT_EQ(masked["password"], "REDACTED");
  EXPECT_EQ(masked["list"][0]["client_secret"], "REDACTED");
  EXPECT_EQ(masked["note"], "Bearer abcdefghijklmnopqrstuvwxyz");  // keys only
}

}  // namespace
