// Arbitrary scanned text to the voucher code parser: it never crashes, and whatever codes it
// gives are clean (valid UTF-8 without control characters), at most three of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Source/redemption/NSStringKolvaneCode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto codes = NSStringKolvaneCode::codesForQRCode(text);
  if (codes.size() > 3) std::abort();
  for (const auto& code : codes) {
    if (!NSStringKolvaneCode::isAcceptableCode(code)) std::abort();
  }
  // Without the marker the text is its own code, or refused.
  if (text.find("/redeem/") == std::string_view::npos && !codes.empty() && codes.front() != text) std::abort();

  if (auto code = NSStringKolvaneCode::codeForEAN13(text)) {
    if (!NSStringKolvaneCode::isAcceptableCode(*code)) std::abort();
    if (code->size() > size) std::abort();
  }
  if (auto code = NSStringKolvaneCode::codeForCode128(text)) {
    if (*code != text) std::abort();
  }
  return 0;
}
