#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Date.h"

// The fixed form a display object shows for a raw date until a presenter writes a display text:
// "yyyy-MM-dd HH:mm:ss +0000", or "--" without a date.
inline std::string PaymentSummaryRawDateText(const std::optional<foundation::Date>& date) {
  return date ? date->description() : std::string("--");
}
