#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace services {

// Keeps credentials (tokens, passwords, secrets, authorisation headers) out of what leaves the
// process or is kept for later: log records, crash reports, analytics hits.
class Redaction {
 public:
  // What a removed value is replaced with.
  static constexpr const char* kMark = "REDACTED";

  // Keys whose values are always credentials ("password", "client_secret", "Authorization",
  // "accessToken", "access_token", "refresh_token", "api_key" and the like).
  static bool isCredentialKey(std::string_view key);
  // Keys that name a token ("token", "deviceToken" ...): their values are masked unless they read
  // as prose (contain a blank), such as the "With TOKEN" / "No TOKEN" of a session snapshot.
  static bool isTokenKey(std::string_view key);

  // The value to keep under `key`.
  static std::string redactValue(std::string_view key, const std::string& value);
  // Credentials inside free text: "OAuth <token>", "Bearer <token>", "password=<...>",
  // "\"accessToken\":\"<...>\"", "token: <...>".
  static std::string redactText(std::string_view text);
  // The JSON value with credential values masked (by key, at every depth) and its texts scrubbed.
  static foundation::Json redactJson(const foundation::Json& value);
  // Whether maskCredentialValues would change anything (no copy, no allocation).
  static bool hasCredentialValues(const foundation::Json& value);
  // Masks credential values by key only, in place (no text scrubbing; cheap enough for every
  // record).
  static void maskCredentialValues(foundation::Json& value);
};

}  // namespace services
