#pragma once

#include <cstddef>
#include <memory>

#include "Source/account/Onboarding/MTOnboardingTileDO.h"

// What the onboarding presenter asks of its interactor.
class MTOnboardingInteractorInputProtocol {
 public:
  virtual ~MTOnboardingInteractorInputProtocol() = default;
  virtual std::size_t numberOfObjects() = 0;
  virtual std::shared_ptr<MTOnboardingTileDO> objectAtIndex(std::size_t index) = 0;
  // The tour is due for the current user.
  virtual bool showOnboarding() = 0;
  virtual void finishOnboarding() = 0;
};

// The interactor tells its presenter nothing.
class MTOnboardingInteractorOutputProtocol {
 public:
  virtual ~MTOnboardingInteractorOutputProtocol() = default;
};
