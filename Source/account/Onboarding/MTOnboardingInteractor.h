#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Source/account/Onboarding/MTOnboardingDataManager.h"
#include "Source/account/Onboarding/MTOnboardingInteractorInputProtocol.h"
#include "Source/shell/module/MTInteractor.h"

// The onboarding module's interactor: the pages (loaded once per module), whether the tour is
// due for the current user, and the record that it was seen.
class MTOnboardingInteractor
    : public MTInteractor<MTOnboardingInteractorOutputProtocol, MTOnboardingDataManagerInputProtocol>,
      public MTOnboardingInteractorInputProtocol {
 public:
  using DataManager = MTOnboardingDataManager;

  std::size_t numberOfObjects() override;
  std::shared_ptr<MTOnboardingTileDO> objectAtIndex(std::size_t index) override;
  // Not with the automation preset once its welcome is marked done; otherwise exactly when
  // the seen record lacks the current user (a user without identifier is never found).
  bool showOnboarding() override;
  void finishOnboarding() override;

 private:
  const std::vector<std::shared_ptr<MTOnboardingTileDO>>& tilesArray();
  std::optional<std::vector<std::shared_ptr<MTOnboardingTileDO>>> tilesArray_;
};
