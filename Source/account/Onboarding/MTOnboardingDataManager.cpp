/*
 * Looks up the application user and merchant afresh on each request, so a change of login is
 * noticed without a reset. A missing configuration or user travels down the lookups as null or an
 * empty optional. The seen record is one object in the user defaults, keyed by user identifier,
 * which save extends and writes back whole.
 */
#include "Source/account/Onboarding/MTOnboardingDataManager.h"

#include "Source/account/Appium/KVAppium.h"
#include "Source/account/Onboarding/MTOnboardingTileFactory.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVConfigurationManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

// The version is part of the key, so raising it to "2" would read "OnboardingVersion_2", where
// nobody is recorded yet, and make the tour due again.
std::string MTOnboardingDataManager::mt_currentOnboardingId() {
  std::string key(kOnboardingKeyPrefix);
  key.append(kOnboardingVersion);
  return key;
}

foundation::UserDefaults& MTOnboardingDataManager::userDefaults() const { return foundation::UserDefaults::standard(); }

std::shared_ptr<KVUser> MTOnboardingDataManager::mt_currentUser() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  return configuration ? configuration->appUser() : nullptr;
}

std::shared_ptr<KVMerchant> MTOnboardingDataManager::mt_currentMerchant() {
  auto user = mt_currentUser();
  return user ? user->merchantLogin() : nullptr;
}

std::vector<std::shared_ptr<MTOnboardingTileDO>> MTOnboardingDataManager::onboardingTiles() {
  // Without a user the factory receives a null merchant, so it has to return a usable factory for
  // that case too.
  return MTOnboardingTileFactory::tileFactoryForMerchant(mt_currentMerchant())->tiles();
}

std::optional<std::string> MTOnboardingDataManager::currentUserID() {
  auto user = mt_currentUser();
  return user ? user->identifier() : std::nullopt;
}

std::optional<foundation::Json> MTOnboardingDataManager::userIDsForCurrentOnboarding() {
  return userDefaults().dictionary(mt_currentOnboardingId());
}

void MTOnboardingDataManager::save() {
  // Starts from the stored record so that other users' entries survive the write.
  foundation::Json seen = userIDsForCurrentOnboarding().value_or(foundation::Json::object());
  const auto user = currentUserID();
  if (!user) return;
  // The interactor tests for the key and ignores the value, so saving the same user twice changes
  // nothing.
  seen[*user] = kSeenMarker;
  auto& defaults = userDefaults();
  // A failure is logged and not reported to the caller; synchronize runs only when the value was
  // accepted.
  if (auto stored = defaults.setObject(mt_currentOnboardingId(), seen); !stored.ok()) {
    foundation::Log::error("The onboarding record could not be stored: ", stored.error().message);
    return;
  }
  if (auto written = defaults.synchronize(); !written.ok()) {
    foundation::Log::error("The onboarding record could not be written: ", written.error().message);
  }
}

bool MTOnboardingDataManager::isAppium() { return KVAppium::isAppium(); }
