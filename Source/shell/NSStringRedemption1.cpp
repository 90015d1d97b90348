/*
 * Turns a bare 32-unit text into dashed form, without checking for hex digits.
 */
#include "Source/shell/NSStringRedemption1.h"

#include "platform/foundation/Text.h"

std::optional<std::string> NSStringRedemption1::UUIDWithDashes(std::string_view text) {
  std::u16string units = foundation::Text::toUtf16(text);
  if (units.size() != 32 || units.find(u'-') != std::u16string::npos) return std::nullopt;
  // Each position counts the dashes already inserted: 8, 12+1, 16+2, 20+3.
  for (std::size_t at : {8, 13, 18, 23}) units.insert(at, 1, u'-');
  return foundation::Text::toUtf8(units);
}
