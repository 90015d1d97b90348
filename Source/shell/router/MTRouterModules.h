#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/module/MTAbstractPresenter.h"

class KVMerchant;
class KVPlace;
class MTAbstractError;

namespace ui {
class ViewController;
}

// How the router moves a screen in a container: 0 none, 1 backward, 2 forward; the split view's
// detail adds 3 (enters from the left) and 4 (enters from the right).
using MTTransitionDirection = unsigned;
inline constexpr MTTransitionDirection MTTransitionDirectionNone = 0;
inline constexpr MTTransitionDirection MTTransitionDirectionBackward = 1;
inline constexpr MTTransitionDirection MTTransitionDirectionForward = 2;
inline constexpr MTTransitionDirection MTTransitionDirectionFromLeft = 3;
inline constexpr MTTransitionDirection MTTransitionDirectionFromRight = 4;

class MTLoginPresenterProtocol;

// The router as the login module's delegate.
class MTLoginDelegateProtocol {
 public:
  virtual ~MTLoginDelegateProtocol() = default;
  virtual void didFinishLogin(const std::shared_ptr<MTLoginPresenterProtocol>& presenter, bool autologin) = 0;
  virtual void didFailAutologin(const std::shared_ptr<MTLoginPresenterProtocol>& presenter) = 0;
  // The login screen's cancel button; false when the delegate leaves closing the screen to the
  // login module.
  virtual bool didCancelLogin(const std::shared_ptr<MTLoginPresenterProtocol>& presenter) {
    (void)presenter;
    return false;
  }
};

// What the router asks of the account subsystem's login module.
class MTLoginPresenterProtocol {
 public:
  virtual ~MTLoginPresenterProtocol() = default;
  virtual void setDelegate(std::weak_ptr<MTLoginDelegateProtocol> delegate) = 0;
  // Answers the delegate: at once with a token in the store, else after restoring the stored login.
  virtual void eventAutologin() = 0;
  // Logs the user out; false leaves the screen as it is.
  virtual bool eventLogout() = 0;
  virtual std::shared_ptr<ui::ViewController> prepareViewForPresentation() = 0;
};

// The router and the deep-link manager as the post-login setup flow's delegate.
class MTSetupDelegateProtocol {
 public:
  virtual ~MTSetupDelegateProtocol() = default;
  virtual void didFinishSetupWithMerchant(const std::shared_ptr<KVMerchant>& merchant,
                                          const std::shared_ptr<KVPlace>& place) = 0;
  virtual void didFailSetupWithError(const std::shared_ptr<MTAbstractError>& error) = 0;
};

// What the router and the deep-link manager ask of the account subsystem's setup flow.
class MTSetupPresenterProtocol {
 public:
  // Merchant identifier, merchant name, error (of fetching the user's merchant accounts).
  using AvailabilityCompletion = std::function<void(std::optional<std::string>, std::optional<std::string>,
                                                    std::shared_ptr<MTAbstractError>)>;
  virtual ~MTSetupPresenterProtocol() = default;
  virtual void setDelegate(std::weak_ptr<MTSetupDelegateProtocol> delegate) = 0;
  virtual void checkAvailabilitySelectionForMerchant(const std::string& permalink, bool refreshMerchants,
                                                     AvailabilityCompletion completion) = 0;
  virtual void setNoUISelection(bool noUISelection) = 0;
  virtual void didSelectMerchantWithIdentifier(const std::string& merchantIdentifier) = 0;
  virtual void presentMerchantViewFromViewController(const std::shared_ptr<ui::ViewController>& from,
                                                     std::function<void()> completion, bool loadFromConfiguration) = 0;
  virtual void presentPlaceViewFromViewController(const std::shared_ptr<ui::ViewController>& from,
                                                  std::function<void()> completion) = 0;
};

// The switch between administrator and staff mode (the account subsystem's): entering
// administrator mode asks for the password over `from`; leaving it needs nothing.
class MTUserModeSwitchProtocol {
 public:
  virtual ~MTUserModeSwitchProtocol() = default;
  virtual void enableAdminModeFromViewController(const std::shared_ptr<ui::ViewController>& from) = 0;
  virtual void disableAdminMode() = 0;
};

// What the router asks of a feature screen it refreshes in place (adopted by the feature's
// presenter).
class MTFeatureRefreshProtocol {
 public:
  virtual ~MTFeatureRefreshProtocol() = default;
  virtual void eventRefreshView() {}
  virtual void eventViewReady() {}
  virtual void eventUpdatePendingView() {}
  // The deal a deal-detail screen shows.
  virtual std::optional<std::string> dealUUID() const { return std::nullopt; }
  virtual void setDealUUID(const std::string& uuid) { (void)uuid; }
  // The reviews filter a feedback list opens on (0 all, 1 positive, 2 negative).
  virtual void setInitialSegment(int segment) { (void)segment; }
};

// The un-pause offer as the marketplace messages hand it an "UNPAUSE" message (adopted by the
// growth subsystem's un-pause presenter, which the messages manager builds once and keeps).
class MTUnpauseMessageHandlerProtocol {
 public:
  static constexpr const char* kPresenterClass = "UnpausePresenter";
  virtual ~MTUnpauseMessageHandlerProtocol() = default;
  virtual void setMessageUUID(const std::string& messageUUID) = 0;
  virtual void eventHandleUnpauseMessage() = 0;
};

// The support form as the router opens it (adopted by the account subsystem's support form
// presenter): the form shows itself from the given controller, with the mail's subject and the
// merchant it is about.
class MTSupportFormPresenterProtocol {
 public:
  virtual ~MTSupportFormPresenterProtocol() = default;
  virtual void presentViewFromViewController(const std::shared_ptr<ui::ViewController>& from,
                                             const std::string& subject,
                                             const std::optional<std::string>& merchantId,
                                             const std::optional<std::string>& merchantName) = 0;
};

// The phone's bookings container as a link opens it (adopted by the bookings subsystem's
// container screen): which of its tabs it opens on (0 the pending inbox).
class MTBookingContainerProtocol {
 public:
  static constexpr int kPendingInbox = 0;
  virtual ~MTBookingContainerProtocol() = default;
  virtual void setDefaultViewController(int index) = 0;
};

// The impact report as the phone dashboard opens it (adopted by the growth subsystem's impact
// report presenter): the tab it opens on (0 day, 1 week, 2 month).
class MTImpactReportTabProtocol {
 public:
  virtual ~MTImpactReportTabProtocol() = default;
  virtual void setDefaultTab(int tab) = 0;
};

// The feature modules the router builds, by presenter class name ("MTDashboardPresenter"). The
// feature subsystems build on the shell, so they register their presenters here at start; a
// presenter that nobody registered builds nothing.
class MTRouterModules {
 public:
  using PresenterFactory = std::function<std::shared_ptr<MTAbstractPresenter>()>;
  using LoginFactory = std::function<std::shared_ptr<MTLoginPresenterProtocol>()>;
  using SetupFactory = std::function<std::shared_ptr<MTSetupPresenterProtocol>()>;
  using UserModeSwitchFactory = std::function<std::shared_ptr<MTUserModeSwitchProtocol>()>;

  // Builds a module for a class nobody registered (the application's stand-in screens).
  using FallbackFactory = std::function<std::shared_ptr<MTAbstractPresenter>(const std::string& name)>;

  static void registerPresenterClass(const std::string& name, PresenterFactory factory);
  static bool hasPresenterClass(const std::string& name);
  // The registered presenter class names, sorted (the developers' module launcher).
  static std::vector<std::string> registeredPresenterClasses();
  // A new, wired module; the fallback's, or none, when the class is not registered.
  static std::shared_ptr<MTAbstractPresenter> presenterWithConfiguredDependencies(const std::string& name);
  static void setFallbackFactory(FallbackFactory factory);

  static void setLoginPresenterFactory(LoginFactory factory);
  static std::shared_ptr<MTLoginPresenterProtocol> loginPresenter();
  static void setSetupPresenterFactory(SetupFactory factory);
  static std::shared_ptr<MTSetupPresenterProtocol> setupPresenter();
  static void setUserModeSwitchFactory(UserModeSwitchFactory factory);
  // None until the account subsystem registers its switch.
  static std::shared_ptr<MTUserModeSwitchProtocol> userModeSwitch();

  // Forgets every registration (tests).
  static void reset();
};
