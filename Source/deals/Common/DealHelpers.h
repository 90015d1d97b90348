#pragma once

#include <cstdint>

// The display status of a deal: 0 live, 1 scheduled, 2 closed, 3 paused, 4 not available.
using DealDisplayStatus = unsigned long;

// Turns a deal's composed status into the status the deal screens show.
class DealHelpers {
 public:
  static constexpr DealDisplayStatus kNotAvailable = 4;
  // 0 to 3 stay as they are; any other value is 4.
  DealDisplayStatus displayStatusFromDealStatus(std::int32_t dealStatus) const;
};
