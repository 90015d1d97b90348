/*
 * Masks personal values and credentials in URLs and free text. A URL is cut into the part before
 * the query, the query and the fragment, and only the query is rewritten, pair by pair. Names and
 * values are decoded just for the decision; what is kept is copied in its original spelling. Free
 * text first has its credentials masked, then each URL found in it takes the same path as a single
 * URL.
 */
#include "metrics/KXRecordPrivacy.h"

#include <array>
#include <cctype>

#include "platform/services/Redaction.h"

namespace {

// Folds a key to the spelling used in the table of personal keys, so entries there must be lower
// case without "_" or "-".
std::string lowered(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '_' || c == '-') continue;
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes "%40" to 4 * 16 + 0 = 64, which is "@", and "+" to a space. An incomplete or non-hex
// escape such as "%4" or "%zz" stays as written.
std::string percentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i] == '+' ? ' ' : text[i]);
  }
  return out;
}

std::string redactedQuery(std::string_view query) {
  std::string out;
  std::size_t start = 0;
  // The bound is inclusive so that a query ending in "&" gets one last, empty pair and keeps that
  // "&".
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    // Testing start as well keeps a leading "&": for "&a=1" the first pair is empty and so is out,
    // but start is 1 by the second pass.
    if (!out.empty() || start > 0) out.push_back('&');
    if (equals == std::string_view::npos) {
      out.append(pair);
    } else {
      const std::string_view name = pair.substr(0, equals);
      const std::string value = percentDecoded(pair.substr(equals + 1));
      out.append(name);
      out.push_back('=');
      // An empty value has nothing to hide and stays empty. The "@" is looked for after decoding,
      // so "to=a%40b.c" is masked too.
      if (!value.empty() && (KXRecordPrivacy::isPersonalQueryKey(percentDecoded(name)) ||
                             value.find('@') != std::string::npos)) {
        out.append(services::Redaction::kMark);
      } else {
        out.append(pair.substr(equals + 1));
      }
    }
    if (end == query.size()) break;
    start = end + 1;
  }
  return out;
}

}  // namespace

bool KXRecordPrivacy::isPersonalQueryKey(std::string_view key) {
  // Compared without case, "_" and "-": "redemption_code" is "redemptioncode".
  static const std::array<const char*, 17> kPersonal = {
      "redemptioncode", "code",     "securitycode", "customercode", "vouchercode", "query",
      "name",           "customername", "firstname", "lastname",   "email",       "mail",
      "username",       "login",    "phone",        "address",      "search"};
  const std::string k = lowered(key);
  for (const char* personal : kPersonal) {
    if (k == personal) return true;
  }
  // These checks get the key as passed in, not the folded form.
  return services::Redaction::isCredentialKey(key) || services::Redaction::isTokenKey(key);
}

std::string KXRecordPrivacy::redactedURL(const std::string& url) {
  const std::size_t question = url.find('?');
  if (question == std::string::npos) return url;
  std::size_t hash = url.find('#', question);
  if (hash == std::string::npos) hash = url.size();
  return url.substr(0, question + 1) + redactedQuery(std::string_view(url).substr(question + 1, hash - question - 1)) +
         url.substr(hash);
}

std::string KXRecordPrivacy::redactedText(std::string_view text) {
  std::string scrubbed = services::Redaction::redactText(text);
  std::string out;
  std::size_t at = 0;
  while (at < scrubbed.size()) {
    std::size_t found = scrubbed.find("http", at);
    if (found == std::string::npos) break;
    const bool isURL = scrubbed.compare(found, 7, "http://") == 0 || scrubbed.compare(found, 8, "https://") == 0;
    // A bare "http", as in "httpcode", is copied and the search goes on right behind it.
    if (!isURL) {
      out.append(scrubbed, at, found + 4 - at);
      at = found + 4;
      continue;
    }
    std::size_t end = found;
    while (end < scrubbed.size() && !std::isspace(static_cast<unsigned char>(scrubbed[end])) && scrubbed[end] != '"' &&
           scrubbed[end] != '\'' && scrubbed[end] != '>' && scrubbed[end] != ')' && scrubbed[end] != ']' &&
           scrubbed[end] != ',') {
      ++end;
    }
    out.append(scrubbed, at, found - at);
    out.append(redactedURL(scrubbed.substr(found, end - found)));
    at = end;
  }
  out.append(scrubbed, std::min(at, scrubbed.size()), std::string::npos);
  return out;
}
