/*
 * Turns scanned barcode text into voucher codes, refusing text that is not valid UTF-8 or holds
 * control characters. One strict UTF-8 walk, forEachCodePoint, serves both the general acceptance
 * test and the EAN-13 path, which also needs to know where the last character starts. QR text is
 * either taken whole or cut into segments after the redeem marker, and each segment passes the
 * acceptance test, the first two after Base64 decoding. The functions keep no state, and a refusal
 * comes back as an empty result, not as an error.
 */
#include "Source/redemption/NSStringKolvaneCode.h"

#include <cstdint>

#include "Source/shell/NSDataKXBase64.h"

namespace {

constexpr std::string_view kRedeemMarker = "/redeem/";

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF). Calls `visit` with
// each code point; false at the first invalid sequence.
template <typename Visit>
bool forEachCodePoint(std::string_view text, Visit visit) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Read as unsigned, since a plain char may be signed and a byte from 0x80 up would then be
    // negative and pass the ASCII test below.
    const auto lead = static_cast<unsigned char>(text[i]);
    char32_t point = 0;
    std::size_t length = 0;
    // The smallest code point that needs this many bytes; a smaller result means an overlong form.
    char32_t minimum = 0;
    if (lead < 0x80) {
      point = lead;
      length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
      point = lead & 0x1F;
      length = 2;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      point = lead & 0x0F;
      length = 3;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      point = lead & 0x07;
      length = 4;
      minimum = 0x10000;
    } else {
      return false;
    }
    // Refuses a sequence cut off by the end of the text before its missing bytes are read; i is
    // below the size here, so the subtraction cannot wrap.
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    // The bytes C0 80 give 0, below the two-byte minimum 0x80; ED A0 80 gives 0xD800, a surrogate;
    // F4 90 80 80 gives 0x110000, above the last code point. All three are refused.
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    visit(point, i, length);
    i += length;
  }
  return true;
}

bool isControl(char32_t point) { return point < 0x20 || (point >= 0x7F && point <= 0x9F); }

// A Base64 segment as text; nothing when it is not ASCII or its bytes are not an acceptable code.
std::optional<std::string> decodeSegment(std::string_view segment) {
  const auto bytes = NSDataKXBase64::kx_dataFromBase64String(segment);
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  if (!NSStringKolvaneCode::isAcceptableCode(text)) return std::nullopt;
  return text;
}

}  // namespace

// Both results count: the walk may stop at a bad sequence before it meets a control character, and
// a control character does not make the UTF-8 invalid. Empty text passes.
bool NSStringKolvaneCode::isAcceptableCode(std::string_view text) {
  bool clean = true;
  const bool valid = forEachCodePoint(text, [&](char32_t point, std::size_t, std::size_t) {
    if (isControl(point)) clean = false;
  });
  return valid && clean;
}

// With "/redeem/QUJD/MTIz/42" the parts after the marker decode to "ABC" and "123", and "42" is
// taken as it is. Without the marker the whole text is the one code.
std::vector<std::string> NSStringKolvaneCode::codesForQRCode(std::string_view text) {
  const std::size_t marker = text.find(kRedeemMarker);
  if (marker == std::string_view::npos) {
    if (!isAcceptableCode(text)) return {};
    return {std::string(text)};
  }

  // Everything after the marker, split at every "/" (empty parts count).
  std::string_view rest = text.substr(marker + kRedeemMarker.size());
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t slash = rest.find('/');
    parts.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }

  std::vector<std::string> codes;
  // Parts after the third are ignored. One refused part refuses the whole link, so a caller never
  // gets a customer code or deal identifier without the main code before it.
  for (std::size_t i = 0; i < parts.size() && i < 3; ++i) {
    std::optional<std::string> code;
    if (i < 2) {
      code = decodeSegment(parts[i]);
    } else if (isAcceptableCode(parts[i])) {
      code = std::string(parts[i]);
    }
    if (!code) return {};
    codes.push_back(std::move(*code));
  }
  return codes;
}

// For "0000012345670" the last character is dropped, leaving "000001234567", and the leading zeros
// go, giving "1234567".
std::optional<std::string> NSStringKolvaneCode::codeForEAN13(std::string_view text) {
  // The offset of the last character; the text's length in characters on the way.
  std::size_t characters = 0;
  std::size_t lastStart = 0;
  bool clean = true;
  const bool valid = forEachCodePoint(text, [&](char32_t point, std::size_t offset, std::size_t) {
    ++characters;
    lastStart = offset;
    if (isControl(point)) clean = false;
  });
  if (!valid || !clean) return std::nullopt;
  if (characters < 2) return std::string(text);

  // Cut at the byte where the last character starts, so a last character of several bytes is
  // removed whole.
  const std::string_view number = text.substr(0, lastStart);
  for (char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const std::size_t firstSignificant = number.find_first_not_of('0');
  // A number of zeros alone keeps one zero instead of becoming an empty code.
  if (firstSignificant == std::string_view::npos) return std::string("0");
  return std::string(number.substr(firstSignificant));
}

std::optional<std::string> NSStringKolvaneCode::codeForCode128(std::string_view text) {
  if (!isAcceptableCode(text)) return std::nullopt;
  return std::string(text);
}
