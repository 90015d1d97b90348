#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/account/Onboarding/MTOnboardingErrorRecovererProtocol.h"
#include "Source/account/Onboarding/MTOnboardingInteractor.h"
#include "Source/account/Onboarding/MTOnboardingPresenterProtocol.h"
#include "Source/account/Onboarding/MTOnboardingViewProtocol.h"
#include "Source/shell/module/MTPresenter.h"

// The onboarding tour: a few pages shown once per user and tour version.
//
// Through preparePresenterWithViewPresentationBlock (the setup flow) the block runs, and so the
// screen shows, only on the tablet and only when forced or not yet seen; otherwise the delegate
// hears didFinishOnboarding at once. The country block, when it applies, comes instead of the
// tour (as on the phone's dashboard): the delegate hears didFinishOnboarding. Callers that
// present the screen themselves (the phone dashboard, the help items, the router) ask
// shouldShowOnboarding or skip the question and take prepareViewForPresentation. Finishing
// records the user, then tells the delegate, or without one closes the screen.
//
// The delegate is held weakly: the setup flow that listens owns the screen's container.
class MTOnboardingPresenter
    : public MTPresenter<MTOnboardingPresenter, MTOnboardingViewProtocol, MTOnboardingInteractorInputProtocol>,
      public MTOnboardingPresenterProtocol,
      public MTOnboardingInteractorOutputProtocol,
      public MTOnboardingErrorRecovererProtocol {
 public:
  using Interactor = MTOnboardingInteractor;
  // "MTOnboarding" on the tablet, "MTOnboarding_iPhone" otherwise.
  static std::optional<std::string> defaultStoryboardName();

  // Registers the module with the router (under its class name) and its storyboards.
  static void registerModule();

  void preparePresenterWithViewPresentationBlock(PresentationBlock block) override;
  bool shouldShowOnboarding();

  // MTOnboardingPresenterProtocol
  std::shared_ptr<MTOnboardingDelegateProtocol> delegate() const override { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<MTOnboardingDelegateProtocol> delegate) { delegate_ = std::move(delegate); }
  bool forcePresentation() const override { return forcePresentation_; }
  void setForcePresentation(bool force) { forcePresentation_ = force; }
  std::size_t numberOfObjects() override;
  std::shared_ptr<MTOnboardingTileDO> objectAtIndex(std::size_t index) override;
  void finishOnboarding() override;

 private:
  std::weak_ptr<MTOnboardingDelegateProtocol> delegate_;
  bool forcePresentation_ = false;
};
