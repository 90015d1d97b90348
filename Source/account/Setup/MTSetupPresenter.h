#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/account/Setup/MTSetupDataManager.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/router/MTRouterModules.h"

class MTAbstractError;

// Runs after a login and on a change of merchant: decides the merchant the user acts for, makes
// it the application's merchant, loads its features, persists its login state, registers the
// push channels again and tells the delegate. This build takes the merchant without screens:
// the user's merchant login when the user has it, else the user's only (or first) merchant.
class MTSetupPresenter : public MTAbstractPresenter, public MTSetupPresenterProtocol {
 public:
  static std::shared_ptr<MTSetupPresenter> presenterWithConfiguredDependencies();

  void setDelegate(std::weak_ptr<MTSetupDelegateProtocol> delegate) override { delegate_ = std::move(delegate); }
  // A caller that keeps no other reference to the delegate (the login module) lends it here
  // until the run reports.
  void setRetainedDelegate(std::shared_ptr<MTSetupDelegateProtocol> delegate) { retainedDelegate_ = std::move(delegate); }
  std::shared_ptr<MTSetupDelegateProtocol> delegate() const { return delegate_.lock(); }
  void setDataManager(std::shared_ptr<MTSetupDataManager> dataManager) { dataManager_ = std::move(dataManager); }

  // Answers YES when a merchant preselected by a link was taken without screens.
  void handleLoginPreselectedMerchantOnCompletion(std::function<void(bool handled)> completion);
  // Every style starts a merchant run from the stored user's merchants.
  void presentViewFromViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                     MTPresentationStyle style, std::function<void()> completion = {}) override;
  std::shared_ptr<ui::ViewController> prepareViewForPresentation() override { return nullptr; }

  void checkAvailabilitySelectionForMerchant(const std::string& permalink, bool refreshMerchants,
                                             AvailabilityCompletion completion) override;
  void setNoUISelection(bool noUISelection) override { noUISelection_ = noUISelection; }
  void didSelectMerchantWithIdentifier(const std::string& merchantIdentifier) override;
  void presentMerchantViewFromViewController(const std::shared_ptr<ui::ViewController>& from,
                                             std::function<void()> completion, bool loadFromConfiguration) override;
  void presentPlaceViewFromViewController(const std::shared_ptr<ui::ViewController>& from,
                                          std::function<void()> completion) override;

  const std::optional<std::string>& selectedMerchant() const { return selectedMerchant_; }

 private:
  std::shared_ptr<MTSetupPresenter> self();
  void didSetupMerchant();
  void didFailSetupMerchant(const MTAbstractError& error);
  void didFinishOnboarding();
  void finish(const std::optional<std::string>& place);

  std::weak_ptr<MTSetupDelegateProtocol> delegate_;
  std::shared_ptr<MTSetupDelegateProtocol> retainedDelegate_;
  std::shared_ptr<MTSetupDataManager> dataManager_;
  bool noUISelection_ = false;
  std::optional<std::string> selectedMerchant_;
  std::optional<std::string> selectedPlace_;
  std::weak_ptr<ui::ViewController> presentingViewController_;
};
