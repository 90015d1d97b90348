#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/account/Onboarding/MTOnboardingDataManagerInputProtocol.h"
#include "Source/account/Onboarding/MTOnboardingError.h"
#include "Source/shell/module/MTDataManager.h"

class KVMerchant;
class KVUser;

namespace foundation {
class UserDefaults;
}

// The onboarding module's data manager: the pages for the merchant, the application user, and
// the seen record "OnboardingVersion_1" in the user defaults (the same key on phone and tablet).
class MTOnboardingDataManager : public MTDataManager<MTOnboardingError>, public MTOnboardingDataManagerInputProtocol {
 public:
  static constexpr const char* kOnboardingKeyPrefix = "OnboardingVersion_";
  static constexpr const char* kOnboardingVersion = "1";
  static constexpr const char* kSeenMarker = "MARKER";

  std::vector<std::shared_ptr<MTOnboardingTileDO>> onboardingTiles() override;
  std::optional<std::string> currentUserID() override;
  std::optional<foundation::Json> userIDsForCurrentOnboarding() override;
  void save() override;
  bool isAppium() override;

  foundation::UserDefaults& userDefaults() const;
  // "OnboardingVersion_1"
  static std::string mt_currentOnboardingId();

 private:
  static std::shared_ptr<KVUser> mt_currentUser();
  static std::shared_ptr<KVMerchant> mt_currentMerchant();
};
