#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Source/shell/DeeplinkManagerProtocol.h"
#include "Source/shell/KVAppDelegate.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVCountryBlocker.h"
#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/KVMerchantInformationManager.h"
#include "Source/shell/KVMessagesManagerProtocol.h"
#include "Source/shell/KVStyleManagerProtocol.h"
#include "Source/shell/KVTestingAppDelegate.h"
#include "Source/shell/NotivoManagerProtocol.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/MTPopupViewController.h"
#include "Source/shell/KVGroundControlManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/DataTask.h"
#include "platform/foundation/Locale.h"
#include "platform/store/Stack.h"
#include "platform/ui/Interaction.h"
#include "tests/Source/shell/services/ShellServicesFixture.h"

namespace {

using foundation::Json;

class RecordingStyle : public KVStyleManagerProtocol {
 public:
  explicit RecordingStyle(std::shared_ptr<NeighbourLog> log) : log_(std::move(log)) {}
  void globalAppCustomization(const std::shared_ptr<ui::Window>& window) override {
    log_->add(std::string("style.globalAppCustomization") + (window && window->isKeyWindow() ? " (key window)" : ""));
    if (onCall) onCall();
  }
  std::function<void()> onCall;

 private:
  std::shared_ptr<NeighbourLog> log_;
};

class RecordingNotivo : public NotivoManagerProtocol {
 public:
  explicit RecordingNotivo(std::shared_ptr<NeighbourLog> log) : log_(std::move(log)) {}
  void didReceiveLocalNotification(const ui::LocalNotification& notification) override {
    log_->add("notivo.didReceiveLocalNotification:" + notification.alertBody.value_or(""));
  }
  void didReceiveRemoteNotification(const Json& userInfo, ui::ApplicationState state,
                                    FetchCompletionHandler completionHandler) override {
    log_->add("notivo.didReceiveRemoteNotification:" + userInfo.dump() + ":" + std::to_string(static_cast<int>(state)));
    completionHandler(0);
  }

 private:
  std::shared_ptr<NeighbourLog> log_;
};

class RecordingDeeplink : public DeeplinkManagerProtocol {
 public:
  explicit RecordingDeeplink(std::shared_ptr<NeighbourLog> log) : log_(std::move(log)) {}
  void cleanupTrackingSession() override { log_->add("deeplink.cleanupTrackingSession"); }
  void updateTrackingSessionForDeeplink(const std::string& url) override { log_->add("deeplink.updateTracking:" + url); }
  bool handleDeeplinkURLWithUrl(const std::string& url) override {
    log_->add("deeplink.handle:" + url);
    return answer;
  }
  bool answer = true;

 private:
  std::shared_ptr<NeighbourLog> log_;
};

class RecordingMessages : public KVMessagesManagerProtocol {
 public:
  explicit RecordingMessages(std::shared_ptr<NeighbourLog> log) : log_(std::move(log)) {}
  void getMessages() override { log_->add("messages.getMessages"); }

 private:
  std::shared_ptr<NeighbourLog> log_;
};

class KVAppDelegateTest : public ShellServicesFixture {
 public:
  void SetUp() override {
    ShellServicesFixture::SetUp();
    style_ = std::make_shared<RecordingStyle>(log_);
    KVStyleManagerProtocol::setShared(style_);
    deeplink_ = std::make_shared<RecordingDeeplink>(log_);
    DeeplinkManagerProtocol::setShared(deeplink_);
    auto log = log_;
    NotivoManagerProtocol::setFactory([log] {
      log->add("notivo.make");
      return std::make_shared<RecordingNotivo>(log);
    });
    messages_ = std::make_shared<RecordingMessages>(log_);
    KVMessagesManagerProtocol::setShared(messages_);
    delegate_ = std::make_shared<KVAppDelegate>();
  }
  void TearDown() override {
    KVStyleManagerProtocol::setShared(nullptr);
    DeeplinkManagerProtocol::setShared(nullptr);
    NotivoManagerProtocol::setFactory({});
    KVMessagesManagerProtocol::setShared(nullptr);
    ShellServicesFixture::TearDown();
  }

  // A logged-in user of the country, as the launch's automatic login leaves it.
  std::shared_ptr<KVUser> loggedInUserOfCountry(const std::string& countryId) {
    auto user = restoreLogin();
    manager().setAppCountry(KVCountry::fetchWithIdentifier(countryId));
    return user;
  }
  static KVConfigurationManager& manager() { return KVConfigurationManager::sharedMananger(); }
  bool anyActivationCheckRan() const {
    return storedTime(kLastAppStatusTimeInterval) > 0 || storedTime(kLastMerchantInfoCheckTimeInterval) > 0 ||
           log_->count("messages.getMessages") > 0;
  }

  std::shared_ptr<RecordingStyle> style_;
  std::shared_ptr<RecordingDeeplink> deeplink_;
  std::shared_ptr<RecordingMessages> messages_;
  std::shared_ptr<KVAppDelegate> delegate_;
};

TEST_F(KVAppDelegateTest, LaunchWakesThePartsInOrder) {
  KVModel::cleanUp();  // the launch sets up its own store
  // What each neighbour finds done when it is called.
  std::vector<std::string> seen;
  router_->onRoot = [&] {
    seen.push_back(std::string("at root: store ") + (store::Stack::isSetUp() ? "up" : "down") + ", countries " +
                   std::to_string(KVCountry::findAll().size() > 0) + ", tracking " +
                   std::to_string(Tracking::sharedInstance() != nullptr));
  };
  style_->onCall = [&] {
    seen.push_back(std::string("at style: tracking ") + std::to_string(Tracking::sharedInstance() != nullptr));
  };
  NotivoManagerProtocol::setFactory([&, log = log_] {
    log->add("notivo.make");
    seen.push_back("at notivo: tracking " + std::to_string(Tracking::sharedInstance() != nullptr) + ", breadcrumbs " +
                   std::to_string(services::CrashReporter::shared().breadcrumbs().size()));
    return std::make_shared<RecordingNotivo>(log);
  });

  KVAppDelegate::LaunchOptions options;
  options.localNotification = ui::LocalNotification{std::string("Booking"), std::nullopt, Json::object()};
  EXPECT_TRUE(delegate_->didFinishLaunchingWithOptions(options));

  EXPECT_EQ(log_->calls, (std::vector<std::string>{
                             "router.rootViewController",
                             "router.setupInitialApplicationEntryPoint",
                             "style.globalAppCustomization (key window)",
                             "notivo.make",
                             "notivo.didReceiveLocalNotification:Booking",
                         }));
  EXPECT_EQ(seen, (std::vector<std::string>{"at root: store up, countries 1, tracking 0", "at style: tracking 0",
                                            "at notivo: tracking 1, breadcrumbs 2"}));
  // The window shows the router's root; the deep-link manager is the shared one.
  ASSERT_TRUE(delegate_->window());
  EXPECT_EQ(delegate_->window()->rootViewController(), router_->root());
  EXPECT_EQ(ui::Application::shared().keyWindow(), delegate_->window());
  EXPECT_EQ(delegate_->deeplinkManager(), deeplink_);
  ASSERT_TRUE(delegate_->notivoManager());

  // The breadcrumbs: the analytics package, then the crash reporter itself.
  const auto breadcrumbs = services::CrashReporter::shared().breadcrumbs();
  ASSERT_EQ(breadcrumbs.size(), 2u);
  const std::string prefix = "-[KVAppDelegate application:didFinishLaunchingWithOptions:] line ";
  EXPECT_EQ(breadcrumbs[0].rfind(prefix, 0), 0u) << breadcrumbs[0];
  EXPECT_NE(breadcrumbs[0].find(" $ " + Tracking::GAVersionInfo()), std::string::npos) << breadcrumbs[0];
  EXPECT_NE(breadcrumbs[1].find(" $ CrashReporter 1.0.0"), std::string::npos) << breadcrumbs[1];
  // The language was chosen, the defaults file loaded, tracking configured.
  EXPECT_TRUE(KVLocalizationManager::sharedInstance().selectedLanguage());
  EXPECT_EQ(configuration()->client_id(), "merchant-companion-linux");
  ASSERT_TRUE(Tracking::sharedInstance());
  EXPECT_TRUE(Tracking::sharedInstance()->gaService());
  EXPECT_TRUE(Tracking::sharedInstance()->sxService());
}

TEST_F(KVAppDelegateTest, ALaunchWithoutLocalNotificationHandsNothingOn) {
  EXPECT_TRUE(delegate_->didFinishLaunchingWithOptions({}));
  EXPECT_EQ(log_->count("notivo.make"), 1u);
  for (const auto& call : log_->calls) EXPECT_EQ(call.find("didReceiveLocalNotification"), std::string::npos);
}

TEST_F(KVAppDelegateTest, TheTestingDelegateDoesNothing) {
  KVModel::cleanUp();
  auto testing = std::make_shared<KVTestingAppDelegate>();
  ui::Application::shared().setDelegate(testing);
  EXPECT_TRUE(ui::Application::shared().launch());
  EXPECT_FALSE(testing->window());
  EXPECT_TRUE(ui::Application::shared().windows().empty());
  EXPECT_FALSE(store::Stack::isSetUp());
  EXPECT_FALSE(Tracking::sharedInstance());
  EXPECT_TRUE(log_->calls.empty());
  ui::Application::shared().setDelegate(nullptr);
}

TEST_F(KVAppDelegateTest, ActivationRunsTheChecksInOrder) {
  loggedInUserOfCountry("US");
  router_->showInWindow();
  delegate_->didBecomeActive();
  // The status check is noted as asked (its time is stored once answered), the merchant check
  // stored its time before its request; messages were asked for last.
  EXPECT_TRUE(KVBasicStore::boolForKey(kAppStatusCheckUnanswered));
  EXPECT_GT(storedTime(kLastMerchantInfoCheckTimeInterval), 0);
  EXPECT_EQ(log_->calls.back(), "messages.getMessages");
  // Both requests reach the back end; they travel on separate connections, so the order in which
  // they arrive says nothing about the order in which they were sent.
  EXPECT_TRUE(waitFor([&] { return !requestsTo("groundcontrol").empty() && !requestsTo("/features").empty(); }));
  EXPECT_TRUE(waitFor([&] { return storedTime(kLastAppStatusTimeInterval) > 0; }));
}

// The activation's step line says what came of the status check: asked, or why not (no country
// chosen yet, as at a signed-out first start; a recent answer; one asked before still awaited).
TEST_F(KVAppDelegateTest, TheStatusCheckStepSaysWhetherTheCheckWasAsked) {
  std::vector<std::string> steps;
  delegate_->setStepObserver([&steps](const std::string& step) { steps.push_back(step); });
  const auto statusStep = [&] {
    steps.clear();
    delegate_->didBecomeActive();
    for (const auto& step : steps) {
      if (step.rfind("remote status check", 0) == 0) return step;
    }
    return std::string("(no status check step)");
  };
  const double now = foundation::RunLoop::main().now();

  configuration()->setAppCountry(nullptr);
  EXPECT_EQ(statusStep(), "remote status check: not made, no country is chosen (a login asks it)");
  manager().setAppCountry(KVCountry::fetchWithIdentifier("US"));
  KVBasicStore::setNilNumber(now - 60, kLastAppStatusTimeInterval);
  EXPECT_EQ(statusStep(), "remote status check: not made, the last answer is less than 12 hours old");
  KVBasicStore::setNilNumber(now - 13 * 3600, kLastAppStatusTimeInterval);
  EXPECT_EQ(statusStep(), "remote status check: asked");
  EXPECT_EQ(statusStep(), "remote status check: not asked again, the one asked before awaits its answer");
  ASSERT_TRUE(waitFor([&] { return storedTime(kLastAppStatusTimeInterval) > now; })) << "no status answer";
  EXPECT_EQ(requestsTo("groundcontrol").size(), 1u);
}

// A start with a required update kept from an earlier run: the block is up before the router's
// entry point (the automatic login and the merchant's screens) runs, the status service is asked
// at once although the last check was a minute ago, and nothing else goes out, at the start and
// at a later activation. The answer that names no newer forced version lifts it: the entry point
// and the activation checks that waited run then.
TEST_F(KVAppDelegateTest, ALaunchUnderAKeptRequiredUpdateHoldsEverythingButTheStatusCheck) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock(788918400.0);
  storeLogin({});
  sandbox().data().update([](Json& data) {
    data["groundControl"]["update"] = {{"force_version", "99.0.0"}, {"latest_link", "https://apps.example.invalid/x"}};
  });
  KVBasicStore::setNilObject(Json{{"version", "99.0.0"}, {"link", "https://apps.example.invalid/x"}}, kRequiredUpdateBlock);
  KVBasicStore::setNilNumber(loop.now() - 60, kLastAppStatusTimeInterval);
  KVModel::cleanUp();  // the launch sets up its own store
  std::vector<std::string> steps;
  delegate_->setStepObserver([&steps](const std::string& step) { steps.push_back(step); });
  ui::Application::shared().setDelegate(delegate_);
  ASSERT_TRUE(ui::Application::shared().launch());

  auto alert = router_->presentedAlert();
  ASSERT_TRUE(alert) << "the block, before anything else";
  EXPECT_EQ(alert->alertTitle(), "Update");
  EXPECT_EQ(log_->count("router.setupInitialApplicationEntryPoint"), 0u);
  const auto onlyStatus = [] {
    const auto all = sandbox().requests();
    return std::all_of(all.begin(), all.end(), [](const auto& r) { return r.path.find("groundcontrol") != std::string::npos; });
  };
  ASSERT_TRUE(waitFor([&] { return requestsTo("groundcontrol").size() == 1 && net::DataTask::runningTaskCount() == 0; }));
  loop.drain();
  EXPECT_EQ(router_->presentedAlert(), alert) << "still retired";
  EXPECT_EQ(log_->count("messages.getMessages"), 0u);
  EXPECT_TRUE(onlyStatus());

  // The window is left and taken again: only the status check.
  ui::Application::shared().resignActive();
  ui::Application::shared().activate();
  ASSERT_TRUE(waitFor([&] { return requestsTo("groundcontrol").size() == 2 && net::DataTask::runningTaskCount() == 0; }));
  loop.drain();
  EXPECT_EQ(log_->count("router.setupInitialApplicationEntryPoint"), 0u);
  EXPECT_EQ(log_->count("messages.getMessages"), 0u);
  EXPECT_TRUE(onlyStatus());

  // No longer retired: the next activation's check lifts the block and what waited runs.
  sandbox().data().update([](Json& data) { data["groundControl"]["update"] = {{"force_version", "2.0.0"}}; });
  ui::Application::shared().resignActive();
  ui::Application::shared().activate();
  ASSERT_TRUE(waitFor([&] { return requestsTo("groundcontrol").size() == 3 && net::DataTask::runningTaskCount() == 0; }));
  loop.drain();
  loop.advance(1);
  EXPECT_FALSE(KVApplicationBlock::isUp());
  EXPECT_FALSE(router_->presentedAlert());
  EXPECT_FALSE(KVGroundControlManager::hasStoredBlock());
  EXPECT_EQ(log_->count("router.setupInitialApplicationEntryPoint"), 1u);
  EXPECT_EQ(log_->count("messages.getMessages"), 1u);
  EXPECT_NE(std::find(steps.begin(), steps.end(), "block lifted: router entry point started"), steps.end());
  ui::Application::shared().setDelegate(nullptr);
}

TEST_F(KVAppDelegateTest, TheCountryBlockShowsItsAlertAndStopsTheChecks) {
  loggedInUserOfCountry("IL");
  router_->showInWindow();
  EXPECT_TRUE(KVCountryBlocker::storeLink());
  delegate_->didBecomeActive();

  auto alert = router_->presentedAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), "Application not available");
  EXPECT_EQ(alert->preferredStyle(), ui::AlertControllerStyle::Alert);
  ASSERT_EQ(alert->actions().size(), 1u);
  EXPECT_EQ(alert->actions()[0]->title(), "Go to the store");
  EXPECT_EQ(alert->actions()[0]->style(), ui::AlertActionStyle::Default);
  EXPECT_FALSE(anyActivationCheckRan());

  // A later activation while that alert is still on screen: no second alert; under the block
  // only the status check goes out.
  delegate_->didBecomeActive();
  EXPECT_EQ(router_->presentedAlert(), alert);
  EXPECT_EQ(alert->presentedViewController(), nullptr);
  EXPECT_TRUE(waitFor([&] { return !requestsTo("groundcontrol").empty() && net::DataTask::runningTaskCount() == 0; }));
  EXPECT_EQ(storedTime(kLastMerchantInfoCheckTimeInterval), 0);
  EXPECT_EQ(log_->count("messages.getMessages"), 0u);
  EXPECT_EQ(requestsTo("groundcontrol").size(), sandbox().requests().size()) << "only the status check";

  // Escape does not take it away: the application cannot be used here.
  ASSERT_EQ(ui::Interaction::visibleAlert(), alert);
  EXPECT_FALSE(ui::Interaction::pressEscape());
  EXPECT_EQ(router_->presentedAlert(), alert);

  // Its action opens the store page, then the router logs out and shows the login screen.
  ASSERT_TRUE(alert->chooseAction(0));
  EXPECT_EQ(ui::Application::shared().openedURLs(), (std::vector<std::string>{*KVCountryBlocker::storeLink()}));
  EXPECT_EQ(log_->count("router.presentLoginScreenViewControllerAndLogout"), 1u);
}

// The block's alert does not wait for a pop-up that covers the window (the marketplace's
// message): it comes over it at once, and the pop-up, unanswered, stays beneath it.
TEST_F(KVAppDelegateTest, OverAPopupTheBlockComesAtOnce) {
  loggedInUserOfCountry("IL");
  router_->showInWindow();
  auto window = ui::Application::shared().keyWindow();
  ASSERT_TRUE(window);
  auto popup = std::make_shared<KVPopupView>();
  Alert::showPopup([&]() -> std::shared_ptr<ui::View> {
    popup->addInView(window, false);
    return popup;
  });
  ASSERT_TRUE(Alert::isPopupShown());

  EXPECT_TRUE(KVCountryBlocker::blockILCountry()) << "it is shown: the checks stop";
  auto alert = router_->presentedAlert();
  ASSERT_TRUE(alert) << "waits behind the pop-up";
  EXPECT_EQ(alert->alertTitle(), "Application not available");
  EXPECT_EQ(ui::Interaction::visibleAlert(), alert);
  EXPECT_EQ(popup->window(), window) << "the pop-up is kept";
}

// An alert on screen when the block applies: the block comes over it at once (ahead of alerts
// that wait); the alert, unanswered, is beneath it.
TEST_F(KVAppDelegateTest, WithAnAlertOnScreenTheBlockComesOverItAtOnce) {
  loggedInUserOfCountry("IL");
  router_->showInWindow();
  auto existing = Alert::showAlertWithTitle(std::string("Other"), std::nullopt, std::string("OK"));
  ASSERT_EQ(router_->presentedAlert(), existing->controller());
  auto waiting = Alert::showAlertWithTitle(std::string("Waiting"), std::nullopt, std::string("OK"));
  ASSERT_EQ(Alert::numberOfWaitingAlerts(), 1u);

  EXPECT_TRUE(KVCountryBlocker::blockILCountry()) << "it is shown: the checks stop";
  EXPECT_TRUE(KVApplicationBlock::isUp());
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), "Application not available") << "behind the alert that is up";
  EXPECT_EQ(alert->presentingViewController(), existing->controller());
  EXPECT_FALSE(KVCountryBlocker::blockILCountry()) << "no second block";
  EXPECT_EQ(ui::Interaction::visibleAlert(), alert);
  EXPECT_EQ(Alert::numberOfWaitingAlerts(), 1u) << "the alert that waited still waits";
  Alert::discardWaitingAlerts();
}

TEST_F(KVAppDelegateTest, TheBlockNeedsATokenAndExactlyIL) {
  struct Case {
    const char* what;
    std::optional<std::string> apiCode;
    bool token;
    bool blocks;
  };
  const std::vector<Case> cases = {
      {"IL with a token", std::string("IL"), true, true},
      {"IL without a token", std::string("IL"), false, false},
      {"lower case", std::string("il"), true, false},
      {"another country", std::string("US"), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui::Application::shared().reset();
    router_->showInWindow();
    router_->root()->dismiss(false);
    auto country = KVCountry::createEntity();
    country->setIdentifier(std::string("T-") + c.what);
    country->setApiCountryCode(c.apiCode);
    configuration()->setAppCountry(country);
    auto user = KVUser::createEntity();
    if (c.token) user->setToken(std::string("t"));
    configuration()->setAppUser(user);
    EXPECT_EQ(KVCountryBlocker::blockILCountry(), c.blocks);
    EXPECT_EQ(router_->presentedAlert() != nullptr, c.blocks);
  }
}

TEST_F(KVAppDelegateTest, TheMessagesCondition) {
  struct Case {
    const char* what;
    bool token;
    bool staffMode;
    std::optional<std::int64_t> accessLevel;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"administrator with automatic login", true, false, 1, true},
      {"staff mode", true, true, 1, false},
      {"redemption only", true, false, 2, false},
      {"no access level", true, false, std::nullopt, false},
      {"no restorable login", false, false, 1, false},
  };
  auto user = restoreLogin();
  ASSERT_TRUE(user);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.token) {
      user->setToken(std::string("a-live-token"));
    } else {
      user->setToken(std::nullopt);
    }
    user->setStaffModeValue(c.staffMode);
    user->merchantLogin()->setAccessLevel(c.accessLevel);
    EXPECT_EQ(KVMessagesManagerProtocol::isFetchAllowed(manager()), c.allowed);
  }
}

TEST_F(KVAppDelegateTest, TheMessagesStandInKeepsItsSpacing) {
  KVMessagesManagerProtocol::setShared(nullptr);
  foundation::RunLoop::main().useManualClock(788918400.0);
  restoreLogin();
  auto& messages = KVMessagesManagerProtocol::sharedInstance();

  messages.getMessages();
  EXPECT_EQ(storedTime(kLastMessagesTimeInterval), 788918400.0);
  ASSERT_TRUE(waitFor([&] { return requestFinished("/messages"); }));
  ASSERT_EQ(requestsTo("/messages").size(), 1u);
  EXPECT_EQ(requestsTo("/messages")[0].queryValue("page"), "1");

  // 14,400 s: not yet; more: again. After "remind me later" 43,200 s apply, and the flag is reset.
  foundation::RunLoop::main().advance(14400);
  EXPECT_FALSE(KVMessagesManagerProtocol::isFetchDue());
  foundation::RunLoop::main().advance(1);
  EXPECT_TRUE(KVMessagesManagerProtocol::isFetchDue());
  KVBasicStore::setNilNumber(true, kUseRemindMessagesTimeInterval);
  EXPECT_FALSE(KVMessagesManagerProtocol::isFetchDue());
  foundation::RunLoop::main().advance(43200 - 14401 + 1);
  EXPECT_TRUE(KVMessagesManagerProtocol::isFetchDue());
  messages.getMessages();
  EXPECT_FALSE(KVBasicStore::boolForKey(kUseRemindMessagesTimeInterval));
  ASSERT_TRUE(waitFor([&] { return requestsTo("/messages").size() == 2; }));
}

// The time of the last fetch is kept across runs, so it is a wall time: one later than now means
// the wall clock stepped back since, and the fetch is due rather than put off by the step.
TEST_F(KVAppDelegateTest, AMessagesTimeLaterThanNowAfterTheWallClockSteppedBackIsDue) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock(788918400.0);
  const struct {
    double wallStep;
    bool remind;
    bool due;
  } steps[] = {{-60, false, true}, {60, false, false}, {-365 * 86400.0, true, true}, {3600, true, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "wall step " << step.wallStep << (step.remind ? ", remind later" : ""));
    KVBasicStore::setNilNumber(loop.now(), kLastMessagesTimeInterval);
    KVBasicStore::setNilNumber(step.remind, kUseRemindMessagesTimeInterval);
    loop.stepWallClock(step.wallStep);
    loop.advance(10);
    EXPECT_EQ(KVMessagesManagerProtocol::isFetchDue(), step.due);
  }
}

TEST_F(KVAppDelegateTest, AmountsFollowTheApplicationCountryFromTheLaunchOn) {
  // A device in French; nothing installed before the launch.
  foundation::Locale::setCurrent("fr_FR");
  KVCurrencyAmount::currencyFormatter() = foundation::NumberFormatter();
  KVCurrencyAmount::setApplicationCountryProvider(nullptr);
  KVCurrencyAmount::resetForTesting();
  KVModel::cleanUp();
  EXPECT_TRUE(delegate_->didFinishLaunchingWithOptions({}));

  // Before a login there is no country: the currency's own pattern.
  EXPECT_EQ(KVCurrencyAmount::formattedCurrency("EUR", 1999.0), "\u20AC19,99");
  // A French merchant's stored login: the country's pattern.
  StoredLogin french;
  french.username = "inhaber@lindenhof.example";
  french.merchantId = "20001";
  french.country = "FR";
  restoreLogin(french);
  EXPECT_EQ(KVCurrencyAmount::formattedCurrency("EUR", 1999.0), "19,99 \u20AC");
  // A change of country is followed at once.
  manager().setAppCountry(KVCountry::fetchWithIdentifier("NL"));
  EXPECT_EQ(KVCurrencyAmount::formattedCurrency("EUR", 1999.0), "\u20AC 19,99");
  manager().setAppCountry(KVCountry::fetchWithIdentifier("IE"));
  EXPECT_EQ(KVCurrencyAmount::formattedCurrency("EUR", 1999.0), "\u20AC19,99");

  foundation::Locale::setCurrent(std::nullopt);
  KVCurrencyAmount::currencyFormatter() = foundation::NumberFormatter();
}

TEST_F(KVAppDelegateTest, AStartWithARefusedTokenLogsInAgainSendsTheRefusedRequestsAndKeepsTheNewToken) {
  KVMessagesManagerProtocol::setShared(nullptr);  // the real stand-in: it restores the login too
  foundation::RunLoop::main().useManualClock(788918400.0);
  const std::string refused = storeLogin(StoredLogin());
  sandbox().expireAllTokens();
  ASSERT_TRUE(manager().autologin());
  delegate_->didBecomeActive();
  ASSERT_TRUE(waitFor([&] {
    const auto features = requestsTo("/features");
    return log_->count("push.registerForNotificationChannels") == 1 && requestsTo("/messages").size() >= 2 &&
           !features.empty() && features.back().header("Authorization") != "OAuth " + refused &&
           performance_->pendingRecords().empty();
  }));
  foundation::RunLoop::main().drain();

  // The refused requests went out again with the new token, and nothing was refused unsent. (A
  // request sent after the one re-login of the start goes out once, with the new token.)
  const auto token = KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey);
  ASSERT_TRUE(token);
  EXPECT_NE(token->reveal(), refused);
  const auto live = sandbox().grantForToken(token->reveal());
  ASSERT_TRUE(live);
  EXPECT_FALSE(live->expired);
  for (const char* path : {"/features", "/messages"}) {
    SCOPED_TRACE(path);
    const auto sent = requestsTo(path);
    ASSERT_FALSE(sent.empty());
    ASSERT_LE(sent.size(), 2u);
    if (sent.size() == 2) {
      EXPECT_EQ(sent[0].header("Authorization"), "OAuth " + refused);
    }
    EXPECT_TRUE(sent.back().header("Authorization"));
    const auto again = sandbox().grantForToken(sent.back().header("Authorization").value_or("").substr(6));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->expired);
  }
  for (const auto& entry : remoteLog_->entries()) EXPECT_NE(entry.code, 14000);
  // The new token is the user's, and it is kept in the secret store only.
  EXPECT_EQ(configuration()->appUser()->token(), token->reveal());
  EXPECT_FALSE(foundation::UserDefaults::standard().object(kUserTokenStoreKey));

  // The next start restores the new token: no refusal, no token request.
  KVModel::cleanUp();
  ASSERT_TRUE(KVModel::setUpInMemoryStore());
  manager().loadUserDefaultsFromFile();
  sandbox().clearRequests();
  ASSERT_TRUE(manager().autologin());
  KVMerchantInformationManager::checkMerchantInformationForAutologin();
  ASSERT_TRUE(waitFor([&] { return log_->count("push.registerForNotificationChannels") == 2; }));
  EXPECT_TRUE(requestsTo("oauth/access_token").empty());
  EXPECT_EQ(requestsTo("/features").size(), 1u);
}

TEST_F(KVAppDelegateTest, BackgroundClosesTheLinkSessionThenBeginsATask) {
  delegate_->didFinishLaunchingWithOptions({});
  log_->calls.clear();
  delegate_->didEnterBackground();
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"deeplink.cleanupTrackingSession"}));
  EXPECT_NE(delegate_->backgroundTask(), ui::Application::kInvalidBackgroundTask);
}

TEST_F(KVAppDelegateTest, UniversalLinksReachTheTrackingFirst) {
  delegate_->didFinishLaunchingWithOptions({});
  log_->calls.clear();
  const std::string link = "https://www.example.invalid/merchant/center/deals?utm_source=mail";
  bool restored = false;
  EXPECT_TRUE(delegate_->continueUserActivity({ui::kUserActivityTypeBrowsingWeb, link}, [&] { restored = true; }));
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"deeplink.updateTracking:" + link, "deeplink.handle:" + link}));
  deeplink_->answer = false;
  EXPECT_FALSE(delegate_->continueUserActivity({ui::kUserActivityTypeBrowsingWeb, link}));
  EXPECT_FALSE(restored);

  log_->calls.clear();
  EXPECT_FALSE(delegate_->continueUserActivity({"NSUserActivityTypeOther", link}));
  EXPECT_FALSE(delegate_->continueUserActivity({ui::kUserActivityTypeBrowsingWeb, std::nullopt}));
  EXPECT_TRUE(log_->calls.empty());

  EXPECT_TRUE(delegate_->handleOpenURL("kolvane-merchant://anything"));
  EXPECT_TRUE(delegate_->openURL("kolvane-merchant://anything"));
  EXPECT_TRUE(log_->calls.empty());
}

TEST_F(KVAppDelegateTest, NotificationsAndTokensAreHandedOn) {
  delegate_->didFinishLaunchingWithOptions({});
  log_->calls.clear();
  ui::Application::shared().setApplicationState(ui::ApplicationState::Background);
  int result = -1;
  delegate_->didReceiveRemoteNotification(Json{{"channel", "PAYMENT"}}, [&](int r) { result = r; });
  EXPECT_EQ(result, 0);
  delegate_->didReceiveLocalNotification(ui::LocalNotification{std::string("Later"), std::nullopt, Json::object()});
  delegate_->didRegisterForRemoteNotificationsWithDeviceToken({0xab, 0xcd});
  delegate_->didFailToRegisterForRemoteNotificationsWithError(foundation::DomainError("NSCocoaErrorDomain", 3010));
  EXPECT_EQ(log_->calls, (std::vector<std::string>{
                             "notivo.didReceiveRemoteNotification:{\"channel\":\"PAYMENT\"}:2",
                             "notivo.didReceiveLocalNotification:Later",
                             "push.didRegister:2",
                             "push.didFail:3010",
                         }));
}

TEST_F(KVAppDelegateTest, OnlyTheCustomKeyboardIsRefused) {
  EXPECT_FALSE(delegate_->shouldAllowExtensionPointIdentifier("com.apple.keyboard-service"));
  EXPECT_TRUE(delegate_->shouldAllowExtensionPointIdentifier("com.apple.share-services"));
  EXPECT_TRUE(delegate_->shouldAllowExtensionPointIdentifier(""));
}

TEST_F(KVAppDelegateTest, TerminationTearsTheStoreDown) {
  delegate_->didFinishLaunchingWithOptions({});
  ASSERT_TRUE(store::Stack::isSetUp());
  delegate_->willTerminate();
  EXPECT_FALSE(store::Stack::isSetUp());
}

}  // namespace
