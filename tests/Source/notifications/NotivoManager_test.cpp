#include "Source/notifications/NotivoManager.h"

#include <gtest/gtest.h>

#include <memory>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVAuthAPIClient.h"
#include "Source/backend/KVBackEndClock.h"
#include "Source/backend/KVMessageAPIClient.h"
#include "Source/backend/KVRequestDoor.h"
#include "Source/backend/KVTokenRenewal.h"
#include "Source/notifications/KVPushRegistrationManager.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/MTNotificationManager.h"
#include "platform/net/DataTask.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Interaction.h"
#include "platform/services/CrashReporter.h"
#include "tests/Source/notifications/NotificationsFixture.h"
#include "tests/support/RaiseBlock.h"
#include "tests/support/ScopedLogSink.h"

namespace notifications_test {
namespace {

foundation::Json push(const foundation::Json& channels) { return {{"g", {{"channels", channels}}}}; }

// A notification's module that writes down that it was prepared (a module prepares by asking for
// its data) and built, and that keeps its presentation block until its answer comes when told to.
class NotifiedModule : public router_test::FeaturePresenter {
 public:
  NotifiedModule(router_test::Calls calls, bool waits)
      : FeaturePresenter("MTPaymentHistoryViewController", calls), calls_(std::move(calls)), waits_(waits) {}
  void preparePresenterWithViewPresentationBlock(PresentationBlock block) override {
    calls_->push_back("prepare:MTPaymentHistoryViewController");
    if (waits_) {
      held = std::move(block);
    } else if (block) {
      block();
    }
  }
  PresentationBlock held;

 private:
  router_test::Calls calls_;
  bool waits_;
};

// The registrations as a push reads them: a gate and the back end's latest time, as the test sets;
// with `canAsk`, reads of the back end's time that the test ends.
class GateStub : public KVPushRegistrationManagerProtocol {
 public:
  void registerForRemoteNotifications() override {}
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<unsigned char>&) override {}
  void didFailToRegisterForRemoteNotificationsWithError(const foundation::DomainError&) override {}
  void registerForNotificationChannels() override {}
  KVPushGate pushGate() const override { return gate; }
  std::optional<double> latestBackEndTime() const override { return latest; }
  std::optional<double> earliestBackEndTime() const override { return earliest; }
  bool heardBackEndSince(double) const override { return heard; }
  bool canAskBackEndTime() const override { return canAsk; }
  bool askBackEndTime(std::function<void(KVBackEndTimeRead)> ended) override {
    if (!canAsk) return false;
    reads.push_back(std::move(ended));
    return true;
  }
  // The oldest read on its way ends so.
  void endRead(KVBackEndTimeRead read) {
    ASSERT_FALSE(reads.empty()) << "no read was asked";
    auto ended = std::move(reads.front());
    reads.erase(reads.begin());
    ended(read);
  }

  KVPushGate gate;
  std::optional<double> latest;
  std::optional<double> earliest;
  bool canAsk = false;
  bool heard = true;
  std::vector<std::function<void(KVBackEndTimeRead)>> reads;
};

class NotivoManagerTest : public NotificationsFixture {
 protected:
  void SetUp() override {
    NotificationsFixture::SetUp();
    restoreLogin();
    observer_ = foundation::NotificationCenter::defaultCenter().addObserver(
        MTAppDidReceiveNotification, [this](const foundation::Notification&) { calls_->push_back("posted"); });
  }
  void TearDown() override {
    foundation::NotificationCenter::defaultCenter().removeObserver(observer_);
    NotificationsFixture::TearDown();
  }

  std::unique_ptr<NotivoManager> makeManager() {
    managers_.clear();
    auto calls = calls_;
    auto* managers = &managers_;
    return std::make_unique<NotivoManager>([calls, managers](const std::string& channel) {
      auto manager = std::make_shared<RecordingPushManager>(channel, calls);
      (*managers)[channel] = manager;
      return manager;
    });
  }
  // (completion result, calls of this push)
  int deliver(NotivoManager& manager, const foundation::Json& payload,
              ui::ApplicationState state = ui::ApplicationState::Active) {
    calls_->clear();
    // Shared with the completion: one that came later would come after this call.
    struct Completed {
      int result = -1;
      int times = 0;
    };
    auto completed = std::make_shared<Completed>();
    manager.didReceiveRemoteNotification(payload, state, [completed](int r) {
      completed->result = r;
      ++completed->times;
    });
    EXPECT_EQ(completed->times, 1);
    return completed->result;
  }
  std::string at(const std::string& what, const std::string& channel) {
    return what + ":" + channel + "@" + std::to_string(managers_.at(channel)->id());
  }

  std::map<std::string, std::shared_ptr<RecordingPushManager>> managers_;
  foundation::ObserverToken observer_;
};

TEST_F(NotivoManagerTest, ChannelSelectionActsOnStrictlyNewerTimesInTableOrder) {
  auto manager = makeManager();
  ASSERT_EQ(deliver(*manager, push({{"BOOKING", 100}, {"PAYMENT", 200}})), 0);
  EXPECT_EQ(*calls_, (std::vector<std::string>{"posted", at("foreground", "BOOKING"), at("foreground", "PAYMENT")}));

  struct Case {
    const char* name;
    foundation::Json channels;
    int result;
    std::vector<std::string> acting;
  };
  const std::vector<Case> cases = {
      {"equal time", {{"BOOKING", 100}}, 1, {}},
      {"newer payment, older booking", {{"PAYMENT", 250.5}, {"BOOKING", 50}}, 0, {"PAYMENT"}},
      {"two review channels, in table order", {{"REVIEW_SAD", 300}, {"REVIEW_HAPPY", 301}}, 0, {"REVIEW_HAPPY", "REVIEW_SAD"}},
      {"the same push again", {{"REVIEW_SAD", 300}, {"REVIEW_HAPPY", 301}}, 1, {}},
      {"a time as text counts as 0", {{"DEAL_CAP", "400"}}, 1, {}},
      {"unknown names are ignored", {{"booking", 999}, {"OTHER", 999}}, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(deliver(*manager, push(c.channels)), c.result);
    std::vector<std::string> expected;
    if (!c.acting.empty()) expected.push_back("posted");
    for (const auto& channel : c.acting) expected.push_back(at("foreground", channel));
    EXPECT_EQ(*calls_, expected);
  }
  // The three review channels have three managers.
  EXPECT_NE(managers_.at("REVIEW_HAPPY"), managers_.at("REVIEW_SAD"));
  EXPECT_NE(managers_.at("REVIEW_HAPPY"), managers_.at("REVIEW_NEUTRAL"));
  EXPECT_EQ(foundation::UserDefaults::standard().doubleValue(NotivoManager::kTimestampKey), 301);
}

TEST_F(NotivoManagerTest, MalformedPayloadsActOnNothingAndStoreNothing) {
  auto manager = makeManager();
  for (const auto& payload : std::vector<foundation::Json>{
           {}, {{"g", 1}}, {{"g", {{"channels", "BOOKING"}}}}, {{"x", {{"channels", {{"BOOKING", 5}}}}}}}) {
    SCOPED_TRACE(payload.dump());
    EXPECT_EQ(deliver(*manager, payload), 1);
    EXPECT_TRUE(calls_->empty());
  }
  EXPECT_FALSE(foundation::UserDefaults::standard().object(NotivoManager::kTimestampKey));
}

TEST_F(NotivoManagerTest, InactiveAndBackgroundGoToTheBackgroundPathAndEveryOtherStateToTheForeground) {
  auto manager = makeManager();
  double time = 10;
  for (const auto& [state, path] : std::vector<std::pair<ui::ApplicationState, std::string>>{
           {ui::ApplicationState::Inactive, "background"},
           {ui::ApplicationState::Background, "background"},
           {ui::ApplicationState::Active, "foreground"},
           {static_cast<ui::ApplicationState>(7), "foreground"}}) {
    time += 1;
    EXPECT_EQ(deliver(*manager, push({{"PAYMENT", time}}), state), 0);
    EXPECT_EQ(*calls_, (std::vector<std::string>{"posted", at(path, "PAYMENT")}));
  }
}

TEST_F(NotivoManagerTest, EachChannelKeepsItsOwnTimeAcrossARestart) {
  {
    auto manager = makeManager();
    ASSERT_EQ(deliver(*manager, push({{"PAYMENT", 500}})), 0);
    ASSERT_EQ(deliver(*manager, push({{"BOOKING", 200}})), 0);
  }
  // After a restart an older booking time than the payment's still acts: no push is lost
  // because another channel was newer.
  auto restarted = makeManager();
  EXPECT_EQ(restarted->channels()[0].lastHandled, 200);
  EXPECT_EQ(restarted->channels()[1].lastHandled, 500);
  EXPECT_EQ(deliver(*restarted, push({{"BOOKING", 300}, {"PAYMENT", 500}})), 0);
  EXPECT_EQ(*calls_, (std::vector<std::string>{"posted", at("foreground", "BOOKING")}));
  EXPECT_EQ(deliver(*restarted, push({{"BOOKING", 200}})), 1);
  // reset() forgets every channel's time.
  restarted->reset();
  auto fresh = makeManager();
  for (const auto& channel : fresh->channels()) EXPECT_EQ(channel.lastHandled, 0) << channel.name;
}

TEST_F(NotivoManagerTest, WithoutARestoredSessionTheGateStaysClosedAndTheStateIsLoggedWithoutTheToken) {
  // The stored login values say "administrator with a token", but they do not decide.
  KVConfigurationManager::sharedMananger().configuration()->setAppUser(nullptr);
  services::CrashReporter::shared().resetForTesting();
  auto manager = makeManager();
  EXPECT_EQ(deliver(*manager, push({{"PAYMENT", 10}})), 1);
  EXPECT_TRUE(calls_->empty());
  const auto errors = services::CrashReporter::shared().recordedErrors();
  ASSERT_EQ(errors.size(), 1u);
  const std::string recorded = errors.back().dump();
  EXPECT_NE(recorded.find("MissingConfiguration"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("No TOKEN"), std::string::npos) << recorded;
  for (const auto& token : sandbox().issuedTokens()) EXPECT_EQ(recorded.find(token), std::string::npos);
  // A local notification does not consult the gate, and logs nothing.
  ui::LocalNotification opened;
  opened.userInfo = {{"channel", "PAYMENT"}};
  manager->didReceiveLocalNotification(opened);
  EXPECT_EQ(services::CrashReporter::shared().recordedErrors().size(), 1u);
  services::CrashReporter::shared().resetForTesting();
}

TEST_F(NotivoManagerTest, TheGateNeedsANonStaffAdministratorWithAToken) {
  struct Case {
    const char* name;
    long accessLevel;
    bool staff;
    bool acts;
  };
  double time = 1;
  for (const auto& c : std::vector<Case>{{"administrator", 1, false, true},
                                         {"redemption only", 2, false, false},
                                         {"staff mode", 1, true, false}}) {
    SCOPED_TRACE(c.name);
    StoredLogin login;
    login.accessLevel = c.accessLevel;
    login.staffMode = c.staff;
    KVConfigurationManager::sharedMananger().configuration()->setAppUser(nullptr);
    restoreLogin(login);
    auto manager = makeManager();
    time += 1000;
    EXPECT_EQ(deliver(*manager, push({{"PAYMENT", time}})), c.acts ? 0 : 1);
  }
}

TEST_F(NotivoManagerTest, AnOpenedLocalNotificationGoesToItsChannelsManagerOnly) {
  auto manager = makeManager();
  struct Case {
    foundation::Json info;
    std::vector<std::string> calls;
  };
  for (const auto& c : std::vector<Case>{{{{"channel", "DEAL_CAP"}}, {"posted", "tap:DEAL_CAP"}},
                                         {{{"channel", "booking"}}, {}},
                                         {{{"channel", 3}}, {}},
                                         {foundation::Json::object(), {}}}) {
    SCOPED_TRACE(c.info.dump());
    calls_->clear();
    ui::LocalNotification notification;
    notification.userInfo = c.info;
    manager->didReceiveLocalNotification(notification);
    EXPECT_EQ(*calls_, c.calls);
  }
}

// While a block holds the application (here the required update), a push fetches and shows
// nothing, and neither a tapped notification nor a tapped banner opens anything; the push waits,
// and is told once the block lifts; on both idioms.
TEST_F(NotivoManagerTest, OverABlockNoPushNoTappedNotificationAndNoTappedBannerOpensAnything) {
  double time = 20;
  for (const auto idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Phone ? "phone" : "tablet");
    loggedInWithDashboard(idiom);
    auto manager = makeManager();
    // A banner up before the block came.
    time += 10;
    EXPECT_EQ(deliver(*manager, push({{"PAYMENT", time}})), 0);
    auto payments = managers_.at("PAYMENT");
    payments->PushManager::handleNotificationInForeground(std::nullopt, "PAYMENT");
    settle(0.1);
    ASSERT_FALSE(banners().empty());

    auto block = Alert::initWithTitle(std::string("Update"), std::string("This version can no longer be used."),
                                      std::nullopt, {}, std::vector<std::string>{"Update"}, {});
    ASSERT_TRUE(KVApplicationBlock::show(KVApplicationBlock::Kind::requiredUpdate, block));
    settle(0.1);
    ASSERT_EQ(ui::Interaction::visibleAlert(), block->controller());
    settle(InAppNotification::kSlideDuration);
    EXPECT_TRUE(banners().empty()) << "the banner is not left beneath the block";

    calls_->clear();
    std::vector<int> results;
    for (const auto state : {ui::ApplicationState::Active, ui::ApplicationState::Background}) {
      time += 1;
      manager->didReceiveRemoteNotification(push({{"PAYMENT", time}, {"DEAL_CAP", time}}), state,
                                            [&results](int r) { results.push_back(r); });
    }
    EXPECT_TRUE(results.empty()) << "a push under the block was judged";
    EXPECT_EQ(manager->waitingPushes(), 2u);
    // Another reason to judge the waiting ones again does not tell them over the block.
    foundation::NotificationCenter::defaultCenter().post(KVPushRegistrationsDidChangeNotification);
    settle(0.1);
    EXPECT_EQ(*calls_, std::vector<std::string>{});
    ui::LocalNotification opened;
    opened.userInfo = {{"channel", "PAYMENT"}};
    manager->didReceiveLocalNotification(opened);
    for (const auto& banner : banners()) ui::Interaction::tap(banner);
    settle(0.1);
    EXPECT_EQ(callsStartingWith("tap:"), std::vector<std::string>{});
    EXPECT_EQ(ui::Interaction::visibleAlert(), block->controller());
    EXPECT_EQ(calls_->size(), 0u);

    // The lift tells them, in the order they came.
    ASSERT_TRUE(KVApplicationBlock::lift(KVApplicationBlock::Kind::requiredUpdate));
    settle(0.5);
    EXPECT_EQ(results, (std::vector<int>{0, 0}));
    EXPECT_EQ(manager->waitingPushes(), 0u);
    EXPECT_EQ(managers_.at("PAYMENT")->id(), payments->id());
    EXPECT_EQ(manager->channels()[1].lastHandled, time);
    KVApplicationBlock::reset();
    ui::Application::shared().reset();
  }
}

// The banner a push put up before the block came takes no tap that reaches it under the block, and
// a notification's module is neither prepared nor shown over the block, also when it was asked
// for before the block came and its answer comes under it; on both idioms.
TEST_F(NotivoManagerTest, OverABlockTheBannerAndTheNotificationsModuleOpenNothing) {
  double time = 20;
  for (const auto idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Phone ? "phone" : "tablet");
    loggedInWithDashboard(idiom);
    auto manager = makeManager();
    time += 10;
    EXPECT_EQ(deliver(*manager, push({{"PAYMENT", time}})), 0);
    managers_.at("PAYMENT")->PushManager::handleNotificationInForeground(std::nullopt, "PAYMENT");
    settle(0.1);
    ASSERT_FALSE(banners().empty());
    auto top = router_->activeModalViewController();
    ASSERT_TRUE(top);
    // Asked for before the block: its answer is on its way.
    auto early = std::make_shared<NotifiedModule>(calls_, true);
    PushManager::presentModuleOverViewController(early, top, false);
    ASSERT_TRUE(early->held);

    auto block = Alert::initWithTitle(std::string("Update"), std::string("This version can no longer be used."),
                                      std::nullopt, {}, std::vector<std::string>{"Update"}, {});
    ASSERT_TRUE(KVApplicationBlock::show(KVApplicationBlock::Kind::requiredUpdate, block));
    settle(0.1);
    ASSERT_EQ(ui::Interaction::visibleAlert(), block->controller());
    calls_->clear();

    // A press on the banner that reaches it as the block comes.
    for (const auto& banner : banners()) banner->didTapActionButton();
    // The module asked for now, and the answer of the one asked for before.
    PushManager::presentModuleOverViewController(std::make_shared<NotifiedModule>(calls_, false), top, true);
    auto answer = std::move(early->held);
    answer();
    settle(0.1);
    for (const char* made : {"tap:", "prepare:", "view:"}) EXPECT_EQ(callsStartingWith(made), std::vector<std::string>{});
    EXPECT_EQ(ui::Interaction::visibleAlert(), block->controller());
    EXPECT_FALSE(block->controller()->presentedViewController()) << "shown over the block";
    KVApplicationBlock::reset();
    ui::Application::shared().reset();
  }
}

// Pushes name no merchant: after a sign-out and a login, the back end may still send the login
// before's until it has let go of this device. A push that comes before the new registration is
// answered waits, and is dropped once that answer shows it was sent no later than the second the
// back end let go (dated before the sign-out here, so that a slow machine's second that ticks
// meanwhile changes nothing); one sent after the answer acts. The same login asking other channels held the device all along: a push
// that comes while that is asked acts at once.
TEST_F(NotivoManagerTest, AfterASignOutAPushActsOnlyWhenSentAfterTheNewRegistration) {
  auto registrations = std::make_shared<KVPushRegistrationManager>();
  KVPushRegistrationManagerProtocol::setShared(registrations);
  auto manager = makeManager();
  const auto sent = [] {
    std::vector<sandbox::RecordedRequest> found;
    for (const auto& request : sandbox().requests()) {
      if (request.method == "POST" && request.path.find("/registration") != std::string::npos) found.push_back(request);
    }
    return found;
  };
  const auto posted = [&sent] { return sent().size(); };
  registrations->didRegisterForRemoteNotificationsWithDeviceToken({0x05, 0x06});
  ASSERT_TRUE(waitFor([&] { return posted() == 1 && net::DataTask::awaitedTaskCount() == 0; }));
  foundation::RunLoop::main().drain();
  ASSERT_EQ(posted(), 1u);
  const std::string path = sent().at(0).path;
  backEndMovesOn();
  EXPECT_EQ(deliver(*manager, push({{"BOOKING", backEndNow()}})), 0) << "the business it was registered for";

  for (const bool signOut : {false, true}) {
    SCOPED_TRACE(signOut ? "a sign-out and a login" : "the same login asking other channels");
    const double beforeTheLetGo = backEndNow();
    if (signOut) {
      registrations->unregisterForNotificationChannels();
      MTNotificationManager::postUserDidSignOutNotification();
      ASSERT_TRUE(waitFor([&] { return net::DataTask::awaitedTaskCount() == 0; }));
      KVAPI::authClient()->logout();
      restoreLogin();
    }
    // The registration (other channels here) is held by the back end.
    currentMerchant()->setBookingsEnabledValue(!currentMerchant()->bookingsEnabledValue());
    sandbox().script("POST", path, sandbox::Fault::held());
    const auto before = posted();
    registrations->registerForNotificationChannels();
    ASSERT_TRUE(waitFor([&] { return sandbox().heldRequests() == 1; }));
    calls_->clear();
    auto result = std::make_shared<int>(-1);
    manager->didReceiveRemoteNotification(push({{"BOOKING", signOut ? beforeTheLetGo : backEndNow()}}),
                                          ui::ApplicationState::Active,
                                          [result](int r) { *result = r; });
    if (signOut) {
      EXPECT_EQ(*result, -1) << "judged before the registration was answered";
      EXPECT_EQ(manager->waitingPushes(), 1u);
    } else {
      EXPECT_EQ(*result, 0) << "the business holding the device lost its push";
    }
    sandbox().releaseHeld();
    ASSERT_TRUE(waitFor([&] { return posted() == before + 1 && net::DataTask::awaitedTaskCount() == 0 && *result != -1; }));
    if (signOut) {
      EXPECT_EQ(*result, 1) << "a push sent before the registration's answer acted";
      EXPECT_TRUE(calls_->empty()) << "a push of the login before acted";
    }
    backEndMovesOn();
    EXPECT_EQ(deliver(*manager, push({{"BOOKING", backEndNow()}})), 0);
    EXPECT_EQ(*calls_, (std::vector<std::string>{"posted", at("foreground", "BOOKING")}));
  }
}

// A sign-out made while a block holds the requests: its withdrawal of this device's registration
// acts for no business, so it passes the block at once, once, with the token and for the business
// it was made for; the other requests of that login are never sent, and their callers hear so
// once the block is lifted.
TEST_F(NotivoManagerTest, ASignOutsWithdrawalPassesABlockTheLoginsOtherRequestsNeverGo) {
  auto registrations = std::make_shared<KVPushRegistrationManager>();
  KVPushRegistrationManagerProtocol::setShared(registrations);
  const auto sent = [] {
    std::vector<sandbox::RecordedRequest> found;
    for (const auto& request : sandbox().requests()) {
      if (request.method == "POST" && request.path.find("/registration") != std::string::npos) found.push_back(request);
    }
    return found;
  };
  registrations->didRegisterForRemoteNotificationsWithDeviceToken({0x05, 0x06});
  ASSERT_TRUE(waitFor([&] { return sent().size() == 1 && net::DataTask::awaitedTaskCount() == 0; }));
  foundation::RunLoop::main().drain();
  const auto registered = sent().at(0);
  ASSERT_NE(foundation::Json::parse(registered.body, nullptr, false).value("channels", ""), "");

  sandbox().clearRequests();
  keepRequiredUpdate(true);
  auto told = std::make_shared<std::vector<long>>();
  KVAPI::messageClient()->getMessagesPage(
      1, 10, [told](const auto&, const auto& error) { told->push_back(error ? error->code() : 0); });
  // What a sign-out does: the withdrawal first, then the login ends.
  registrations->unregisterForNotificationChannels();
  KVAPI::authClient()->logout();
  EXPECT_EQ(KVRequestDoor::heldCount(), 1u) << "the withdrawal waits for the block";
  ASSERT_TRUE(waitFor([&] { return sent().size() == 1 && net::DataTask::awaitedTaskCount() == 0; }));
  foundation::RunLoop::main().advance(600);
  foundation::RunLoop::main().drain();
  EXPECT_EQ(sandbox().requestCount(), 1u) << "the withdrawal alone leaves under the block";
  EXPECT_TRUE(told->empty());

  keepRequiredUpdate(false);
  EXPECT_EQ(KVRequestDoor::heldCount(), 0u);
  ASSERT_TRUE(waitFor([&] { return net::DataTask::awaitedTaskCount() == 0 && !told->empty(); }));
  foundation::RunLoop::main().drain();
  EXPECT_EQ(*told, std::vector<long>{KVTokenRenewal::loggedOutError().code()});
  ASSERT_EQ(sandbox().requestCount(), 1u) << "the withdrawal alone";
  const auto withdrawal = sent().at(0);
  EXPECT_EQ(withdrawal.path, registered.path) << "for the business it was made for";
  EXPECT_EQ(foundation::Json::parse(withdrawal.body, nullptr, false).value("channels", "?"), "");
  EXPECT_EQ(withdrawal.header("Authorization"), registered.header("Authorization")) << "with the login it was made for";
}

class PushTimesTest : public NotivoManagerTest {
 protected:
  void SetUp() override {
    NotivoManagerTest::SetUp();
    KVPushRegistrationManagerProtocol::setShared(gate_);
  }
  // Whether a push of the channel at `time` is told (its completion says whether it acted).
  bool told(NotivoManager& manager, const char* channel, double time) {
    return deliver(manager, push({{channel, time}})) == 0;
  }
  std::shared_ptr<GateStub> gate_ = std::make_shared<GateStub>();
};

// A push dated more than 5 minutes past the latest the back end's clock can read comes from a
// clock that ran ahead: dropped with its line, it moves no channel's time, and the stream handing
// it again (at a later start, before any answer) is dropped too. Before the back end's first Date a
// push waits for it. A channel's time so far ahead (told by a version that had no bound) comes
// down to that latest once an answer shows it: nothing told is told again, and the later pushes
// are told.
TEST_F(PushTimesTest, TimesAheadOfTheBackEndsClockSilenceNoChannel) {
  constexpr double kLatest = 8.2e8;
  std::vector<std::string> lines;
  ScopedLogSink capture([&lines](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
  const auto logged = [&lines](const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.find(text) != std::string::npos; });
  };
  auto manager = makeManager();
  gate_->canAsk = true;
  gate_->latest = kLatest;
  EXPECT_TRUE(told(*manager, "PAYMENT", kLatest - 10));
  EXPECT_TRUE(told(*manager, "PAYMENT", kLatest + NotivoManager::kAheadSeconds)) << "within the bound";
  EXPECT_FALSE(told(*manager, "PAYMENT", kLatest + 3600));
  EXPECT_TRUE(logged("Push dropped: the PAYMENT event is dated ahead of the back end's clock"));
  EXPECT_EQ(manager->channels()[1].lastHandled, kLatest + NotivoManager::kAheadSeconds) << "moved by a time ahead";
  lines.clear();
  EXPECT_FALSE(told(*manager, "PAYMENT", kLatest - 20));
  EXPECT_TRUE(logged("Push dropped: the PAYMENT event is not newer than the last one told")) << "dropped silently";

  // A later start, nothing heard yet: the push ahead handed again stays dropped.
  manager = makeManager();
  gate_->latest.reset();
  EXPECT_FALSE(told(*manager, "PAYMENT", kLatest + 3600));
  foundation::RunLoop::main().drain();
  EXPECT_TRUE(gate_->reads.empty());

  // A booking told by an earlier version from a back end whose clock ran a day ahead (nothing
  // bounded it then), that clock set right since.
  ASSERT_TRUE(foundation::UserDefaults::standard().setDouble(NotivoManager::channelTimestampKey("BOOKING"),
                                                             kLatest + 86400));
  manager = makeManager();
  auto result = std::make_shared<int>(-1);
  manager->didReceiveRemoteNotification(push({{"BOOKING", kLatest + 9}}), ui::ApplicationState::Active,
                                        [result](int r) { *result = r; });
  EXPECT_EQ(*result, 1) << "not newer than that channel's time: dropped before the first Date as before";
  manager->didReceiveRemoteNotification(push({{"BOOKING", kLatest + 86401}}), ui::ApplicationState::Active,
                                        [result](int r) { *result = r; });
  EXPECT_EQ(*result, 1) << "judged before the back end's first Date";
  foundation::RunLoop::main().drain();
  ASSERT_EQ(gate_->reads.size(), 1u) << "its time was not asked";
  // The back end's newest answer read kLatest + 8; the latest its clock can read is a little later.
  gate_->latest = kLatest + 10;
  gate_->earliest = kLatest + 8;
  gate_->endRead(KVBackEndTimeRead::dated);
  EXPECT_EQ(*result, 1);
  EXPECT_TRUE(logged("Push dropped: the BOOKING event is dated ahead of the back end's clock"));
  EXPECT_EQ(manager->channels()[0].lastHandled, kLatest + 8) << "the channel stays silent until that clock catches up";
  EXPECT_FALSE(told(*manager, "BOOKING", kLatest + 86400)) << "told twice";
  EXPECT_TRUE(told(*manager, "BOOKING", kLatest + 9));
  manager = makeManager();
  gate_->latest.reset();
  gate_->earliest.reset();
  EXPECT_FALSE(told(*manager, "BOOKING", kLatest + 86400)) << "told twice at a later start";
  EXPECT_FALSE(told(*manager, "BOOKING", kLatest + 9));
  foundation::RunLoop::main().drain();
  EXPECT_TRUE(gate_->reads.empty()) << "a read asked for pushes dropped at once";
}

// Where no read of the back end's time can be asked, a push is judged in the call with what is
// known of its clock, with one line: told before its first Date, dropped when dated past it. One
// dated past this machine's own clock before any Date is not told on no word: it waits, asks no
// read, and the back end's next Date judges it.
TEST_F(PushTimesTest, WithNoReadToAskAPushIsJudgedInTheCall) {
  const double machineNow = foundation::RunLoop::main().now();
  std::vector<std::string> lines;
  ScopedLogSink capture([&lines](foundation::LogLevel, const std::string& line) {
    if (line.find("cannot be asked") != std::string::npos) lines.push_back(line);
  });
  auto manager = makeManager();
  gate_->heard = false;
  EXPECT_TRUE(told(*manager, "PAYMENT", machineNow));
  EXPECT_EQ(lines.size(), 1u);
  auto result = std::make_shared<int>(-1);
  manager->didReceiveRemoteNotification(push({{"PAYMENT", machineNow + 3600}}), ui::ApplicationState::Active,
                                        [result](int r) { *result = r; });
  foundation::RunLoop::main().advance(NotivoManager::kSecondsBetweenReads + 1);
  EXPECT_EQ(*result, -1) << "judged on no word of the back end";
  EXPECT_EQ(manager->waitingPushes(), 1u);
  EXPECT_EQ(manager->channels()[1].lastHandled, machineNow) << "a channel moved by a push past this machine's clock";
  // The back end's clock runs two hours ahead of this machine's: its first Date tells the push.
  const double kLatest = machineNow + 7200;
  gate_->latest = kLatest;
  gate_->earliest = kLatest;
  foundation::NotificationCenter::defaultCenter().post(KVBackEndClock::kDidHearNotification);
  foundation::RunLoop::main().drain();
  EXPECT_EQ(*result, 0);
  EXPECT_EQ(lines.size(), 1u) << "a Date heard: nothing to say";
  EXPECT_TRUE(told(*manager, "PAYMENT", kLatest + 1)) << "within the bound: nothing to say";
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_FALSE(told(*manager, "PAYMENT", kLatest + 3600));
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(manager->waitingPushes(), 0u);
}

// The bound is exclusive: a push sent at it is the business's before, one after it is this one's.
TEST_F(PushTimesTest, APushAtItsBoundIsDroppedAndOneAfterItIsTold) {
  auto manager = makeManager();
  gate_->gate = {KVPushGate::State::open, 1000};
  EXPECT_FALSE(told(*manager, "PAYMENT", 1000));
  EXPECT_FALSE(told(*manager, "PAYMENT", 999.5));
  EXPECT_TRUE(told(*manager, "PAYMENT", 1000.25));
}

// At most 32 pushes wait, for the gate or for the back end's first Date; past that the oldest goes
// (its fetch ends), and those left are judged in the order they came once what they wait for comes.
TEST_F(PushTimesTest, AtMost32PushesWaitAndTheOldestGoes) {
  for (const bool forTheGate : {true, false}) {
    SCOPED_TRACE(forTheGate ? "waiting for the gate" : "waiting for the back end's first Date");
    auto manager = makeManager();
    manager->reset();
    gate_->canAsk = !forTheGate;
    gate_->latest.reset();
    gate_->reads.clear();
    gate_->gate = forTheGate ? KVPushGate{KVPushGate::State::undecided, 0, "a test"} : KVPushGate{KVPushGate::State::open, 99};
    auto results = std::make_shared<std::vector<int>>(NotivoManager::kMostWaitingPushes + 1, -1);
    for (std::size_t i = 0; i < results->size(); ++i) {
      manager->didReceiveRemoteNotification(push({{"PAYMENT", 100.0 + static_cast<double>(i)}}),
                                            ui::ApplicationState::Active, [results, i](int r) { (*results)[i] = r; });
    }
    EXPECT_EQ(manager->waitingPushes(), NotivoManager::kMostWaitingPushes);
    EXPECT_EQ(results->front(), 1) << "the oldest was not the one dropped";
    EXPECT_EQ(std::count(results->begin(), results->end(), -1), static_cast<long>(NotivoManager::kMostWaitingPushes));

    calls_->clear();
    if (forTheGate) {
      gate_->gate = {KVPushGate::State::open, 100.5};
      foundation::NotificationCenter::defaultCenter().post(KVPushRegistrationsDidChangeNotification);
    } else {
      foundation::RunLoop::main().drain();
      EXPECT_EQ(gate_->reads.size(), 1u) << "one read serves them all";
      gate_->latest = 200;
      gate_->endRead(KVBackEndTimeRead::dated);
    }
    EXPECT_EQ(manager->waitingPushes(), 0u);
    EXPECT_EQ(std::count(results->begin() + 1, results->end(), 0), static_cast<long>(NotivoManager::kMostWaitingPushes));
    EXPECT_EQ(manager->channels()[1].lastHandled, 100.0 + NotivoManager::kMostWaitingPushes);
  }
}

}  // namespace
}  // namespace notifications_test
