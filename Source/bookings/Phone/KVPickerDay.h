#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Date.h"

// One day of the phone's day strip: the start of the local day, its day of the month and its
// narrow weekday name.
struct KVPickerDay {
  foundation::Date date;
  int day = 0;
  std::optional<int> month;
  std::optional<int> year;
  std::string name;
};
