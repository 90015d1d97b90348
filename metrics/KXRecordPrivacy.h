#pragma once

#include <string>
#include <string_view>

// What the tracking records must not carry: credentials, and in request URLs the query values
// that hold a voucher code, a customer's name or an e-mail address.
class KXRecordPrivacy {
 public:
  // The URL with the values of such query keys (and of any value holding an "@") replaced by
  // the fixed mark; everything else as written.
  static std::string redactedURL(const std::string& url);
  // Free text: credentials masked and every http(s) URL in it redacted as above.
  static std::string redactedText(std::string_view text);
  // Whether the query key names personal data or a credential.
  static bool isPersonalQueryKey(std::string_view key);
};
