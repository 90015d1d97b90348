#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/account/Onboarding/MTOnboardingTileDO.h"
#include "platform/foundation/Json.h"

// What the onboarding interactor asks of its data manager.
class MTOnboardingDataManagerInputProtocol {
 public:
  virtual ~MTOnboardingDataManagerInputProtocol() = default;
  // The pages for this device and the application user's merchant.
  virtual std::vector<std::shared_ptr<MTOnboardingTileDO>> onboardingTiles() = 0;
  // The application user's identifier.
  virtual std::optional<std::string> currentUserID() = 0;
  // The seen record: user identifier → "MARKER"; none when nothing was recorded.
  virtual std::optional<foundation::Json> userIDsForCurrentOnboarding() = 0;
  // Adds the current user to the seen record (nothing without a user identifier).
  virtual void save() = 0;
  // The automation preset is in the application's resources.
  virtual bool isAppium() = 0;
};
