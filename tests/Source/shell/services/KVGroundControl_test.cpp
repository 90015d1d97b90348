#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Source/shell/KVGroundControlInfo.h"
#include "Source/shell/KVGroundControlManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/Alert.h"
#include "platform/net/DataTask.h"
#include "tests/Source/shell/services/ShellServicesFixture.h"
#include "tests/support/ScopedLogSink.h"

namespace {

using foundation::Json;

constexpr double kNow = 788918400.0;  // the manual clock's start
constexpr const char* kLink = "https://apps.example.invalid/merchant-companion";

class KVGroundControlTest : public ShellServicesFixture {
 public:
  void SetUp() override {
    ShellServicesFixture::SetUp();
    router_->showInWindow();
    MTFeatureRouterProtocol::sharedRouter();  // alerts present on the installed router
    // The request needs a country.
    KVConfigurationManager::sharedMananger().setAppCountry(KVCountry::fetchWithIdentifier(std::string("US")));
  }

  // The sandbox's answer for the current version (the application's is 3.4.1).
  void answer(const Json& update) {
    sandbox().data().update([&](Json& data) { data["groundControl"]["update"] = update; });
  }
  // Runs a forced check and waits until its answer was handled (the experiments get stored).
  void checkAndWait(bool forced = true) {
    KVGroundControlManager::checkAppStatusForced(forced);
    ASSERT_TRUE(waitFor([] { return foundation::UserDefaults::standard().object("experiments").has_value(); }));
  }
  std::vector<std::string> buttons() const {
    std::vector<std::string> titles;
    if (auto alert = router_->presentedAlert()) {
      for (const auto& action : alert->actions()) titles.push_back(action->title());
    }
    return titles;
  }
  static std::size_t statusRequests() {
    return sandbox().requests("GET", "mx/v1/mobile/groundcontrol").size();
  }
  // Waits until the status requests reached `count` and every answer was handled.
  static bool answered(std::size_t count) {
    const bool done = waitFor([count] { return statusRequests() == count && net::DataTask::runningTaskCount() == 0; });
    foundation::RunLoop::main().drain();
    return done;
  }
  // As the process ends and starts again with the same settings: nothing on screen, nothing
  // known in memory; the user defaults stay.
  void nextRun() {
    // The process ends: its alert goes for good (taken down with the screens, it would come back).
    if (auto alert = router_->presentedAlert()) alert->dismissAnswered(false);
    Alert::discardWaitingAlerts();
    KVApplicationBlock::reset();
    KVGroundControlManager::reset();
    ui::Application::shared().reset();
    router_->showInWindow();
    router_->root()->dismiss(false);
  }
  static std::optional<Json> kept() { return foundation::UserDefaults::standard().object(kRequiredUpdateBlock); }
  // Everything the sandbox heard besides the status checks.
  static std::size_t otherRequests() { return sandbox().requests().size() - statusRequests(); }
  // The manual clock moves on by `seconds`; true when exactly `more` status checks went out then
  // (each one answered and handled).
  static bool askedAfter(double seconds, std::size_t more) {
    const auto before = statusRequests();
    foundation::RunLoop::main().advance(seconds);
    return answered(before + more);
  }
  static std::string notKeptLine() { return KVLocalizedString("general_update_general_app_update_not_kept"); }
};

// Saves of the standard user defaults fail as on a full disk while it lives.
struct FullSettingsFolder {
  FullSettingsFolder() { foundation::UserDefaults::standard().setFailWritesForTesting(true); }
  ~FullSettingsFolder() { foundation::UserDefaults::standard().setFailWritesForTesting(false); }
  FullSettingsFolder(const FullSettingsFolder&) = delete;
  FullSettingsFolder& operator=(const FullSettingsFolder&) = delete;
};

TEST_F(KVGroundControlTest, UpdatesByVersionWithTheAlertsButtons) {
  struct Case {
    const char* what;
    Json update;
    std::vector<std::string> buttons;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"both equal", {{"force_version", "3.4.1"}, {"suggest_version", "3.4.1"}}, {}, ""},
      {"both older", {{"force_version", "3.4.0"}, {"suggest_version", "2.9.9"}}, {}, ""},
      {"forced newer", {{"force_version", "3.4.2"}, {"suggest_version", "3.5.0"}, {"force_message", "Go."}, {"latest_link", kLink}},
       {"Update"}, "This version of the application can no longer be used. Please update it. Go."},
      {"forced newer, suggested older", {{"force_version", "4.0.0"}, {"suggest_version", "1.0.0"}, {"latest_link", kLink}},
       {"Update"}, "This version of the application can no longer be used. Please update it. "},
      {"forced equal, suggested newer", {{"force_version", "3.4.1"}, {"suggest_version", "3.5.0"}, {"suggest_message", "New!"}, {"latest_link", kLink}},
       {"Dismiss", "Show"}, "A new version of the application is available. New!"},
      {"forced invalid, suggested newer", {{"force_version", "3.5"}, {"suggest_version", "3.10.0"}, {"latest_link", kLink}},
       {"Dismiss", "Show"}, "A new version of the application is available. "},
      {"pre-release of the current version is older", {{"force_version", "3.4.1-rc.1"}, {"suggest_version", "3.4.1+7"}}, {}, ""},
      {"both invalid", {{"force_version", "v4"}, {"suggest_version", ""}}, {}, ""},
      {"no versions", Json::object(), {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    router_->root()->dismiss(false);
    // An alert taken down with the screens comes back: the last case's goes for good.
    Alert::discardWaitingAlerts();
    ASSERT_TRUE(foundation::UserDefaults::standard().removeObject("experiments"));
    answer(c.update);
    checkAndWait();
    EXPECT_EQ(buttons(), c.buttons);
    if (auto alert = router_->presentedAlert()) {
      EXPECT_EQ(alert->alertTitle(), "Update");
      EXPECT_EQ(alert->message(), c.message);
    }
  }
}

TEST_F(KVGroundControlTest, TheAlertsOpenOnlyHttpsLinks) {
  struct Case {
    std::optional<std::string> link;
    bool opened;
  };
  const std::vector<Case> cases = {
      {std::string(kLink), true},
      {std::string("HTTPS://apps.example.invalid/x"), true},
      {std::string("http://apps.example.invalid/x"), false},
      {std::string("javascript:alert(1)"), false},
      {std::string("file:///etc/passwd"), false},
      {std::string("https://"), false},
      {std::string("apps.example.invalid/x"), false},
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link.value_or("(none)"));
    ui::Application::shared().reset();
    // The last case's block, taken down with the screens, would come back: it goes for good.
    Alert::discardWaitingAlerts();
    router_->showInWindow();
    ASSERT_TRUE(foundation::UserDefaults::standard().removeObject("experiments"));
    Json update = {{"force_version", "9.0.0"}};
    if (c.link) update["latest_link"] = *c.link;
    answer(update);
    checkAndWait();
    auto alert = router_->presentedAlert();
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->chooseAction("Update"));
    EXPECT_EQ(ui::Application::shared().openedURLs(),
              c.opened ? std::vector<std::string>{*c.link} : std::vector<std::string>{});
    // The required update stays whatever its button did; the next case starts without it.
    EXPECT_EQ(router_->presentedAlert(), alert);
    router_->root()->dismiss(false);
  }

  // The suggested update's show button opens the link; dismiss opens nothing.
  for (const char* choice : {"Dismiss", "Show"}) {
    ui::Application::shared().reset();
    Alert::discardWaitingAlerts();
    router_->showInWindow();
    ASSERT_TRUE(foundation::UserDefaults::standard().removeObject("experiments"));
    answer({{"suggest_version", "9.0.0"}, {"latest_link", kLink}});
    checkAndWait();
    auto alert = router_->presentedAlert();
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->chooseAction(std::string(choice)));
    EXPECT_EQ(ui::Application::shared().openedURLs().size(), std::string(choice) == "Show" ? 1u : 0u) << choice;
  }
}

TEST_F(KVGroundControlTest, SpacingOf43200SecondsFromTheLastAnsweredCheck) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock(kNow);
  answer(Json::object());
  // Nothing stored: the first check after an installation runs; the time is stored once answered.
  KVGroundControlManager::checkAppStatusForced(false);
  EXPECT_TRUE(KVBasicStore::boolForKey(kAppStatusCheckUnanswered));
  ASSERT_TRUE(waitFor([] { return statusRequests() == 1 && net::DataTask::runningTaskCount() == 0; }));
  loop.drain();
  EXPECT_EQ(storedTime(kLastAppStatusTimeInterval), kNow);
  EXPECT_FALSE(KVBasicStore::boolForKey(kAppStatusCheckUnanswered));

  KVBasicStore::setNilNumber(kNow - 43200, kLastAppStatusTimeInterval);
  KVGroundControlManager::checkAppStatusForced(false);
  loop.drain();
  EXPECT_EQ(statusRequests(), 1u);
  EXPECT_EQ(storedTime(kLastAppStatusTimeInterval), kNow - 43200);

  KVBasicStore::setNilNumber(kNow - 43201, kLastAppStatusTimeInterval);
  // The request fails: no time is stored (it was no check), and nothing else happens but a
  // retry a little later.
  int errorLines = 0;
  ScopedLogSink capture([&](foundation::LogLevel level, const std::string&) {
    if (level == foundation::LogLevel::Error) ++errorLines;
  });
  sandbox().script("GET", "mx/v1/mobile/groundcontrol", sandbox::Fault::withStatus(503));
  MTGroundControl::sharedInstance().updateExperiments(Json::array({{{"experiment", "mx-app-example"}, {"variant", "old"}, {"bucket", 1}}}));
  KVGroundControlManager::checkAppStatusForced(false);
  // The client logs the failure when its answer is handled.
  const bool handled = waitFor([&] { return errorLines > 0; });
  capture.end();
  ASSERT_TRUE(handled);
  loop.drain();
  EXPECT_EQ(statusRequests(), 2u);
  EXPECT_EQ(storedTime(kLastAppStatusTimeInterval), kNow - 43201);
  EXPECT_TRUE(KVBasicStore::boolForKey(kAppStatusCheckUnanswered)) << "the next start checks at once";
  EXPECT_FALSE(router_->presentedAlert());
  ASSERT_EQ(MTGroundControl::sharedInstance().experiments().size(), 1u);
  EXPECT_EQ(MTGroundControl::sharedInstance().experiments()[0]->variant(), "old");

  // Asked again after the retry interval, on the loop's clock; answered, its time is stored.
  loop.advance(KVGroundControlManager::kRetryInterval - 1);
  EXPECT_EQ(statusRequests(), 2u);
  loop.advance(1);
  ASSERT_TRUE(waitFor([] { return statusRequests() == 3 && net::DataTask::runningTaskCount() == 0; }));
  loop.drain();
  EXPECT_EQ(storedTime(kLastAppStatusTimeInterval), kNow + KVGroundControlManager::kRetryInterval);
  EXPECT_FALSE(KVBasicStore::boolForKey(kAppStatusCheckUnanswered));
  // Answered: no further retry.
  loop.advance(10 * KVGroundControlManager::kRetryInterval);
  loop.drain();
  EXPECT_EQ(statusRequests(), 3u);

  // A login forces a request 10 minutes later, and the stored time moves once it is answered.
  loop.advance(600);
  const double loginAt = loop.now();
  KVGroundControlManager::checkAppStatusForced(true);
  ASSERT_TRUE(waitFor([] { return statusRequests() == 4 && net::DataTask::runningTaskCount() == 0; }));
  loop.drain();
  EXPECT_EQ(storedTime(kLastAppStatusTimeInterval), loginAt);
}

// While one check waits for its answer no second one goes out, forced or not: activations one
// after the other while the service is slow send one request.
TEST_F(KVGroundControlTest, OneCheckAtATime) {
  foundation::RunLoop::main().useManualClock(kNow);
  answer(Json::object());
  sandbox().script("GET", "mx/v1/mobile/groundcontrol", sandbox::Fault::delay(0.3));
  KVGroundControlManager::checkAppStatusForced(true);
  ASSERT_TRUE(waitFor([] { return statusRequests() == 1; }));
  KVGroundControlManager::checkAppStatusForced(false);
  KVGroundControlManager::checkAppStatusForced(true);
  ASSERT_TRUE(waitFor([] { return net::DataTask::runningTaskCount() == 0; }));
  foundation::RunLoop::main().drain();
  EXPECT_EQ(statusRequests(), 1u);
  EXPECT_EQ(storedTime(kLastAppStatusTimeInterval), kNow);
  // Answered: a forced check goes again.
  KVGroundControlManager::checkAppStatusForced(true);
  EXPECT_TRUE(waitFor([] { return statusRequests() == 2; }));
}

// The time of the last check is kept across runs, so it is a wall time: one later than now means
// the wall clock stepped back since, and the check is due rather than put off by the step.
TEST_F(KVGroundControlTest, ACheckTimeLaterThanNowAfterTheWallClockSteppedBackIsDue) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock(kNow);
  answer(Json::object());
  const struct {
    double wallStep;
    bool due;
  } steps[] = {{-60, true}, {60, false}, {-365 * 86400.0, true}, {3600, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "wall step " << step.wallStep);
    const double checkedAt = loop.now();
    KVBasicStore::setNilNumber(checkedAt, kLastAppStatusTimeInterval);
    const auto before = statusRequests();
    loop.stepWallClock(step.wallStep);
    loop.advance(10);
    KVGroundControlManager::checkAppStatusForced(false);
    ASSERT_TRUE(waitFor([&] {
      return statusRequests() == before + (step.due ? 1 : 0) && net::DataTask::runningTaskCount() == 0;
    }));
    loop.drain();
    EXPECT_EQ(storedTime(kLastAppStatusTimeInterval), step.due ? loop.now() : checkedAt);
  }
  EXPECT_FALSE(router_->presentedAlert());
}

// A status answer that trickles in, a byte now and then, never stands still long enough for the
// idle timeout: its whole deadline (on the loop's clock) ends it as a failed check. The failure
// is logged; no alert shows and the experiments stay as they were.
TEST_F(KVGroundControlTest, AStatusAnswerThatTricklesInEndsAtItsDeadline) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock(kNow);
  answer({{"force_version", "9.0.0"}, {"latest_link", kLink}});  // an alert, were it read
  MTGroundControl::sharedInstance().updateExperiments(
      Json::array({{{"experiment", "mx-app-example"}, {"variant", "old"}, {"bucket", 1}}}));
  sandbox().script("GET", "mx/v1/mobile/groundcontrol", sandbox::Fault::trickleAfterHandling(0.05, 400));
  std::vector<std::string> errors;
  ScopedLogSink capture([&](foundation::LogLevel level, const std::string& line) {
    if (level == foundation::LogLevel::Error) errors.push_back(line);
  });
  KVGroundControlManager::checkAppStatusForced(true);
  ASSERT_TRUE(waitFor([] { return statusRequests() == 1; }));
  loop.advance(KVAPIClient::kRequestDeadline - 1);
  EXPECT_TRUE(errors.empty()) << "ended before its deadline";
  EXPECT_EQ(net::DataTask::runningTaskCount(), 1u);
  loop.advance(1);
  const bool ended = waitFor([&] { return !errors.empty(); });
  capture.end();
  ASSERT_TRUE(ended);
  EXPECT_EQ(errors, (std::vector<std::string>{"The request timed out."}));
  EXPECT_EQ(net::DataTask::runningTaskCount(), 0u);
  EXPECT_EQ(statusRequests(), 1u);
  EXPECT_FALSE(router_->presentedAlert());
  ASSERT_EQ(MTGroundControl::sharedInstance().experiments().size(), 1u);
  EXPECT_EQ(MTGroundControl::sharedInstance().experiments()[0]->variant(), "old");
}

// The required update is kept with the version it names. A later run puts it up from the store
// and asks the service at once, whatever the time of the last check; an answer that does not come
// keeps it and is asked again soon; one that names no newer forced version lifts it, on screen
// and in the store.
TEST_F(KVGroundControlTest, AKeptRequiredUpdateHoldsUntilAnAnswerNamesNoNewerVersion) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock(kNow);
  answer({{"force_version", "99.0.0"}, {"force_message", "Go."}, {"latest_link", kLink}});
  checkAndWait();
  ASSERT_TRUE(KVApplicationBlock::isUp());
  EXPECT_EQ(kept(), (Json{{"version", "99.0.0"}, {"message", "Go."}, {"link", kLink}}));

  // The next run, a minute later.
  nextRun();
  loop.advance(60);
  ASSERT_FALSE(router_->presentedAlert());
  ASSERT_TRUE(KVGroundControlManager::showStoredBlock());
  auto alert = router_->presentedAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), "Update");
  EXPECT_EQ(alert->message(), "This version of the application can no longer be used. Please update it. Go.");
  EXPECT_EQ(buttons(), std::vector<std::string>{"Update"});
  EXPECT_EQ(KVApplicationBlock::current(), KVApplicationBlock::Kind::requiredUpdate);
  ASSERT_TRUE(alert->chooseAction("Update"));
  EXPECT_EQ(ui::Application::shared().openedURLs(), std::vector<std::string>{kLink});
  EXPECT_EQ(router_->presentedAlert(), alert);

  // Due at once; an error, then an answer that does not come before its deadline: each time the
  // block stays, no time is stored, and the service is asked again after the retry interval.
  const auto stillHeld = [&] {
    EXPECT_EQ(router_->presentedAlert(), alert);
    EXPECT_TRUE(KVApplicationBlock::isUp());
    EXPECT_TRUE(kept());
    EXPECT_EQ(storedTime(kLastAppStatusTimeInterval), kNow) << "no answer is no check";
  };
  const auto nextRetry = [&](std::size_t before) {
    loop.advance(KVGroundControlManager::kRetryInterval - 1);
    EXPECT_EQ(statusRequests(), before);
    loop.advance(1);
  };
  {
    ScopedLogSink quiet([](foundation::LogLevel, const std::string&) {});
    sandbox().script("GET", "mx/v1/mobile/groundcontrol", sandbox::Fault::withStatus(503));
    KVGroundControlManager::checkAppStatusForced(false);
    ASSERT_TRUE(answered(2));
    stillHeld();

    sandbox().script("GET", "mx/v1/mobile/groundcontrol", sandbox::Fault::delay(1.5));
    nextRetry(2);
    ASSERT_TRUE(waitFor([] { return statusRequests() == 3; }));
    loop.advance(KVAPIClient::kRequestDeadline);
    ASSERT_TRUE(waitFor([] { return net::DataTask::runningTaskCount() == 0; }));
    loop.drain();
    stillHeld();
  }
  // No longer retired: the next retry lifts the block.
  answer({{"force_version", "3.4.1"}, {"suggest_version", "3.4.0"}});
  nextRetry(3);
  ASSERT_TRUE(answered(4));
  // Lifted: the alert goes, the store forgets it, the next run shows nothing.
  loop.advance(1);
  EXPECT_FALSE(KVApplicationBlock::isUp());
  EXPECT_FALSE(router_->presentedAlert());
  EXPECT_FALSE(kept());
  EXPECT_EQ(storedTime(kLastAppStatusTimeInterval), loop.now() - 1);
  nextRun();
  EXPECT_FALSE(KVGroundControlManager::showStoredBlock());
  EXPECT_FALSE(router_->presentedAlert());
}

// A required update kept from an earlier run, or put up in this one, goes only with an answer
// that says something of updates. One that says nothing (no body, a body that is no object, no
// update part, no version or one that cannot be read) leaves it up: the check counts as not
// answered (no time stored, the next start asks at once), nothing else goes out, and it is asked
// again 90 s later. Without a required update the same answers are answered checks, as ever.
TEST_F(KVGroundControlTest, AnAnswerThatSaysNothingOfUpdatesLeavesTheRequiredUpdateUp) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock(kNow);
  const Json retired = {{"force_version", "99.0.0"}, {"force_message", "Go."}, {"latest_link", kLink}};
  struct Says {
    const char* what;
    int status;
    std::string body;
  };
  const std::vector<Says> nothing = {
      {"an empty body", 200, ""},
      {"null", 200, "null"},
      {"an empty list", 200, "[]"},
      {"an empty object", 200, "{}"},
      {"no content", 204, ""},
      {"no update part", 200, R"({"experiments": []})"},
      {"an update part that is no object", 200, R"({"update": "none"})"},
      {"a forced version that cannot be read", 200, R"({"update": {"force_version": "99.0"}})"},
      {"a forced version that is no text", 200, R"({"update": {"force_version": 99}})"},
      {"a suggested version that cannot be read", 200, R"({"update": {"force_version": "1.0.0", "suggest_version": "4"}})"},
  };
  enum class Held { keptFromEarlierRun, shownInThisRun };
  for (const auto held : {Held::keptFromEarlierRun, Held::shownInThisRun}) {
    for (const auto& says : nothing) {
      SCOPED_TRACE(std::string(held == Held::keptFromEarlierRun ? "kept: " : "shown: ") + says.what);
      nextRun();
      sandbox().clearRequests();
      KVBasicStore::setNilNumber(std::optional<double>(), kAppStatusCheckUnanswered);
      if (held == Held::keptFromEarlierRun) {
        ASSERT_TRUE(KVBasicStore::setNilObject(Json{{"version", "99.0.0"}, {"message", "Go."}, {"link", kLink}},
                                               kRequiredUpdateBlock));
        ASSERT_TRUE(KVGroundControlManager::showStoredBlock());
        KVBasicStore::setNilNumber(loop.now() - 60, kLastAppStatusTimeInterval);
        sandbox().script("GET", "mx/v1/mobile/groundcontrol", sandbox::Fault::withStatus(says.status, says.body));
        KVGroundControlManager::checkAppStatusForced(false);
        ASSERT_TRUE(answered(1));
      } else {
        answer(retired);
        KVGroundControlManager::checkAppStatusForced(true);
        ASSERT_TRUE(answered(1));
        ASSERT_TRUE(KVApplicationBlock::isUp());
        // Its own retry asks again while it is up; that answer says nothing.
        sandbox().script("GET", "mx/v1/mobile/groundcontrol", sandbox::Fault::withStatus(says.status, says.body));
        ASSERT_TRUE(askedAfter(90, 1));
      }
      const double checkedAt = storedTime(kLastAppStatusTimeInterval);
      auto alert = router_->presentedAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(KVApplicationBlock::current(), KVApplicationBlock::Kind::requiredUpdate);
      EXPECT_EQ(alert->message(), "This version of the application can no longer be used. Please update it. Go.");
      EXPECT_TRUE(kept());
      EXPECT_TRUE(KVBasicStore::boolForKey(kAppStatusCheckUnanswered)) << "the next start asks at once";
      EXPECT_EQ(otherRequests(), 0u);
      // Asked again 90 s later, once; this answer still says nothing, and so on.
      sandbox().script("GET", "mx/v1/mobile/groundcontrol", sandbox::Fault::withStatus(says.status, says.body));
      EXPECT_TRUE(askedAfter(89, 0));
      EXPECT_TRUE(askedAfter(1, 1));
      EXPECT_EQ(router_->presentedAlert(), alert);
      EXPECT_TRUE(kept());
      EXPECT_EQ(storedTime(kLastAppStatusTimeInterval), checkedAt) << "no answer is no check";
      EXPECT_EQ(otherRequests(), 0u);
    }
  }

  // A kept one that is not on screen (yet) holds as well: an answer that says nothing leaves it
  // kept, and the next start asks at once.
  for (const auto& says : nothing) {
    SCOPED_TRACE(std::string("kept, not shown: ") + says.what);
    nextRun();
    sandbox().clearRequests();
    ASSERT_TRUE(KVBasicStore::setNilObject(Json{{"version", "99.0.0"}}, kRequiredUpdateBlock));
    ASSERT_FALSE(KVApplicationBlock::isUp());
    sandbox().script("GET", "mx/v1/mobile/groundcontrol", sandbox::Fault::withStatus(says.status, says.body));
    KVGroundControlManager::checkAppStatusForced(true);
    ASSERT_TRUE(answered(1));
    EXPECT_TRUE(kept());
    EXPECT_TRUE(KVBasicStore::boolForKey(kAppStatusCheckUnanswered));
    EXPECT_TRUE(KVGroundControlManager::showStoredBlock());
  }

  // What lifts it: the update part naming no newer forced version. A version that can be read and
  // is not newer than this one, a suggestion only, or no version at all (absent, null or empty):
  // the service's word that nothing is forced.
  const Json lifting[] = {
      Json{{"force_version", "3.4.1"}},
      Json{{"suggest_version", "3.4.0"}},
      Json::object(),
      Json{{"force_message", "Go."}},
      Json{{"force_version", nullptr}, {"suggest_version", nullptr}},
      Json{{"force_version", ""}},
  };
  for (const Json& update : lifting) {
    SCOPED_TRACE(update.dump());
    nextRun();
    ASSERT_TRUE(KVBasicStore::setNilObject(Json{{"version", "99.0.0"}}, kRequiredUpdateBlock));
    ASSERT_TRUE(KVGroundControlManager::showStoredBlock());
    answer(update);
    const auto before = statusRequests();
    KVGroundControlManager::checkAppStatusForced(false);
    ASSERT_TRUE(answered(before + 1));
    loop.advance(1);
    EXPECT_FALSE(KVApplicationBlock::isUp());
    EXPECT_FALSE(router_->presentedAlert());
    EXPECT_FALSE(kept());
    EXPECT_FALSE(KVBasicStore::boolForKey(kAppStatusCheckUnanswered));
    EXPECT_EQ(storedTime(kLastAppStatusTimeInterval), loop.now() - 1);
    EXPECT_TRUE(askedAfter(10 * 90, 0)) << "lifted: not asked again on its own";
  }

  // Without a required update the answers that say nothing are answered checks.
  for (const auto& says : nothing) {
    SCOPED_TRACE(std::string("no block: ") + says.what);
    nextRun();
    sandbox().script("GET", "mx/v1/mobile/groundcontrol", sandbox::Fault::withStatus(says.status, says.body));
    const auto before = statusRequests();
    KVGroundControlManager::checkAppStatusForced(true);
    ASSERT_TRUE(answered(before + 1));
    EXPECT_EQ(storedTime(kLastAppStatusTimeInterval), loop.now());
    EXPECT_FALSE(KVBasicStore::boolForKey(kAppStatusCheckUnanswered));
    EXPECT_FALSE(KVApplicationBlock::isUp());
    EXPECT_TRUE(askedAfter(10 * 90, 0));
  }
}

// While the required update is up the running window asks the status service again on its own,
// every 90 s (not more often, and not 900 s), and so sees it go within minutes of the service's
// change; once it is gone nothing more is asked on its own.
TEST_F(KVGroundControlTest, WhileTheRequiredUpdateIsUpTheServiceIsAskedAgainEvery90Seconds) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock(kNow);
  answer({{"force_version", "99.0.0"}, {"latest_link", kLink}});
  KVGroundControlManager::checkAppStatusForced(true);
  ASSERT_TRUE(answered(1));
  auto alert = router_->presentedAlert();
  ASSERT_TRUE(alert);
  for (std::size_t asked = 2; asked <= 3; ++asked) {
    SCOPED_TRACE(asked);
    EXPECT_TRUE(askedAfter(89, 0));
    EXPECT_TRUE(askedAfter(1, 1));
    EXPECT_EQ(router_->presentedAlert(), alert) << "still retired";
    EXPECT_EQ(storedTime(kLastAppStatusTimeInterval), loop.now()) << "an answered check";
  }
  EXPECT_EQ(otherRequests(), 0u);

  answer({{"force_version", "3.4.1"}});
  EXPECT_TRUE(askedAfter(90, 1));
  loop.advance(1);
  EXPECT_FALSE(KVApplicationBlock::isUp());
  EXPECT_FALSE(router_->presentedAlert());
  EXPECT_FALSE(kept());
  EXPECT_TRUE(askedAfter(10 * 90, 0));
}

// A required update that the settings folder cannot keep (a full disk): the block says so, and
// while it is up the save is tried again at each retry; once it reached the disk the block
// stops saying so and the next start finds it.
TEST_F(KVGroundControlTest, ARequiredUpdateTheSettingsFolderCannotKeepSaysSoAndIsSavedAgain) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock(kNow);
  const std::string shown = "This version of the application can no longer be used. Please update it. Go.";
  answer({{"force_version", "99.0.0"}, {"force_message", "Go."}, {"latest_link", kLink}});
  std::vector<std::string> errors;
  ScopedLogSink capture([&](foundation::LogLevel level, const std::string& line) {
    if (level == foundation::LogLevel::Error) errors.push_back(line);
  });
  {
    FullSettingsFolder full;
    KVGroundControlManager::checkAppStatusForced(true);
    ASSERT_TRUE(answered(1));
    auto alert = router_->presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), shown + "\n\n" + notKeptLine());
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& line) {
      return line.find("The required update could not be kept for the next start") != std::string::npos;
    }));
    // The store page's failure is told beside it, and goes with the next press's success.
    bool opens = false;
    ui::Application::shared().setAnsweringSystemOpener(
        [&opens](const std::string&, ui::Application::OpenCompletion opened) { opened(opens); });
    ASSERT_TRUE(alert->chooseAction("Update"));
    loop.drain();
    EXPECT_EQ(alert->message(), shown + "\n\n" + notKeptLine() + "\n\n" +
                                    KVLocalizedFormat("general_update_general_app_update_open_failed", {kLink}));
    opens = true;
    ASSERT_TRUE(alert->chooseAction("Update"));
    loop.drain();
    EXPECT_EQ(alert->message(), shown + "\n\n" + notKeptLine());
    // Still full at the retry: it still says so.
    EXPECT_TRUE(askedAfter(90, 1));
    EXPECT_EQ(router_->presentedAlert(), alert);
    EXPECT_EQ(alert->message(), shown + "\n\n" + notKeptLine());
  }
  capture.end();
  // Room again: the next retry saves it before it asks, whatever the answer (this one says
  // nothing of updates), and the block stops saying it is not kept.
  auto alert = router_->presentedAlert();
  sandbox().script("GET", "mx/v1/mobile/groundcontrol", sandbox::Fault::withStatus(200, ""));
  EXPECT_TRUE(askedAfter(90, 1));
  EXPECT_EQ(router_->presentedAlert(), alert);
  EXPECT_EQ(alert->message(), shown);
  auto& defaults = foundation::UserDefaults::standard();
  foundation::UserDefaults reread(defaults.domain(), defaults.filePath());
  EXPECT_EQ(reread.object(kRequiredUpdateBlock), (Json{{"version", "99.0.0"}, {"message", "Go."}, {"link", kLink}}));
  nextRun();
  EXPECT_TRUE(KVGroundControlManager::showStoredBlock());
}

// A kept required update whose check cannot be asked (no country known yet): it is asked again
// 90 s later, once it can be.
TEST_F(KVGroundControlTest, AKeptRequiredUpdateWhoseCheckCannotBeAskedIsAskedAgainLater) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock(kNow);
  KVConfigurationManager::sharedMananger().setAppCountry(nullptr);
  ASSERT_TRUE(KVBasicStore::setNilObject(Json{{"version", "99.0.0"}}, kRequiredUpdateBlock));
  ASSERT_TRUE(KVGroundControlManager::showStoredBlock());
  answer({{"force_version", "3.4.1"}});
  KVGroundControlManager::checkAppStatusForced(false);
  EXPECT_TRUE(askedAfter(90, 0)) << "nothing can be asked without a country";
  KVBasicStore::setNilString(std::string("US"), kCountryStoreKey);
  EXPECT_TRUE(askedAfter(90, 1));
  loop.advance(1);
  EXPECT_FALSE(KVApplicationBlock::isUp());
  EXPECT_FALSE(kept());
}

// What a later run finds in the store: a block only while this version is older than the one it
// names; one for this version or an older one (the application was updated since) is forgotten;
// one that cannot be read shows nothing and makes the check due at once.
TEST_F(KVGroundControlTest, AKeptRequiredUpdateHoldsOnlyForAnOlderVersion) {
  struct Case {
    const char* what;
    Json value;
    bool shown;
    bool keptAfter;
  };
  const std::vector<Case> cases = {
      {"a newer version", {{"version", "3.4.2"}, {"link", kLink}}, true, true},
      {"a much newer version", {{"version", "99.0.0"}, {"message", 7}}, true, true},
      {"this version", {{"version", "3.4.1"}}, false, false},
      {"an older version", {{"version", "3.0.0"}, {"message", "m"}}, false, false},
      {"an unreadable version", {{"version", "v4"}}, false, true},
      {"no version", {{"message", "m"}}, false, true},
      {"not an object", "99.0.0", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    nextRun();
    ASSERT_TRUE(KVBasicStore::setNilObject(c.value, kRequiredUpdateBlock));
    EXPECT_EQ(KVGroundControlManager::showStoredBlock(), c.shown);
    EXPECT_EQ(router_->presentedAlert() != nullptr, c.shown);
    EXPECT_EQ(KVApplicationBlock::isUp(), c.shown);
    EXPECT_EQ(KVGroundControlManager::hasStoredBlock(), c.keptAfter);
  }

  // The unreadable one left: the check is due although the last one was just now, and its
  // answer decides.
  foundation::RunLoop::main().useManualClock(kNow);
  KVBasicStore::setNilNumber(kNow, kLastAppStatusTimeInterval);
  answer({{"force_version", "3.0.0"}});
  KVGroundControlManager::checkAppStatusForced(false);
  ASSERT_TRUE(answered(1));
  EXPECT_FALSE(KVGroundControlManager::hasStoredBlock());
  EXPECT_FALSE(router_->presentedAlert());
}

TEST_F(KVGroundControlTest, ExperimentsOfTheAnswerReachTheStore) {
  sandbox().data().update([](Json& data) {
    data["groundControl"]["update"] = Json::object();
    data["groundControl"]["experiments"] =
        Json::array({{{"experiment", "mx-app-example"}, {"variant", "B"}, {"bucket", 12}},
                     {{"experiment", "mx-app-unknown"}, {"variant", "C"}, {"bucket", 1}}});
  });
  checkAndWait();
  ASSERT_EQ(MTGroundControl::sharedInstance().experiments().size(), 1u);
  EXPECT_EQ(MTGroundControl::sharedInstance().experiments()[0]->variant(), "B");
  EXPECT_EQ(foundation::UserDefaults::standard().object("experiments"),
            Json::array({{{"experiment", "mx-app-example"}, {"variant", "B"}, {"bucket", 12}}}));
}

TEST_F(KVGroundControlTest, TheRequestCarriesItsKeysWithoutAuthorisation) {
  restoreLogin();
  checkAndWait();
  const auto requests = sandbox().requests("GET", "mx/v1/mobile/groundcontrol");
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.queryKeys(), (std::vector<std::string>{"client_id", "country", "device_id", "environment", "user_id"}));
  EXPECT_EQ(request.queryValue("client_id"), "merchant-companion-linux");
  EXPECT_EQ(request.queryValue("country"), "US");
  EXPECT_EQ(request.queryValue("environment"), "ios-merchant");
  EXPECT_EQ(request.queryValue("user_id"), "900001");
  EXPECT_FALSE(request.header("Authorization"));
  EXPECT_FALSE(request.header("X-Request-Id"));
}

TEST_F(KVGroundControlTest, WithoutUserOrCountryInMemoryTheStoredValuesOrNothingAreSent) {
  KVConfigurationManager::sharedMananger().setAppCountry(nullptr);
  // No user known at all: no "user_id"; a stored country identifier stands in for the country.
  KVBasicStore::setNilString(std::string("US"), kCountryStoreKey);
  checkAndWait();
  auto requests = sandbox().requests("GET", "mx/v1/mobile/groundcontrol");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].queryKeys(), (std::vector<std::string>{"client_id", "country", "device_id", "environment"}));
  EXPECT_EQ(requests[0].queryValue("country"), "US");

  // No country anywhere: no request and no answer; the time is stored all the same.
  KVBasicStore::setNilString(std::optional<std::string>(), kCountryStoreKey);
  auto client = KVAPI::groundControlClient();
  ASSERT_TRUE(client);
  bool called = false;
  client->getGroundControlWithOnCompletion([&](const auto&, const auto&) { called = true; });
  KVGroundControlManager::checkAppStatusForced(true);
  EXPECT_GT(storedTime(kLastAppStatusTimeInterval), 0);
  foundation::RunLoop::main().drain();
  EXPECT_FALSE(called);
  EXPECT_EQ(sandbox().requests("GET", "mx/v1/mobile/groundcontrol").size(), 1u);
}

TEST_F(KVGroundControlTest, TheClientReadsAnswersOfAnyShape) {
  auto client = KVAPI::groundControlClient();
  ASSERT_TRUE(client);
  EXPECT_EQ(client->groundControlInfoFromResponse(std::nullopt)->updateType(), 0);
  EXPECT_EQ(client->groundControlInfoFromResponse(Json::array())->updateType(), 0);
  EXPECT_FALSE(client->groundControlInfoFromResponse(Json::array())->experiments());
  const auto info = client->groundControlInfoFromResponse(
      Json{{"update", {{"force_version", 4}, {"suggest_version", "3.4.2"}, {"suggest_message", "m"}}},
           {"experiments", "not a list"}});
  EXPECT_EQ(info->updateType(), 1);
  EXPECT_EQ(info->updateMessage(), "m");
  EXPECT_FALSE(info->updateLink());
  EXPECT_FALSE(info->experiments());

  // Whether the answer says something of updates: the update part, an object, each version it
  // names readable (a version absent, null or empty is none: nothing is forced).
  const struct {
    std::optional<Json> answer;
    bool read;
  } said[] = {
      {std::nullopt, false},
      {Json(nullptr), false},
      {Json::array(), false},
      {Json::object(), false},
      {Json{{"update", nullptr}}, false},
      {Json{{"update", Json::array()}}, false},
      {Json{{"update", "none"}}, false},
      {Json{{"update", Json::object()}}, true},
      {Json{{"update", {{"force_version", nullptr}}}}, true},
      {Json{{"update", {{"force_version", ""}, {"suggest_version", ""}}}}, true},
      {Json{{"update", {{"force_message", "Go."}}}}, true},
      {Json{{"update", {{"force_version", "99.0"}}}}, false},
      {Json{{"update", {{"force_version", 4}, {"suggest_version", "3.4.2"}}}}, false},
      {Json{{"update", {{"force_version", "3.4.1"}, {"suggest_version", "4"}}}}, false},
      {Json{{"update", {{"force_version", "3.4.1"}, {"suggest_version", ""}}}}, true},
      {Json{{"update", {{"force_version", "3.4.1"}}}}, true},
      {Json{{"update", {{"force_version", nullptr}, {"suggest_version", "3.4.0"}}}}, true},
      {Json{{"update", {{"force_version", "99.0.0"}, {"suggest_version", "99.1.0"}}}}, true},
  };
  for (const auto& c : said) {
    SCOPED_TRACE(c.answer ? c.answer->dump() : "(no body)");
    EXPECT_EQ(client->groundControlInfoFromResponse(c.answer)->updateRead(), c.read);
  }
}

}  // namespace
