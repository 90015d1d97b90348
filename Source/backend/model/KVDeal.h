#pragma once

#include <cstdint>
#include <memory>

#include "Source/backend/model/generated/KVDealAttributes.h"
#include "Source/backend/model/generated/KVDealRelationships.h"
#include "Source/backend/model/generated/_KVDeal.h"

// The composed status of a deal.
enum class DealStatus : int {
  Live = 0,
  Scheduled = 1,
  Closed = 2,
  // Closed, but the merchant may un-pause it.
  Paused = 3,
};

class KVDeal : public _KVDeal {
 public:
  DealStatus composedDealStatus() const;
  // Redeemed plus unredeemed units, an empty count counting 0.
  std::int64_t unitsSoldValue() const;
  std::int64_t unitsSold() const { return unitsSoldValue(); }
  // A new local demo deal (not saved).
  static std::shared_ptr<KVDeal> dealForDemoCode();
};
