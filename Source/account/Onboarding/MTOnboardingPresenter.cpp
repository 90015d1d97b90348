/*
 * Decides whether the tour appears and tells the delegate when it is over. The preparation step
 * either runs the presentation block or reports the end at once. Page queries go to the
 * interactor, and finishing records the tour before anyone is told.
 */
#include "Source/account/Onboarding/MTOnboardingPresenter.h"

#include "Source/account/Onboarding/MTOnboardingViewController.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVCountryBlocker.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/ui/Application.h"

std::optional<std::string> MTOnboardingPresenter::defaultStoryboardName() {
  return ui::Application::shared().idiom() == ui::UserInterfaceIdiom::Pad ? "MTOnboarding" : "MTOnboarding_iPhone";
}

void MTOnboardingPresenter::registerModule() {
  MTOnboardingViewController::registerStoryboards();
  MTRouterModules::registerPresenterClass("MTOnboardingPresenter",
                                          [] { return MTOnboardingPresenter::presenterWithConfiguredDependencies(); });
}

void MTOnboardingPresenter::preparePresenterWithViewPresentationBlock(PresentationBlock block) {
  // Forcing skips the check for an earlier viewing, but neither the tablet condition nor the
  // country block below.
  if (ui::Application::shared().idiom() == ui::UserInterfaceIdiom::Pad && (forcePresentation_ || shouldShowOnboarding())) {
    // As the phone's dashboard does before its tour: a login in a blocked country gets the block
    // at once, not once the tour is skipped, and no tour comes under it.
    const bool blocked = KVCountryBlocker::blockILCountry() ||
                         KVApplicationBlock::current() == KVApplicationBlock::Kind::country;
    if (!blocked) {
      if (block) block();
      // Returns without telling the delegate, which hears of the end later through
      // finishOnboarding.
      return;
    }
  }
  // Reached on a phone, when the tour is not due, or when the country is blocked, so that the
  // waiting flow can go on.
  if (auto listener = delegate()) listener->didFinishOnboarding();
}

bool MTOnboardingPresenter::shouldShowOnboarding() {
  auto input = interactor();
  return input ? input->showOnboarding() : true;
}

std::size_t MTOnboardingPresenter::numberOfObjects() {
  auto input = interactor();
  return input ? input->numberOfObjects() : 0;
}

std::shared_ptr<MTOnboardingTileDO> MTOnboardingPresenter::objectAtIndex(std::size_t index) {
  auto input = interactor();
  return input ? input->objectAtIndex(index) : nullptr;
}

void MTOnboardingPresenter::finishOnboarding() {
  // Recorded first, so a delegate that asks again whether the tour is due finds the user already
  // entered.
  if (auto input = interactor()) input->finishOnboarding();
  if (auto listener = delegate()) {
    listener->didFinishOnboarding();
  } else {
    // With no delegate to take over, the presenter closes the view itself; otherwise what follows
    // is left to the delegate.
    eventDismissView();
  }
}
