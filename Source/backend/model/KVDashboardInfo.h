#pragma once

#include <cstdint>

#include "Source/backend/model/generated/KVDashboardInfoAttributes.h"
#include "Source/backend/model/generated/KVDashboardInfoRelationships.h"
#include "Source/backend/model/generated/_KVDashboardInfo.h"

// The figures of the merchant's dashboard.
class KVDashboardInfo : public _KVDashboardInfo {
 public:
  // Redeemed plus unredeemed units, an empty count counting 0.
  std::int64_t unitsSoldValue() const { return unitsReedemedValue() + unitsUnredeemedValue(); }
  std::int64_t unitsSold() const { return unitsSoldValue(); }
};
