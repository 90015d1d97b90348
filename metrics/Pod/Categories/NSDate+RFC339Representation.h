#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"

// The record time stamp: "yyyy'-'MM'-'dd'T'HH':'mm':'ss.SSS'Z'" in UTC with the POSIX digits,
// e.g. 2017-03-01T09:05:07.042Z. Safe to use from any thread.
class NSDateRFC339Representation {
 public:
  static std::string RFC3339DateStringFromDate(foundation::Date date);
  // The same text written into `buffer` (no allocation); the view is of the buffer.
  static std::string_view RFC3339DateStringFromDate(foundation::Date date, std::array<char, 48>& buffer);
  // Only text in exactly that pattern; nothing otherwise (also without milliseconds).
  static std::optional<foundation::Date> RFC3339DateFromString(const std::string& text);
};
