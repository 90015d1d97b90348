/*
 * Masks passwords, secrets and tokens in text and JSON. Key names are folded to one spelling and
 * sorted into two kinds: credential names, whose value is masked whatever it is, and other names
 * ending in "token", whose value is spared when it is a string with a blank in it. Free text has
 * no keys to go by, so it passes through regular expressions that recognise name and value pairs
 * or an authorization scheme. redactJson() applies both methods to a copy, while
 * hasCredentialValues() and maskCredentialValues() judge by keys alone, the latter changing the
 * value in place.
 */
#include "platform/services/Redaction.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace services {

namespace {

// Makes spellings comparable: "Access-Token", "access_token" and "accessToken" all become
// "accesstoken".
std::string normalized(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    if (c == '_' || c == '-' || c == ' ') continue;
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

// A key lower-cased without "_", "-" and blanks, kept on the stack: keys are checked for every
// record written, so this must not allocate.
class NormalizedKey {
 public:
  explicit NormalizedKey(std::string_view key) {
    for (char c : key) {
      if (c == '_' || c == '-' || c == ' ') continue;
      // The buffer holds 64 kept characters. A 65th makes the whole key be normalised again into
      // the string, the one case that may allocate.
      if (length_ == sizeof buffer_) {
        long_ = normalized(key);
        return;
      }
      buffer_[length_++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  // An empty long_ means the key fitted the buffer, since a key that overflowed has at least 65
  // characters there. The view points into this object and must not outlive it.
  std::string_view view() const { return long_.empty() ? std::string_view(buffer_, length_) : std::string_view(long_); }

 private:
  char buffer_[64];
  std::size_t length_ = 0;
  std::string long_;
};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A blank marks a value as prose rather than a token, which is what spares it under a token key.
bool hasBlank(const std::string& value) {
  return std::any_of(value.begin(), value.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

const std::regex& schemeTokenPattern() {
  // A scheme followed by something long enough to be a credential ("OAuth tokens" stays).
  static const std::regex pattern(R"(\b(OAuth|Bearer)(\s+)[A-Za-z0-9._~+/=\-]{16,})", std::regex::icase);
  return pattern;
}

// "password=…", "\"client_secret\":\"…\"", "Authorization: …": any value.
const std::regex& credentialPattern() {
  // The first group takes the name, the separator and an opening quote, so the replacement can put
  // them back. The value stops at a quote, blank, "&", comma, semicolon or closing bracket: in
  // "password=abc&user=x" only "abc" is masked.
  static const std::regex pattern(
      R"((["']?[A-Za-z0-9_\-]*(?:password|passwd|secret|authorization|api_?key)[A-Za-z0-9_\-]*["']?\s*[:=]\s*["']?))"
      R"(([^"'&,;\s\}\]]+))",
      std::regex::icase);
  return pattern;
}

// "access_token=…", "\"accessToken\":\"…\"": only a value that looks like a token, so that a
// session snapshot's "token: With TOKEN" stays readable.
const std::regex& tokenPattern() {
  // Values under eight characters do not match, which is why "With" in the example above stays.
  // Built once, on first use, as the other patterns are.
  static const std::regex pattern(
      R"((["']?[A-Za-z0-9_\-]*token[A-Za-z0-9_\-]*["']?\s*[:=]\s*["']?))"
      R"(([A-Za-z0-9._~+/=\-]{8,}))",
      std::regex::icase);
  return pattern;
}

}  // namespace

namespace {

// Expects a normalised name. The token names here are compared whole: "user_access_token" is not
// among them and falls to isTokenName(), where a value with a blank is spared.
bool isCredentialName(std::string_view k) {
  return contains(k, "password") || contains(k, "passwd") || contains(k, "secret") || k == "authorization" ||
         k == "accesstoken" || k == "refreshtoken" || k == "oauthtoken" || k == "bearertoken" || k == "apikey" ||
         k == "idtoken";
}

// Only the ending counts: "deviceToken" is a token name, "tokenCount" and "tokens" are not.
bool isTokenName(std::string_view k) { return endsWith(k, "token"); }

}  // namespace

bool Redaction::isCredentialKey(std::string_view key) { return isCredentialName(NormalizedKey(key).view()); }

bool Redaction::isTokenKey(std::string_view key) { return isTokenName(NormalizedKey(key).view()); }

std::string Redaction::redactValue(std::string_view key, const std::string& value) {
  if (isCredentialKey(key)) return kMark;
  if (isTokenKey(key) && !hasBlank(value)) return kMark;
  return redactText(value);
}

std::string Redaction::redactText(std::string_view text) {
  std::string out(text);
  // Cheap test first: most texts hold nothing of the kind.
  const std::string lower = normalized(text);
  const bool mayHoldScheme = contains(lower, "oauth") || contains(lower, "bearer");
  const bool mayHoldCredential = contains(lower, "pass") || contains(lower, "secret") ||
                                 contains(lower, "authorization") || contains(lower, "apikey");
  // Must run before the credential pattern. That one stops at a blank, so on "Authorization:
  // Bearer ..." it would mask the word "Bearer" first, and the token behind it would no longer be
  // recognised by its scheme.
  if (mayHoldScheme) out = std::regex_replace(out, schemeTokenPattern(), std::string("$1$2") + kMark);
  if (mayHoldCredential) out = std::regex_replace(out, credentialPattern(), std::string("$1") + kMark);
  if (contains(lower, "token")) out = std::regex_replace(out, tokenPattern(), std::string("$1") + kMark);
  return out;
}

// Returns a new value and leaves the argument alone. Numbers, booleans and null come back as they
// are unless their key calls for the mark.
foundation::Json Redaction::redactJson(const foundation::Json& value) {
  if (value.is_string()) return redactText(value.get<std::string>());
  if (value.is_array()) {
    foundation::Json out = foundation::Json::array();
    for (const auto& element : value) out.push_back(redactJson(element));
    return out;
  }
  if (!value.is_object()) return value;
  foundation::Json out = foundation::Json::object();
  for (auto it = value.begin(); it != value.end(); ++it) {
    const auto& key = it.key();
    if (isCredentialKey(key)) {
      out[key] = kMark;
    } else if (isTokenKey(key) && !(it->is_string() && hasBlank(it->get<std::string>()))) {
      out[key] = kMark;
    } else {
      out[key] = redactJson(*it);
    }
  }
  return out;
}

// Uses the same key rule as maskCredentialValues(), so false means that masking would change
// nothing. The two must be changed together. Strings under ordinary keys are not searched.
bool Redaction::hasCredentialValues(const foundation::Json& value) {
  if (value.is_array()) {
    for (const auto& element : value) {
      if (hasCredentialValues(element)) return true;
    }
    return false;
  }
  if (!value.is_object()) return false;
  for (auto it = value.begin(); it != value.end(); ++it) {
    // One normalisation per key: this walk runs for every record written.
    const NormalizedKey key(it.key());
    if (isCredentialName(key.view())) return true;
    // The is_string() test has to come first, because get_ref() throws on another type. The
    // reference saves copying the string.
    if (isTokenName(key.view()) && !(it->is_string() && hasBlank(it->get_ref<const std::string&>()))) return true;
    if (it->is_structured() && hasCredentialValues(*it)) return true;
  }
  return false;
}

// Replaces values without adding or removing keys, so the iteration stays valid. A masked object
// or array is not descended into, since the mark has taken its place.
void Redaction::maskCredentialValues(foundation::Json& value) {
  if (value.is_array()) {
    for (auto& element : value) maskCredentialValues(element);
    return;
  }
  if (!value.is_object()) return;
  for (auto it = value.begin(); it != value.end(); ++it) {
    const auto& key = it.key();
    if (isCredentialKey(key) || (isTokenKey(key) && !(it->is_string() && hasBlank(it->get<std::string>())))) {
      *it = kMark;
    } else if (it->is_structured()) {
      maskCredentialValues(*it);
    }
  }
}

}  // namespace services
