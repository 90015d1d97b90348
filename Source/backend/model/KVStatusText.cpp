/*
 * Compares an optional status with a text by Unicode case folding through ICU.
 */
#include "Source/backend/model/KVStatusText.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

bool KVStatusText::equalIgnoringCase(const std::optional<std::string>& status,
                                     std::string_view text) {
  if (!status) return false;
  // Identical bytes need no conversion to UTF-16.
  if (*status == text) return true;
  const icu::UnicodeString a = icu::UnicodeString::fromUTF8(*status);
  const icu::UnicodeString b =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // Full folding can change lengths: "Straße" equals "STRASSE".
  return a.caseCompare(b, U_FOLD_CASE_DEFAULT) == 0;
}
