#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/shell/router/MTMenuItemDO.h"
#include "Source/shell/router/MTRouterModules.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/ViewController.h"

class CustomPresentationController;
class MTFloatingActionManager;
class MTRootViewController;
class MTSplitViewController;

// The one object through which every screen is reached: it owns the window's root container,
// builds the tablet's split view (menu and detail) or the phone's dashboard navigation after
// login, switches the detail between feature modules, opens and refreshes feature screens for
// pushes, links and the floating action button, and offers the presentation services (slides in
// the root, modals, custom modals, popovers) and the topmost / active-feature lookups.
//
// Feature modules are built by presenter class name through MTRouterModules; the login and the
// setup flows through its login and setup factories. Access level and mode are checked before
// the menu or a push opens a feature screen.
class MTFeatureRouter : public MTFeatureRouterProtocol,
                        public MTLoginDelegateProtocol,
                        public MTSetupDelegateProtocol,
                        public ui::PopoverPresentationControllerDelegate,
                        public std::enable_shared_from_this<MTFeatureRouter> {
 public:
  static constexpr std::uint32_t kNoFeature = 0x7fffffff;
  static constexpr double kMenuCloseDelay = 0.24;

  // Made once and installed as the shared router (see MTFeatureRouterProtocol::setShared).
  static std::shared_ptr<MTFeatureRouter> sharedRouter();
  // A new router with a new root container; not installed (tests install it themselves).
  static std::shared_ptr<MTFeatureRouter> create();
  MTFeatureRouter();
  ~MTFeatureRouter() override;

  // --- the feature list
  static std::shared_ptr<MTMenuItemDO> dashboardItem();
  static std::shared_ptr<MTMenuItemDO> dealsItem();
  static std::shared_ptr<MTMenuItemDO> reviewsItem();
  static std::shared_ptr<MTMenuItemDO> paymentHistoryItem();
  static std::shared_ptr<MTMenuItemDO> impactReportItem();
  std::vector<std::shared_ptr<MTMenuItemDO>> allFeatures() const;
  std::vector<std::string> allFeatureNames() const;
  // Whether the user may open the feature at this position (administrator mode for every one).
  bool isUserWithAccessForFeatureIndex(std::size_t index) const;

  // --- switching the split view's detail
  void presentModuleWithIndex(std::size_t index, bool animated, std::function<void()> completion = {});
  void resetPresentedFeatureIndex() { presentedFeatureIndex_ = kNoFeature; }
  std::uint32_t presentedFeatureIndex() const { return presentedFeatureIndex_; }

  // --- dashboards
  void presentDashboard();
  // The phone dashboard ("KVDashboard"); without it, the feature menu in a navigation stack.
  std::shared_ptr<ui::ViewController> iPhoneDashboardViewController();
  void presentiPhoneDashboardViewController(bool animated, std::function<void()> completion = {});
  void presentiPadDashboardViewController(bool animated, bool sameMerchant, std::function<void()> completion = {});
  void goToDashboardAnimated(bool animated, bool sameMerchant, std::function<void()> completion = {});
  bool isDashboardActive();

  // --- administrator mode
  void disableAdminMode();
  void enableAdminMode();

  // --- login, account, restricted mode
  std::shared_ptr<ui::ViewController> rootViewController() override;
  void setupInitialApplicationEntryPoint() override;
  std::shared_ptr<MTLoginPresenterProtocol> loginPresenter();
  void didFinishLogin(const std::shared_ptr<MTLoginPresenterProtocol>& presenter, bool autologin) override;
  void didFailAutologin(const std::shared_ptr<MTLoginPresenterProtocol>& presenter) override;
  void presentLoginModuleAnimated(bool animated, std::function<void()> completion = {});
  void presentAccountSettingsViewControllerPopoverPointingAtCustomView(const std::shared_ptr<ui::View>& view);
  void presentLoginScreenViewControllerAndLogout() override;
  void presentApplicationSettingsViewControllerAnimated(bool animated, std::function<void()> completion = {});
  void presentMerchantSelectorViewControllerAnimated(bool animated, std::function<void()> completion = {});
  void presentPlaceSelectorViewControllerAnimated(bool animated, std::function<void()> completion = {});
  void didFinishSetupWithMerchant(const std::shared_ptr<KVMerchant>& merchant,
                                  const std::shared_ptr<KVPlace>& place) override;
  void didFailSetupWithError(const std::shared_ptr<MTAbstractError>& error) override;
  void presentSplitViewConroller(bool animated, std::function<void()> completion = {});
  void presentRestrictedUserViewControllerAnimated(bool animated, std::function<void()> completion = {});
  void dismissRestrictedUserViewControllerAnimated(bool animated, std::function<void()> completion = {});
  // The outcome of the entry point's automatic login, once it answered.
  const std::optional<bool>& automaticLoginResult() const { return automaticLoginResult_; }
  // A login's finish waits for a block to be lifted.
  bool holdsLoginFinish() const { return loginFinishHeld_.valid(); }
  // Whether the merchant logged in now was restored by the start's automatic login (not typed).
  bool loginRestored() const { return loginRestored_; }
  // The desktop's idiom key: why the other idiom's screens cannot be built now (something is
  // shown over the main screens, or a field holds typed text), none when they can.
  std::optional<std::string> reasonToKeepIdiom() const;
  // Builds the screens of the idiom now in effect in place of the other's: the dashboard of the
  // merchant logged in, else the login screen.
  void rebuildForIdiom();

  // --- feature screens
  void presentSupportViewControllerPopoverPointingAtCustomView(const std::shared_ptr<ui::View>& view);
  void presentFAQViewControllerAnimated(bool animated, std::function<void()> completion = {});
  void presentContactSupportViewControllerAnimated(bool animated, std::function<void()> completion = {});
  void presentOnboardingViewControllerAnimated(bool animated, std::function<void()> completion = {});
  void presentPaymentViewControllerAnimated(bool animated, std::function<void()> completion = {});
  void presentPaymentsCustomModalAnimated(bool animated, std::function<void()> completion = {});
  bool isPaymentListActiveFeature();
  bool refreshPaymentListIfActiveFeature();
  void presentFeedbacksCustomModalAnimated(bool animated, std::function<void()> completion = {});
  bool isFeedbacksActiveFeature();
  bool refreshFeedbacksIfActiveFeature();
  void presentReviewsViewControllerAnimated(bool animated, int initialContent, std::function<void()> completion = {});
  void presentBookingViewControllerAnimated(bool animated, std::function<void()> completion = {});
  void presentBookingCustomModalAnimated(bool animated, std::function<void()> completion = {});
  bool isBookingActiveFeature();
  bool refreshBookingIfActiveFeature();
  void presentDealsListCustomModalAnimated(bool animated, std::function<void()> completion = {});
  bool isDealsListActiveFeature();
  bool refreshDealsListIfActiveFeature();
  void presentDealDetailsCustomModalForDeal(const std::string& dealUUID, bool animated,
                                            std::function<void()> completion = {});
  bool isDealDetailsActiveFeatureForDeal(const std::string& dealUUID);
  bool refreshDealDetailsIfActiveFeatureForDeal(const std::string& dealUUID);
  void presentRedemptionViewControllerAnimated(bool animated, std::function<void()> completion = {});
  bool isSafeToPresentUnpauseUI();

  // --- presentation services
  void presentViewController(const std::shared_ptr<ui::ViewController>& viewController, bool animated,
                             std::function<void()> completion = {});
  void presentViewControllerInRootViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                 MTTransitionDirection direction, bool animated,
                                                 std::function<void()> completion = {});
  void presentModalViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                  ui::ModalPresentationStyle style, bool animated,
                                  std::function<void()> completion = {});
  // The completion runs once the presentation is open.
  void presentCustomModalViewController(const std::shared_ptr<ui::ViewController>& viewController, bool animated,
                                        bool inFullScreen, std::function<void()> completion = {});
  void dismissModalViewControllerAnimated(bool animated, std::function<void()> completion = {});
  static ui::ModalPresentationStyle systemVersionDependingModalPresentationStyle() {
    return ui::ModalPresentationStyle::OverCurrentContext;
  }
  void presentPopoverViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                    const std::shared_ptr<ui::View>& customView);
  void presentPopoverViewController(const std::shared_ptr<ui::ViewController>& viewController, ui::Rect frame);
  void dismissPopoverViewControllerAnimated(bool animated, std::function<void()> completion = {});
  void willRepositionPopover(ui::PopoverPresentationController& p, ui::Rect& rect,
                             std::shared_ptr<ui::View>& view) override;
  void popoverPresentationControllerDidDismissPopover(ui::PopoverPresentationController& p) override;
  ui::ModalPresentationStyle adaptivePresentationStyle(ui::PresentationController&) override {
    return ui::ModalPresentationStyle::None;
  }

  // --- lookups
  std::shared_ptr<ui::ViewController> activeModalViewController() override;
  std::shared_ptr<ui::ViewController> activeFeatureViewController();

  // --- fields
  const std::shared_ptr<MTRootViewController>& mtRootViewController() const { return rootViewController_; }
  const std::shared_ptr<MTSplitViewController>& splitViewController() const { return splitViewController_; }
  ui::UserInterfaceIdiom interfaceIdiom() const { return interfaceIdiom_; }
  std::shared_ptr<ui::PopoverPresentationController> popoverPresentationController() const {
    return popoverPresentationController_;
  }
  double popoverRightMargin() const { return popoverRightMargin_; }
  const std::shared_ptr<MTFloatingActionManager>& FABManager() const { return FABManager_; }
  const std::shared_ptr<CustomPresentationController>& customPresentationController() const {
    return customPresentationController_;
  }

 private:
  bool isPad() const { return interfaceIdiom_ == ui::UserInterfaceIdiom::Pad; }
  void setup();
  void registerLoginObserver();
  void unregisterLoginObserver();
  void didReceiveSignOutNotification();
  void goToPhoneDashboardAnimated(bool animated, bool sameMerchant, std::function<void()> completion);
  void goToPadDashboardAnimated(bool animated, bool sameMerchant, std::function<void()> completion);
  // The phone's menu in a navigation stack: a chosen row pushes the feature.
  void pushFeatureOnPhone(std::size_t index);
  // The feature's module view, built (via prepare) and handed to `show`; nothing when no module
  // or no view was made.
  void buildModule(const std::string& presenterClass, bool viaPrepare,
                   std::function<void(const std::shared_ptr<MTAbstractPresenter>&)> configure,
                   std::function<void(const std::shared_ptr<ui::ViewController>&)> show);
  void showAsMenuModal(const std::string& presenterClass, std::function<void()> completion);
  void showAsNotificationModal(const std::string& presenterClass, bool animated, bool viaPrepare,
                               std::function<void(const std::shared_ptr<MTAbstractPresenter>&)> configure,
                               std::function<void()> completion);
  void showAsCustomModal(const std::string& presenterClass, bool animated, bool viaPrepare,
                         std::function<void(const std::shared_ptr<MTAbstractPresenter>&)> configure,
                         std::function<void()> completion);
  // Refuses (logged) a feature screen the user may not open.
  bool mayOpen(int feature, const char* what) const;
  static std::shared_ptr<MTFeatureRefreshProtocol> refreshTarget(const std::shared_ptr<ui::ViewController>& screen);
  std::shared_ptr<ui::ViewController> restrictedUserViewController() const;

  std::shared_ptr<MTRootViewController> rootViewController_;
  std::shared_ptr<MTSplitViewController> splitViewController_;
  std::uint32_t presentedFeatureIndex_ = kNoFeature;
  ui::UserInterfaceIdiom interfaceIdiom_ = ui::UserInterfaceIdiom::Phone;
  std::shared_ptr<ui::PopoverPresentationController> popoverPresentationController_;
  double popoverRightMargin_ = 0;
  std::shared_ptr<MTFloatingActionManager> FABManager_;
  std::shared_ptr<CustomPresentationController> customPresentationController_;
  foundation::ObserverToken signOutObserver_;
  // Set while a login's finish waits for a block to be lifted.
  foundation::ObserverToken loginFinishHeld_;
  std::optional<bool> automaticLoginResult_;
  bool loginRestored_ = false;
};
