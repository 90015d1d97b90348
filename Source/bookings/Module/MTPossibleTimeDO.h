#pragma once

#include <vector>

#include "platform/foundation/Date.h"

// One local day of a tentative request with the start times a merchant may choose on it.
struct MTPossibleTimeDO {
  foundation::Date day;                  // the start of the local day
  std::vector<foundation::Date> times;   // ascending

  static MTPossibleTimeDO possibleTimeDOWithDay(foundation::Date day, std::vector<foundation::Date> times) {
    return MTPossibleTimeDO{day, std::move(times)};
  }
  bool operator==(const MTPossibleTimeDO&) const = default;
};
