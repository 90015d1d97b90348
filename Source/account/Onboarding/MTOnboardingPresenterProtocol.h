#pragma once

#include <cstddef>
#include <memory>

#include "Source/account/Onboarding/MTOnboardingDelegateProtocol.h"
#include "Source/account/Onboarding/MTOnboardingTileDO.h"

// What the onboarding screen asks of its presenter.
class MTOnboardingPresenterProtocol {
 public:
  virtual ~MTOnboardingPresenterProtocol() = default;
  virtual std::shared_ptr<MTOnboardingDelegateProtocol> delegate() const = 0;
  virtual bool forcePresentation() const = 0;
  virtual std::size_t numberOfObjects() = 0;
  // None past the end.
  virtual std::shared_ptr<MTOnboardingTileDO> objectAtIndex(std::size_t index) = 0;
  // Done or skip: records the user as having seen the tour and closes it.
  virtual void finishOnboarding() = 0;
};
