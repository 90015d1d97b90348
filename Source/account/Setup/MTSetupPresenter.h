#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/account/MerchantSelector/MTMerchantSelectorDelegateProtocol.h"
#include "Source/account/Onboarding/MTOnboardingDelegateProtocol.h"
#include "Source/account/PlaceSelector/MTPlaceSelectorDelegateProtocol.h"
#include "Source/account/Setup/MTSetupInteractor.h"
#include "Source/account/Setup/MTSetupViewProtocol.h"
#include "Source/shell/module/MTPresenter.h"
#include "Source/shell/router/MTRouterModules.h"

class MTAbstractError;
class MTMerchantSelectorPresenter;
class MTOnboardingPresenter;
class MTPlaceSelectorPresenter;
class MTSetupViewController;

// Runs after a login and on a change of merchant: decides the merchant the user acts for
// (showing the merchant list only when there is a real choice), makes it the application's
// merchant, loads its features, persists its login state, registers the push channels again
// and, on the tablet, shows the tour once; then tells the delegate. The screens of its steps
// (merchant list, place list, tour) are stacked in its own navigation controller, presented
// over the screen that started the run; the delegate closes it. A run may also take a merchant
// without any screen (a link naming the merchant).
//
// Callers keep no reference: the navigation controller, the child presenters and the pending
// requests hold the presenter while a run needs it. The delegate is weak; a caller that nobody
// else holds lends it with setRetainedDelegate until the run reports.
class MTSetupPresenter
    : public MTPresenter<MTSetupPresenter, MTSetupViewProtocol, MTSetupInteractorInputProtocol>,
      public MTSetupPresenterProtocol,
      public MTSetupInteractorOutputProtocol,
      public MTMerchantSelectorDelegateProtocol,
      public MTPlaceSelectorDelegateProtocol,
      public MTOnboardingDelegateProtocol {
 public:
  using Interactor = MTSetupInteractor;
  // How often a flow waiting for its presenting screen to be free looks again (seconds).
  static constexpr double kPresentRetryInterval = 0.2;

  // The screens of the flow's steps (merchant list on both idioms, place list) and their presenters.
  static void registerModule();

  void setDelegate(std::weak_ptr<MTSetupDelegateProtocol> delegate) override { delegate_ = std::move(delegate); }
  void setRetainedDelegate(std::shared_ptr<MTSetupDelegateProtocol> delegate) { retainedDelegate_ = std::move(delegate); }
  std::shared_ptr<MTSetupDelegateProtocol> delegate() const { return delegate_.lock(); }

  // Answers YES (before the run ends) when a merchant preselected by a link is taken without
  // screens; NO at once without one, or after the alert when the user cannot act for it.
  void handleLoginPreselectedMerchantOnCompletion(std::function<void(bool handled)> completion);
  // Every style starts a merchant run from the stored user's merchants.
  void presentViewFromViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                     MTPresentationStyle style, std::function<void()> completion = {}) override;
  // The flow has no scene of its own.
  std::shared_ptr<ui::ViewController> prepareViewForPresentation() override { return nullptr; }

  // MTSetupPresenterProtocol
  void checkAvailabilitySelectionForMerchant(const std::string& permalink, bool refreshMerchants,
                                             AvailabilityCompletion completion) override;
  void setNoUISelection(bool noUISelection) override { noUISelection_ = noUISelection; }
  // Also the merchant selector's answer.
  void didSelectMerchantWithIdentifier(const std::string& merchantIdentifier) override;
  void presentMerchantViewFromViewController(const std::shared_ptr<ui::ViewController>& from,
                                             std::function<void()> completion, bool loadFromConfiguration) override;
  void presentPlaceViewFromViewController(const std::shared_ptr<ui::ViewController>& from,
                                          std::function<void()> completion) override;
  void presentOnboardingViewFromViewController(const std::shared_ptr<ui::ViewController>& from,
                                               std::function<void()> completion);

  // The children's answers.
  void merchantSelectionDidFailWithError(const std::shared_ptr<MTAbstractError>& error) override;
  void didSelectPlaceWithIdentifier(const std::optional<std::string>& placeIdentifier) override;
  void placeSelectionDidFailWithError(const std::shared_ptr<MTAbstractError>& error) override;
  void didFinishOnboarding() override;

  // MTSetupInteractorOutputProtocol
  void didSetupMerchant(const std::string& merchantIdentifier) override;
  void didFailSetupMerchant(const MTAbstractError& error) override;

  bool noUISelection() const { return noUISelection_; }
  const std::optional<std::string>& selectedMerchant() const { return selectedMerchant_; }
  const std::optional<std::string>& selectedPlace() const { return selectedPlace_; }
  bool restoreFloatingActionViewVisibility() const { return restoreFloatingActionViewVisibility_; }
  std::shared_ptr<MTSetupViewController> setupViewController() const;

 private:
  std::shared_ptr<MTSetupPresenter> self();
  void startRun(const std::shared_ptr<ui::ViewController>& from);
  void mt_present(const std::shared_ptr<MTAbstractPresenter>& child, std::function<void()> completion);
  std::shared_ptr<MTMerchantSelectorPresenter> mt_merchantSelectorPresenterFromConfiguration(bool fromConfiguration);
  std::shared_ptr<MTPlaceSelectorPresenter> mt_placeSelectorPresenter();
  std::shared_ptr<MTOnboardingPresenter> mt_onboardingPresenterForcedByUser(bool forced);
  std::shared_ptr<MTSetupViewController> mt_prepareViewForPresentationWithRootViewController(
      const std::shared_ptr<ui::ViewController>& root);
  void mt_presentFlow(const std::shared_ptr<MTSetupViewController>& navigation, std::function<void()> done);
  void mt_updateFloatingActionView();
  void mt_restoreFloatingActionViewIfNeeded();
  void finish(const std::optional<std::string>& place);
  void fail(const std::shared_ptr<MTAbstractError>& error);

  std::weak_ptr<MTSetupDelegateProtocol> delegate_;
  std::shared_ptr<MTSetupDelegateProtocol> retainedDelegate_;
  bool noUISelection_ = false;
  std::optional<std::string> selectedMerchant_;
  std::optional<std::string> selectedPlace_;
  std::weak_ptr<ui::ViewController> presentingViewController_;
  bool restoreFloatingActionViewVisibility_ = false;
};
