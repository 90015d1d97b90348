#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Turns the text a barcode scanner read into the codes a validation needs: the main code, the
// customer code printed on the voucher and the deal identifier.
//
// A voucher's QR code holds either a bare code or a link ".../redeem/<main>/<customer>/<deal>"
// whose first two segments are Base64 (standard alphabet, read leniently). An EAN-13 code carries
// the voucher number with leading zeros and a check digit; a Code 128 code carries the code as is.
//
// Scanned text is outside input: anything that does not make a clean code is refused rather than
// passed on. A code that is not valid UTF-8 or holds a control character is refused, and so is a
// Base64 segment that is not plain ASCII.
class NSStringKolvaneCode {
 public:
  // One to three codes: main code, customer code, deal identifier. Empty when refused.
  static std::vector<std::string> codesForQRCode(std::string_view text);
  // The voucher number without the check digit and without leading zeros; a text of fewer than
  // two characters comes back as it is. Nothing when refused (not digits before the check digit).
  static std::optional<std::string> codeForEAN13(std::string_view text);
  // The text itself; nothing when refused.
  static std::optional<std::string> codeForCode128(std::string_view text);

  // Valid UTF-8 without control characters (C0, DEL, C1): what a code may be. Codes of the
  // other barcode types, used as read, go through this test too.
  static bool isAcceptableCode(std::string_view text);
};
