/*
 * Converts between raw values, Feature and names through one table indexed by the enum's value.
 */
#include "Source/shell/Feature.h"

#include <array>

namespace {

// The order must follow the enum: quickRedeem is 12, so its name stands at index 12.
// FeatureManager compares these spellings exactly with the country's list.
constexpr std::array<const char*, 17> kNames = {
    "impactReport", "dealCap",     "unpause",     "dealList",     "dealDetail",      "voucherList",
    "voucherDetail", "UGC",        "paymentList", "paymentDetail", "booking",         "redeemByName",
    "quickRedeem",  "staffMode",   "unityRedemption", "deeplinking", "dashboard"};

}  // namespace

std::optional<Feature> featureFromRawValue(long rawValue) {
  if (rawValue < 0 || rawValue >= static_cast<long>(kNames.size())) return std::nullopt;
  return static_cast<Feature>(rawValue);
}

std::string featureName(Feature feature) { return featureName(static_cast<long>(feature)); }

std::string featureName(long rawValue) {
  if (rawValue < 0 || rawValue >= static_cast<long>(kNames.size())) return kNames[0];
  return kNames[static_cast<std::size_t>(rawValue)];
}
