#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/DeeplinkManagerProtocol.h"
#include "Source/shell/NotivoManagerProtocol.h"
#include "platform/foundation/DomainError.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/LocalNotification.h"
#include "platform/ui/UserActivity.h"
#include "platform/ui/Window.h"

// The application delegate: wakes the other parts at launch in a fixed order, runs the
// activation checks each time the application becomes active, and hands notifications, the push
// token and universal links on. It owns no business logic of its own. Main thread.
class KVAppDelegate : public ui::ApplicationDelegate, public std::enable_shared_from_this<KVAppDelegate> {
 public:
  // What a launch may carry beyond the platform's text options.
  struct LaunchOptions {
    // The local notification that launched the application, if any.
    std::optional<ui::LocalNotification> localNotification;
  };
  // The identifier of the custom-keyboard extension point, which is refused.
  static constexpr const char* kKeyboardExtensionPointIdentifier = "com.apple.keyboard-service";
  // The function named in the crash reporter's breadcrumbs.
  static constexpr const char* kLaunchFunctionName = "-[KVAppDelegate application:didFinishLaunchingWithOptions:]";

  KVAppDelegate() = default;
  ~KVAppDelegate() override;

  // The launch sequence; always true.
  bool didFinishLaunchingWithOptions(const LaunchOptions& options);
  bool didFinishLaunching(const std::map<std::string, std::string>& options) override;
  void willResignActive() override {}
  // Closes the deep-link tracking session, then begins a background task.
  void didEnterBackground() override;
  void willEnterForeground() override {}
  // The activation checks: country block (which may stop the rest), remote status, merchant
  // refresh, marketplace messages. While a block is up only the remote status is checked; the
  // others run once it is lifted.
  void didBecomeActive() override;
  // Sends at once what features still hold for the back end (KVQuitFlush) and waits briefly for
  // the answers, then tears down the object store.
  void willTerminate() override;
  // A custom-scheme URL: accepted, nothing done with it.
  bool openURL(const std::string& url) override;
  bool handleOpenURL(const std::string& url);

  void didReceiveLocalNotification(const ui::LocalNotification& notification);
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<unsigned char>& deviceToken);
  void didFailToRegisterForRemoteNotificationsWithError(const foundation::DomainError& error);
  // Reports the push to analytics, then hands it to the push-channel manager, which calls the
  // completion handler.
  void didReceiveRemoteNotification(const foundation::Json& userInfo,
                                    NotivoManagerProtocol::FetchCompletionHandler completionHandler);
  // False for the custom-keyboard extension point only.
  bool shouldAllowExtensionPointIdentifier(const std::string& identifier) const;
  // Universal links: a web-browsing activity with a URL goes to the deep-link manager, tracking
  // first. The restoration handler is never called.
  bool continueUserActivity(const ui::UserActivity& activity, const std::function<void()>& restorationHandler = {});

  std::shared_ptr<ui::Window> window() const override { return window_; }
  const std::shared_ptr<NotivoManagerProtocol>& notivoManager() const { return notivoManager_; }
  const std::shared_ptr<DeeplinkManagerProtocol>& deeplinkManager() const { return deeplinkManager_; }
  unsigned long backgroundTask() const { return backgroundTask_; }

  // Called with a short description of each launch step and activation check as it runs
  // (the headless demo prints them).
  void setStepObserver(std::function<void(const std::string& step)> observer) { stepObserver_ = std::move(observer); }

 private:
  // Hands the platform's push service and notification centre callbacks to this delegate.
  void connectNotificationServices();
  void mt_loadMainInterface();
  void observeBlockLift();
  // What waited for the block: the entry point of a start under a kept required update, the
  // activation checks of an activation under a block.
  void blockLifted();
  void runActivationChecks();
  void step(const std::string& description) const;

  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<NotivoManagerProtocol> notivoManager_;
  std::shared_ptr<DeeplinkManagerProtocol> deeplinkManager_;
  unsigned long backgroundTask_ = ui::Application::kInvalidBackgroundTask;
  std::function<void(const std::string&)> stepObserver_;
  foundation::ObserverToken liftObserver_{};
  bool entryPointHeld_ = false;
  bool activationChecksHeld_ = false;
};
