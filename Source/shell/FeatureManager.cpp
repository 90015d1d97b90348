/*
 * Answers feature questions from the current country, user and merchant, read through the
 * configuration manager on each call. Support starts from the country's list of disabled names,
 * and enablement adds the deal cap tweak on top of support. User access is decided separately,
 * from administrator mode and the device idiom, and does not look at support.
 */
#include "Source/shell/FeatureManager.h"

#include <algorithm>

#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/MTTweaks.h"

namespace {

constexpr const char* kDealCapTweak = "cap-from-deal";

// The country's disabled feature names, or nothing when there is no usable list.
std::optional<std::vector<std::string>> disabledFeatures(KVConfigurationManager& manager) {
  auto configuration = manager.configuration();
  auto country = configuration ? configuration->appCountry() : nullptr;
  if (!country) return std::nullopt;
  const auto value = country->disabledFeatures();
  if (!value || !value->isArray()) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& entry : *value->asArray()) {
    // One entry that is not text discards the whole list: "dealCap" followed by a number gives
    // nothing, so dealCap then counts as supported.
    if (!entry.isString()) return std::nullopt;
    names.push_back(*entry.asString());
  }
  return names;
}

}  // namespace

FeatureManager& FeatureManager::shared() {
  static FeatureManager manager;
  return manager;
}

FeatureManager::FeatureManager()
    : FeatureManager(KVConfigurationManager::sharedMananger(), ui::Application::shared().idiom()) {}

FeatureManager::FeatureManager(KVConfigurationManager& configManager, ui::UserInterfaceIdiom interfaceIdiom)
    : configManager_(configManager), interfaceIdiom_(interfaceIdiom) {}

bool FeatureManager::hasSupportForFeature(Feature feature) const {
  const auto disabled = disabledFeatures(configManager_);
  // No usable list means every feature is supported, and booking returns here too, before its
  // merchant is looked at. An empty list is usable and goes on.
  if (!disabled) return true;
  const bool listed = std::find(disabled->begin(), disabled->end(), featureName(feature)) != disabled->end();
  if (feature != Feature::booking) return !listed;
  // Booking that is not listed still needs a logged-in merchant with bookings enabled; a missing
  // configuration, user or merchant gives false.
  if (listed) return false;
  auto configuration = configManager_.configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  auto merchant = user ? user->merchantLogin() : nullptr;
  return merchant && merchant->bookingsEnabledValue();
}

bool FeatureManager::isFeatureEnabled(Feature feature) const {
  if (hasSupportForFeature(feature)) return true;
  // The tweak can only add: it turns on a deal cap the country has disabled, but cannot turn off a
  // supported one.
  return feature == Feature::dealCap && isTweakEnabledForFeature(feature);
}

bool FeatureManager::isTweakEnabledForFeature(Feature feature) const {
  return feature == Feature::dealCap && MTTweaks::isTweakEnabled(kDealCapTweak);
}

bool FeatureManager::isExperimentEnabledForFeature(Feature) const { return false; }

bool FeatureManager::isUserWithAccessForFeature(Feature feature) const {
  const bool admin = configManager_.isUserInAdminMode();
  switch (feature) {
    case Feature::dealList:
    case Feature::dealDetail:
    case Feature::UGC:
    case Feature::paymentList:
    case Feature::dashboard:
      return admin;
    case Feature::booking:
      return admin || interfaceIdiom_ == ui::UserInterfaceIdiom::Pad;
    // Features not named in this switch give false even in administrator mode.
    default:
      return false;
  }
}

bool FeatureManager::isUserWithAccessForFeature(long rawValue) const {
  const auto feature = featureFromRawValue(rawValue);
  return feature && isUserWithAccessForFeature(*feature);
}
