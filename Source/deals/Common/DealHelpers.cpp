/*
 * Maps a deal status with one unsigned comparison: -1 wraps to 4294967295 and so becomes 4.
 */
#include "Source/deals/Common/DealHelpers.h"

DealDisplayStatus DealHelpers::displayStatusFromDealStatus(std::int32_t dealStatus) const {
  const auto value = static_cast<std::uint32_t>(dealStatus);
  return value <= 3 ? static_cast<DealDisplayStatus>(value) : kNotAvailable;
}
