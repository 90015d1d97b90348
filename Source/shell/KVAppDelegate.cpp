#include "Source/shell/KVAppDelegate.h"

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/generated/KVModel.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVCountryBlocker.h"
#include "Source/shell/KVGroundControlManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/KVMerchantInformationManager.h"
#include "Source/shell/KVMessagesManagerProtocol.h"
#include "Source/shell/KVQuitFlush.h"
#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "Source/shell/KVStyleManagerProtocol.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/tracking/GATrackingService.h"
#include "Source/tracking/SXTrackingService.h"
#include "Source/tracking/Tracking.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/CrashReporter.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/services/PushService.h"
#include "platform/store/Stack.h"

namespace {

// The activation's step line: what came of the status check, and why none was made.
std::string statusCheckStep(KVGroundControlManager::Check check) {
  using Check = KVGroundControlManager::Check;
  switch (check) {
    case Check::asked: return "remote status check: asked";
    case Check::awaited: return "remote status check: not asked again, the one asked before awaits its answer";
    case Check::notDue: return "remote status check: not made, the last answer is less than 12 hours old";
    case Check::noCountry: return "remote status check: not made, no country is chosen (a login asks it)";
    case Check::noStatusHost: return "remote status check: not made, no status service host is configured";
  }
  return "remote status check";
}

}  // namespace

KVAppDelegate::~KVAppDelegate() {
  if (liftObserver_.valid()) foundation::NotificationCenter::defaultCenter().removeObserver(liftObserver_);
}

bool KVAppDelegate::didFinishLaunching(const std::map<std::string, std::string>&) {
  return didFinishLaunchingWithOptions(LaunchOptions{});
}

bool KVAppDelegate::didFinishLaunchingWithOptions(const LaunchOptions& options) {
  // 1. The language first, before anything asks for a text.
  KVLocalizationManager::sharedInstance();
  step("language chosen");

  // 2. A new object store in memory: nothing of it survives a restart.
  store::Stack::setLoggingEnabled(false);
  KVModel::cleanUp();
  KVModel::setUpInMemoryStore();
  step("object store set up in memory");

  // 3. The defaults file: configuration, servers and countries.
  KVConfigurationManager::sharedMananger().loadUserDefaultsFromFile();
  step("defaults file loaded");
  // The push registrations' withdrawals that earlier runs left are asked now, as soon as the
  // settings say which login is stored; the registrations of this run wait behind them.
  KVPushRegistrationManagerProtocol::shared().sendKeptWithdrawals();

  // 4. The window with the router's root, and the router's entry point (automatic login),
  // unless a required update kept from an earlier run holds: then the block comes first and the
  // entry point waits until a status answer lifts it.
  mt_loadMainInterface();
  step(entryPointHeld_ ? "window shown; required update kept from an earlier run shown; router entry point waits for it"
                       : "window shown; router entry point started");

  // 5. The application-wide style.
  KVStyleManagerProtocol::shared().globalAppCustomization(window_);
  step("application style applied");

  // 6. Tracking: the analytics and event-tracking services, both with release settings.
  Tracking::configure(std::make_shared<GATrackingService>(), std::make_shared<SXTrackingService>());
  Tracking::GASetupDebugConfigurationEnabled(false);
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  Tracking::SXSetupDebugConfigurationEnabled(false, configuration ? configuration->client_id().value_or("") : "");
  step("tracking configured");

  // 7. The crash reporter with the deployment's key, and two breadcrumbs.
  auto& crashReporter = services::CrashReporter::shared();
  crashReporter.startWithConfiguredKey();
  crashReporter.log(kLaunchFunctionName, __LINE__, Tracking::GAVersionInfo());
  crashReporter.log(kLaunchFunctionName, __LINE__,
                    services::CrashReporter::productName() + " " + services::CrashReporter::version());
  step(crashReporter.isStarted() ? "crash reporter started" : "crash reporter not started (no key configured)");

  // 8. The push-channel manager and the shared deep-link manager.
  notivoManager_ = NotivoManagerProtocol::makeNotivoManager();
  deeplinkManager_ = DeeplinkManagerProtocol::sharedInstance();
  connectNotificationServices();
  step("push-channel manager and deep-link manager ready");

  // 9. A launch from a local notification is handled like one received while running.
  if (options.localNotification) didReceiveLocalNotification(*options.localNotification);
  return true;
}

void KVAppDelegate::connectNotificationServices() {
  // The platform's push service and notification centre reach the application through here,
  // as the phone platform calls its delegate.
  std::weak_ptr<KVAppDelegate> weak = weak_from_this();
  services::PushService::shared().setHandlers(
      [weak](const std::vector<unsigned char>& token) {
        if (auto self = weak.lock()) self->didRegisterForRemoteNotificationsWithDeviceToken(token);
      },
      [weak](const foundation::DomainError& error) {
        if (auto self = weak.lock()) self->didFailToRegisterForRemoteNotificationsWithError(error);
      },
      [weak](const foundation::Json& payload) {
        if (auto self = weak.lock()) self->didReceiveRemoteNotification(payload, [](int) {});
      });
  services::LocalNotificationCenter::shared().setTapHandler([weak](const ui::LocalNotification& notification) {
    if (auto self = weak.lock()) self->didReceiveLocalNotification(notification);
  });
}

void KVAppDelegate::mt_loadMainInterface() {
  auto& router = MTFeatureRouterProtocol::sharedRouter();
  window_ = ui::Window::create();
  window_->setRootViewController(router.rootViewController());
  window_->makeKeyAndVisible();
  observeBlockLift();
  // The automatic login would show the merchant's screens and send their requests.
  entryPointHeld_ = KVGroundControlManager::showStoredBlock();
  if (!entryPointHeld_) router.setupInitialApplicationEntryPoint();
}

void KVAppDelegate::observeBlockLift() {
  if (liftObserver_.valid()) return;
  std::weak_ptr<KVAppDelegate> weak = weak_from_this();
  liftObserver_ = foundation::NotificationCenter::defaultCenter().addObserver(
      KVApplicationBlockDidLiftNotification, [weak](const foundation::Notification&) {
        if (auto self = weak.lock()) self->blockLifted();
      });
}

void KVAppDelegate::blockLifted() {
  if (KVApplicationBlock::isUp()) return;
  if (entryPointHeld_) {
    entryPointHeld_ = false;
    MTFeatureRouterProtocol::sharedRouter().setupInitialApplicationEntryPoint();
    step("block lifted: router entry point started");
  }
  if (activationChecksHeld_ && ui::Application::shared().applicationState() == ui::ApplicationState::Active) {
    runActivationChecks();
  }
}

void KVAppDelegate::didBecomeActive() {
  if (KVCountryBlocker::blockILCountry()) {
    step("country block: alert shown, no further checks");
    return;
  }
  step(KVCountryBlocker::applies() ? "country block: already up" : "country block: not applied");
  step(statusCheckStep(KVGroundControlManager::checkAppStatusForced(false)));
  // Under a block nothing goes out but the status check: the rest waits until it is lifted.
  if (KVApplicationBlock::isUp()) {
    activationChecksHeld_ = true;
    step("block up: merchant information and marketplace messages checks wait for it to be lifted");
    return;
  }
  runActivationChecks();
}

void KVAppDelegate::runActivationChecks() {
  activationChecksHeld_ = false;
  KVMerchantInformationManager::checkMerchantInformation();
  step("merchant information check");
  KVMessagesManagerProtocol::sharedInstance().getMessages();
  step("marketplace messages check");
}

void KVAppDelegate::didEnterBackground() {
  if (deeplinkManager_) deeplinkManager_->cleanupTrackingSession();
  // Nothing ends the task early: it lasts until its time runs out.
  std::weak_ptr<KVAppDelegate> weak = weak_from_this();
  backgroundTask_ = ui::Application::shared().beginBackgroundTask([weak] {
    auto self = weak.lock();
    if (!self) return;
    ui::Application::shared().endBackgroundTask(self->backgroundTask_);
    self->backgroundTask_ = ui::Application::kInvalidBackgroundTask;
  });
}

void KVAppDelegate::willTerminate() {
  // What the merchant did that waits to be sent leaves now, while the stored objects it names
  // still exist; the quit waits for the answers only briefly.
  KVQuitFlush::flushAll(KVQuitFlush::kAnswerWaitSeconds);
  KVModel::cleanUp();
}

bool KVAppDelegate::openURL(const std::string& url) { return handleOpenURL(url); }

bool KVAppDelegate::handleOpenURL(const std::string&) { return true; }

void KVAppDelegate::didReceiveLocalNotification(const ui::LocalNotification& notification) {
  if (notivoManager_) notivoManager_->didReceiveLocalNotification(notification);
}

void KVAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<unsigned char>& deviceToken) {
  KVPushRegistrationManagerProtocol::shared().didRegisterForRemoteNotificationsWithDeviceToken(deviceToken);
}

void KVAppDelegate::didFailToRegisterForRemoteNotificationsWithError(const foundation::DomainError& error) {
  KVPushRegistrationManagerProtocol::shared().didFailToRegisterForRemoteNotificationsWithError(error);
}

void KVAppDelegate::didReceiveRemoteNotification(const foundation::Json& userInfo,
                                                 NotivoManagerProtocol::FetchCompletionHandler completionHandler) {
  Tracking::GASendEventWithCategory("PUSH", "RECEIVED", std::nullopt, std::nullopt);
  if (notivoManager_) {
    notivoManager_->didReceiveRemoteNotification(userInfo, ui::Application::shared().applicationState(),
                                                 std::move(completionHandler));
  } else if (completionHandler) {
    completionHandler(1);  // not launched yet: nothing can handle it
  }
}

bool KVAppDelegate::shouldAllowExtensionPointIdentifier(const std::string& identifier) const {
  return identifier != kKeyboardExtensionPointIdentifier;
}

bool KVAppDelegate::continueUserActivity(const ui::UserActivity& activity, const std::function<void()>&) {
  if (activity.activityType != ui::kUserActivityTypeBrowsingWeb) return false;
  if (!activity.webpageURL) return false;
  if (!deeplinkManager_) return false;
  deeplinkManager_->updateTrackingSessionForDeeplink(*activity.webpageURL);
  return deeplinkManager_->handleDeeplinkURLWithUrl(*activity.webpageURL);
}

void KVAppDelegate::step(const std::string& description) const {
  if (stepObserver_) stepObserver_(description);
}
