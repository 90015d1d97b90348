/*
 * Carries text and dates to and from ICU's types, and locales and time zones to them only, keeping
 * no state between calls.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "platform/foundation/Date.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimeZone.h"

namespace foundation::detail {

inline icu::UnicodeString toIcu(std::string_view utf8) {
  // The length is passed along, so the view needs no terminating null; malformed UTF-8 becomes
  // U+FFFD.
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

inline std::string fromIcu(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

inline icu::Locale toIcu(const Locale& locale) { return icu::Locale::createFromName(locale.identifier().c_str()); }

// Never null; an unknown identifier gives UTC.
std::unique_ptr<icu::TimeZone> createTimeZone(const TimeZone& zone);

// UDate is a double counting milliseconds since 1970: 1.5 seconds becomes 1500.0.
inline UDate toUDate(Date date) { return date.timeIntervalSince1970() * 1000.0; }
inline Date fromUDate(UDate ms) { return Date::fromTimeIntervalSince1970(ms / 1000.0); }

}  // namespace foundation::detail
