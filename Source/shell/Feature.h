#pragma once

#include <optional>
#include <string>

// The application's switchable features in their fixed order; the value is what passes between
// components. Each has a name that a country's list of disabled features uses.
enum class Feature : int {
  impactReport = 0,
  dealCap = 1,
  unpause = 2,
  dealList = 3,
  dealDetail = 4,
  voucherList = 5,
  voucherDetail = 6,
  UGC = 7,
  paymentList = 8,
  paymentDetail = 9,
  booking = 10,
  redeemByName = 11,
  quickRedeem = 12,
  staffMode = 13,
  unityRedemption = 14,
  deeplinking = 15,
  dashboard = 16,
};

// 0 to 16 give the feature, anything else nothing.
std::optional<Feature> featureFromRawValue(long rawValue);
// The feature's name ("impactReport", "dealCap", ..., "UGC", "booking", ...).
std::string featureName(Feature feature);
// The name of a value; a value outside 0 to 16 is named "impactReport".
std::string featureName(long rawValue);
