#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/growth/Tracking/UnpauseTracker.h"
#include "Source/growth/Unpause/UnpauseInteractor.h"
#include "Source/growth/Unpause/UnpauseObjectCreator.h"
#include "Source/growth/Unpause/UnpauseProtocols.h"
#include "Source/shell/module/MTPresenter.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/ui/ViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"

class MTFeatureRouter;

namespace ui {
class AlertAction;
}

class UnpauseSuccessViewProtocol {
 public:
  virtual ~UnpauseSuccessViewProtocol() = default;
  virtual void setPresenter(const std::weak_ptr<UnpausePresenterProtocol>& presenter) = 0;
};

// The un-pause offer. A marketplace message starts a check; when a deal may be offered, a banner
// comes 3 s later, or once the router allows it and no redemption runs (held until then); its tap opens the
// un-pause screen, where the merchant un-pauses the deal after confirming the legal notice, or
// declines for now. Un-pausing and declining for good acknowledge the message.
//
// The presenter lives long (the messages manager keeps it) and mostly without a view.
class UnpausePresenter : public MTPresenter<UnpausePresenter, UnpauseViewProtocol, UnpauseInteractorInputProtocol>,
                         public UnpausePresenterProtocol,
                         public UnpauseErrorRecovererProtocol,
                         public UnpauseInteractorOutputProtocol,
                         public MTUnpauseMessageHandlerProtocol {
 public:
  using Interactor = UnpauseInteractor;
  static constexpr const char* kClassName = "UnpausePresenter";
  static constexpr const char* kRemindKey = "kUseRemindMessagesTimeInterval";

  UnpausePresenter();
  ~UnpausePresenter() override;

  static std::optional<std::string> defaultStoryboardName() { return "Unpause"; }
  std::string className() const override { return kClassName; }
  static void registerModule();

  // Called by the messages manager for an "UNPAUSE" message.
  const std::optional<std::string>& messageUUID() const { return messageUUID_; }
  void setMessageUUID(const std::optional<std::string>& uuid) { messageUUID_ = uuid; }
  void setMessageUUID(const std::string& uuid) override { messageUUID_ = uuid; }
  void eventHandleUnpauseMessage() override;

  // UnpausePresenterProtocol
  void eventViewReady() override;
  void eventUnpauseWithDeal(const std::shared_ptr<UnpauseDealDO>& deal) override;
  void eventNotNowWithDeal(const std::shared_ptr<UnpauseDealDO>& deal,
                           const std::shared_ptr<ui::View>& senderView) override;
  bool eventDismissView() override { return MTAbstractPresenter::eventDismissView(); }

  // UnpauseErrorRecovererProtocol
  void eventRequestUnpauseWithDealUUID(const std::string& dealUUID) override;

  // UnpauseInteractorOutputProtocol
  void didRequestCheckUnpausableDeal() override;
  void didFailRequestCheckUnpausableDealWithError(const UnpauseError& error) override;
  void didRequestUnpausableDealDetailWithDeal(const std::shared_ptr<UnpauseDealDO>& deal) override;
  void didFailRequestUnpausableDealDetailWithError(const UnpauseError& error) override;
  void didRequestUnpauseWithDeal(const std::shared_ptr<UnpauseDealDO>& deal) override;
  void didFailRequestUnpauseWithError(const UnpauseError& error) override;

  std::shared_ptr<UnpauseDealDO> formatDO(const std::shared_ptr<UnpauseDealDO>& deal);
  void showUnpauseScreen();
  void dismissUnpauseBanner();
  void handleRedemptionStarted();
  void handleRedemptionExited();

  bool shouldHideActionView() const override { return true; }
  bool shouldShowActionView() const override { return false; }

  // State and collaborators (settable for tests).
  const std::shared_ptr<UnpauseNotificationBanner>& unpauseBanner() const { return unpauseBanner_; }
  const std::shared_ptr<UnpauseSuccessViewProtocol>& unpauseSuccessView() const { return unpauseSuccessView_; }
  bool ongoingRedemption() const { return ongoingRedemption_; }
  ui::UserInterfaceIdiom interfaceIdiom() const { return interfaceIdiom_; }
  void setCreator(std::shared_ptr<UnpausePresenterObjectCreatorProtocol> creator) { creator_ = std::move(creator); }
  void setSharedRouter(std::shared_ptr<MTFeatureRouter> router) { sharedRouter_ = std::move(router); }
  // Asked instead of the router whether the banner may show (tests, and hosts without a router).
  void setSafetyCheck(std::function<bool()> check) { safetyCheck_ = std::move(check); }
  // Where the un-pause screen is presented from; by default the router's root view controller.
  void setPresentingViewControllerProvider(std::function<std::shared_ptr<ui::ViewController>()> provider) {
    presentingProvider_ = std::move(provider);
  }
  double unpauseBannerDelayShow() const { return unpauseBannerDelayShow_; }
  const UnpauseTracker& unpauseTracker() const { return unpauseTracker_; }

 private:
  std::shared_ptr<UnpausePresenter> self();
  void acknowledgeMessage();
  void showBannerIfAllowed();
  bool isSafeToPresent() const;
  void click(const std::string& widget, const std::string& content) const;
  std::shared_ptr<ui::ViewController> viewAsController() const;

  std::shared_ptr<UnpauseSuccessViewProtocol> unpauseSuccessView_;
  std::shared_ptr<UnpauseNotificationBanner> unpauseBanner_;
  std::shared_ptr<UnpausePresenterObjectCreatorProtocol> creator_;
  std::optional<std::string> messageUUID_;
  ui::UserInterfaceIdiom interfaceIdiom_;
  std::shared_ptr<MTFeatureRouter> sharedRouter_;
  std::function<bool()> safetyCheck_;
  std::function<std::shared_ptr<ui::ViewController>()> presentingProvider_;
  bool ongoingRedemption_ = false;
  UnpauseTracker unpauseTracker_;
  double unpauseBannerDelayShow_ = 3.0;
  std::vector<foundation::ObserverToken> observers_;
};
