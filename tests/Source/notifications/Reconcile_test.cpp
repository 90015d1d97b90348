// What the back end holds for this device is reconciled with what the logins here want: a request
// given up unanswered may still land, so once it could have the wanted state goes once more (in
// the run or at the next start, whatever later requests and clocks say); a push counts only while
// no other business may hold the device; a refused token is renewed once; retries wait, doubling,
// a bounded number of times; businesses never wait for each other. Against the sandbox, on the
// manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVAPIClient.h"
#include "Source/backend/KVAuthAPIClient.h"
#include "Source/backend/KVBackEndClock.h"
#include "Source/backend/KVMessageAPIClient.h"
#include "Source/backend/KVRequestDoor.h"
#include "Source/notifications/KVPushRegistrationManager.h"
#include "Source/notifications/KVPushRegistrationRecord.h"
#include "Source/notifications/NotivoManager.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/DataTask.h"
#include "tests/Source/notifications/WithdrawalFixture.h"
#include "tests/support/RaiseBlock.h"
#include "tests/support/ScopedLogSink.h"

namespace notifications_test {
namespace {

using Manager = KVPushRegistrationManager;

// A laptop's sleep with the application open, longer than a push may be dated ahead.
constexpr std::int64_t kSleepSeconds = 400;

class ReconcileTest : public WithdrawalFixture {
 protected:
  void TearDown() override {
    KVConfigurationManager::sharedMananger().setStoredLoginSetAside(false);
    WithdrawalFixture::TearDown();
  }

  static StoredLogin harbourLogin(const char* merchantId, std::optional<std::string> token = std::nullopt) {
    StoredLogin login;
    login.username = "manager@harbour.example";
    login.merchantId = merchantId;
    login.token = std::move(token);
    return login;
  }
  // Logged in on the idiom, this device registered for the login's business (answered); null when
  // it never was.
  std::shared_ptr<Manager> registeredOn(Idiom idiom, StoredLogin login = {}) {
    auto manager = loggedInWithRegistration(idiom, login);
    manager->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
    const std::string business = currentMerchant() ? currentMerchant()->uuid().value_or("") : "";
    if (business.empty() || !waitFor([&business] { return settled() && deviceRegisteredFor(business); })) {
      return nullptr;
    }
    return manager;
  }
  // Another login or business restored in memory, as a login or a change of business leaves it.
  // (Call it through ASSERT_NO_FATAL_FAILURE.)
  void choose(const StoredLogin& login) {
    configuration()->setAppUser(nullptr);
    restoreLogin(login);
    ASSERT_TRUE(currentMerchant()) << "the login was not restored";
  }
  // The business logged in now; empty when none is.
  static std::string merchantNow() { return currentMerchant() ? currentMerchant()->uuid().value_or("") : ""; }
  // What a sign-out does in code: the withdrawal asked, then the session ends.
  static void logOutInCode(Manager& manager) {
    manager.unregisterForNotificationChannels();
    KVAPI::authClient()->logout();
  }
  // A quit, and the next start (which has heard nothing of the back end's clock yet).
  static void restart(std::shared_ptr<Manager>& manager) {
    KVPushRegistrationManagerProtocol::setShared(nullptr);
    manager.reset();
    KVBackEndClock::reset();
    manager = std::make_shared<Manager>();
    KVPushRegistrationManagerProtocol::setShared(manager);
    manager->sendKeptWithdrawals();
  }
  // The next start, the platform's token handed over and its requests answered.
  static bool restartRegistered(std::shared_ptr<Manager>& manager) {
    restart(manager);
    manager->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
    settle(1);
    return waitFor(settled);
  }
  // The registrations (with channels) the back end heard for a business.
  static std::vector<sandbox::RecordedRequest> registrationsFor(const std::string& merchantUuid) {
    std::vector<sandbox::RecordedRequest> found;
    for (const auto& request : registrationPosts()) {
      if (!channelsOf(request).empty() && request.path.find(merchantUuid) != std::string::npos) {
        found.push_back(request);
      }
    }
    return found;
  }
  // A text of the record's entry of a business; empty when there is none.
  static std::string fieldOf(const std::string& merchantUuid, const char* key) {
    const auto entry = entryFor(merchantUuid);
    return entry.is_object() ? entry.value(key, std::string()) : std::string();
  }
  // "Log out" confirmed, and the screens gone to the login screen: a next login starts there.
  void logOutToLoginScreen(Idiom idiom) {
    ASSERT_NO_FATAL_FAILURE(confirmLogOut(idiom));
    ASSERT_TRUE(waitFor([] {
      settle(0.05);
      return ui::Interaction::find("login_email") != nullptr;
    })) << "no login screen";
  }
  static std::size_t tokenRequests() { return sandbox().requests("POST", "v2/oauth/access_token").size(); }
  static bool noTaskAwaited() { return net::DataTask::awaitedTaskCount() == 0; }
  // The request held by the back end is given up by the device: its whole deadline passes.
  static void giveUpHeld() {
    settle(KVAPIClient::kRequestDeadline + 1);
    ASSERT_TRUE(waitFor(noTaskAwaited)) << "never given up";
  }

  // Pushes, as the platform hands them over.
  std::unique_ptr<NotivoManager> pushReceiver() {
    auto calls = calls_;
    return std::make_unique<NotivoManager>(
        [calls](const std::string& channel) { return std::make_shared<RecordingPushManager>(channel, calls); });
  }
  // A PAYMENT push the back end sends now, as it comes: its result is 0 once it acted, 1 once it
  // was dropped, -1 while it waits to be told apart.
  static std::shared_ptr<int> paymentPush(NotivoManager& receiver) {
    auto result = std::make_shared<int>(-1);
    receiver.didReceiveRemoteNotification({{"g", {{"channels", {{"PAYMENT", backEndNow()}}}}}},
                                          ui::ApplicationState::Active, [result](int r) { *result = r; });
    return result;
  }

  // The push's result once it is judged (-1 when it never is): one that comes before the back
  // end's first Date of the run waits for a read of it.
  static int judged(const std::shared_ptr<int>& result) {
    (void)waitFor([&result] {
      settle(0.05);
      return *result != -1;
    });
    return *result;
  }
  // A push of the channel at `time` as it comes; its result as paymentPush gives it.
  static std::shared_ptr<int> pushAt(NotivoManager& receiver, const char* channel, double time) {
    auto result = std::make_shared<int>(-1);
    receiver.didReceiveRemoteNotification({{"g", {{"channels", {{channel, time}}}}}}, ui::ApplicationState::Active,
                                          [result](int r) { *result = r; });
    return result;
  }
  // Registered on the phone, pushes heard by `receiver`, and a payment sent at `toldAt` told; null
  // when never registered.
  std::shared_ptr<Manager> registeredWithAPaymentTold(std::unique_ptr<NotivoManager>& receiver, double& toldAt) {
    auto manager = registeredOn(Idiom::Phone);
    if (!manager) return nullptr;
    receiver = pushReceiver();
    backEndMovesOn();
    toldAt = backEndNow();
    EXPECT_EQ(*pushAt(*receiver, "PAYMENT", toldAt), 0) << "the payment told first";
    return manager;
  }
  // The same, then a quit and the next start, which has heard nothing of the back end's clock yet;
  // its pushes heard by a new `receiver`.
  std::shared_ptr<Manager> restartedAfterAPaymentTold(std::unique_ptr<NotivoManager>& receiver) {
    double toldAt = 0;
    auto manager = registeredWithAPaymentTold(receiver, toldAt);
    if (!manager) return nullptr;
    restart(manager);
    receiver = pushReceiver();
    return manager;
  }

  // A start that finds `record` stored; the lines it logged until its requests were answered.
  static std::shared_ptr<std::vector<std::string>> startWith(const foundation::Json& record) {
    auto lines = std::make_shared<std::vector<std::string>>();
    if (!KVBasicStore::setInKeyChainNilString(foundation::Secret(record.dump()), kPushRegistrationRecordStoreKey)) {
      ADD_FAILURE() << "the record was not stored";
      return lines;
    }
    ScopedLogSink capture([lines](foundation::LogLevel, const std::string& line) { lines->push_back(line); });
    auto start = std::make_shared<Manager>();
    start->sendKeptWithdrawals();
    settle(1);
    EXPECT_TRUE(waitFor(settled));
    return lines;
  }

  static bool warned(const std::shared_ptr<std::vector<std::string>>& lines, const std::string& part) {
    return std::any_of(lines->begin(), lines->end(),
                       [&part](const std::string& line) { return line.find(part) != std::string::npos; });
  }
};

// A withdrawal given up unanswered, then the same business wanted registered again and answered;
// then the old withdrawal reaches the back end. Once it could have landed, the registration goes
// once more and the device ends registered: after a log-out and a login, or a change of business
// and back within one login; in the run, or at the next start.
struct LateWithdrawalCase {
  const char* name;
  bool changeOfBusiness;
  bool atNextStart;
};

class LateWithdrawalTest : public ReconcileTest, public testing::WithParamInterface<LateWithdrawalCase> {};

TEST_P(LateWithdrawalTest, AWithdrawalThatLandsLateWithdrawsNothingLoggedInNow) {
  const LateWithdrawalCase c = GetParam();
  auto manager = registeredOn(Idiom::Phone, c.changeOfBusiness ? harbourLogin("10002") : StoredLogin{});
  ASSERT_TRUE(manager) << "never registered";
  const std::string business = merchantNow();
  ASSERT_FALSE(business.empty()) << "no business logged in";
  const std::string token = authorizationNow().substr(6);
  const std::string coffee = merchantUuidOf("10003");

  sandbox().script("POST", registrationPath(), sandbox::Fault::held());
  if (c.changeOfBusiness) {
    ASSERT_NO_FATAL_FAILURE(choose(harbourLogin("10003", token)));
    manager->registerForNotificationChannels();
    ASSERT_TRUE(waitFor([&] {
      return sandbox().heldRequests("registration") == 1 && deviceRegisteredFor(coffee) &&
             net::DataTask::awaitedTaskCount() == 1;
    })) << "the business left was not withdrawn, or the chosen one not registered";
  } else {
    ASSERT_NO_FATAL_FAILURE(logOutToLoginScreen(Idiom::Phone));
    ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("registration") == 1; }));
  }
  ASSERT_NO_FATAL_FAILURE(giveUpHeld());
  EXPECT_EQ(fieldOf(business, "wanted"), "withdrawn");
  EXPECT_TRUE(entryFor(business).contains("unknownUntil")) << "given up without a mark that it may still land";

  // The same business wanted again, and answered.
  if (c.changeOfBusiness) {
    ASSERT_NO_FATAL_FAILURE(choose(harbourLogin("10002", token)));
  } else {
    loginAgain();
  }
  manager->registerForNotificationChannels();
  ASSERT_TRUE(waitFor([&] {
    return registrationsFor(business).size() == 2 && noTaskAwaited() &&
           (!c.changeOfBusiness || withdrawalsFor(coffee).size() == 1);
  }));
  ASSERT_TRUE(deviceRegisteredFor(business));

  sandbox().releaseHeld();
  ASSERT_TRUE(waitFor([&] { return !deviceRegisteredFor(business) && settled(); })) << "the late one never landed";
  // A start registers at once what may have been undone while no run watched.
  const std::size_t atStart = c.atNextStart ? 1 : 0;
  if (c.atNextStart) restart(manager);
  settle(1);
  ASSERT_TRUE(waitFor(settled));
  EXPECT_EQ(registrationsFor(business).size(), 2u + atStart) << "before the withdrawal could have landed";
  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kMayLandSeconds));
  ASSERT_TRUE(waitFor(settled));
  EXPECT_EQ(registrationsFor(business).size(), 3u + atStart)
      << "not once more after the late withdrawal could have landed";
  EXPECT_TRUE(deviceRegisteredFor(business)) << "a late withdrawal let the login of now go";
  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kLongestRetrySeconds));
  EXPECT_EQ(registrationsFor(business).size(), 3u + atStart);
  EXPECT_EQ(fieldOf(business, "known"), "confirmed");
  EXPECT_FALSE(entryFor(business).contains("unknownUntil"));
  EXPECT_FALSE(entryFor(coffee).is_object());
}

INSTANTIATE_TEST_SUITE_P(Ways, LateWithdrawalTest,
                         testing::Values(LateWithdrawalCase{"LogOutAndInInTheRun", false, false},
                                         LateWithdrawalCase{"LogOutAndInAtTheNextStart", false, true},
                                         LateWithdrawalCase{"ChangeOfBusinessAndBackInTheRun", true, false},
                                         LateWithdrawalCase{"ChangeOfBusinessAndBackAtTheNextStart", true, true}),
                         [](const testing::TestParamInfo<LateWithdrawalCase>& info) {
                           return std::string(info.param.name);
                         });

// A quit while a registration is on its way (the merchant had logged out meanwhile): the next
// start withdraws at once, and once more after the registration could have landed, whether it
// lands before that start or after the start's first withdrawal.
class QuitOnItsWayTest : public ReconcileTest, public testing::WithParamInterface<bool> {};

TEST_P(QuitOnItsWayTest, AQuitWhileARegistrationIsOnItsWayKeepsItsMayStillLand) {
  const bool landsAfterTheStart = GetParam();
  std::shared_ptr<KVPushRegistrationManager> manager;
  std::string business;
  ASSERT_NO_FATAL_FAILURE(loggedInWithRegistrationHeld(manager, business));
  ASSERT_NO_FATAL_FAILURE(logOutToLoginScreen(Idiom::Phone));
  settle(1);
  EXPECT_EQ(withdrawals(), 0u) << "sent before the registration on its way";
  EXPECT_EQ(fieldOf(business, "known"), "onItsWay");

  // The quit, before the answer.
  KVPushRegistrationManagerProtocol::setShared(nullptr);
  manager.reset();
  if (!landsAfterTheStart) {
    sandbox().releaseHeld();
    ASSERT_TRUE(waitFor([&] { return deviceRegisteredFor(business) && settled(); }));
  }
  restart(manager);
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == 1 && fieldOf(business, "known") == "confirmed"; }))
      << "not withdrawn at once at the start";
  if (landsAfterTheStart) {
    sandbox().releaseHeld();
    ASSERT_TRUE(waitFor([&] { return deviceRegisteredFor(business) && settled(); }));
  }
  settle(1);
  ASSERT_TRUE(waitFor(settled));
  EXPECT_EQ(withdrawalsFor(business).size(), 1u) << "once more before the registration could have landed";
  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kMayLandSeconds));
  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kLongestRetrySeconds));
  EXPECT_EQ(withdrawalsFor(business).size(), 2u);
  EXPECT_FALSE(deviceRegisteredFor(business)) << "the registration that landed late keeps the device";
  EXPECT_TRUE(Manager::record().empty());
}

INSTANTIATE_TEST_SUITE_P(WhenItLands, QuitOnItsWayTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "AfterTheStartsWithdrawal" : "BeforeTheStart");
                         });

// The start's registration is given up unanswered, the log-out's withdrawal answered, the
// application closed; then the registration lands. The next start withdraws at once, not only
// once the mark's time has come (until then the device would get the business left's pushes),
// and once more after it.
TEST_F(ReconcileTest, AStartWithdrawsAtOnceWhatMayHaveLandedWhileNoRunWatched) {
  std::shared_ptr<KVPushRegistrationManager> manager;
  std::string business;
  ASSERT_NO_FATAL_FAILURE(loggedInWithRegistrationHeld(manager, business));
  ASSERT_NO_FATAL_FAILURE(giveUpHeld());
  ASSERT_NO_FATAL_FAILURE(logOutToLoginScreen(Idiom::Phone));
  ASSERT_TRUE(waitFor([&] {
    settle(0.1);
    return withdrawalsFor(business).size() == 1 && noTaskAwaited() && fieldOf(business, "known") == "confirmed";
  })) << "the log-out's withdrawal was not answered";

  // The quit; the registration lands meanwhile.
  KVPushRegistrationManagerProtocol::setShared(nullptr);
  manager.reset();
  sandbox().releaseHeld();
  ASSERT_TRUE(waitFor([&] { return deviceRegisteredFor(business) && settled(); }));

  restart(manager);
  settle(1);
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == 2 && settled(); }))
      << "the start waited for the mark's time";
  EXPECT_FALSE(deviceRegisteredFor(business));
  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kMayLandSeconds));
  EXPECT_EQ(withdrawalsFor(business).size(), 3u) << "not once more after the mark's time";
  EXPECT_FALSE(deviceRegisteredFor(business));
  EXPECT_TRUE(Manager::record().empty());
}

// The start's registration is given up unanswered; the merchant logs out, logs in (registered
// again) and out again, each answered, all before the first could have landed; then it lands.
// The mark of the first is kept through all of it: a withdrawal goes once more.
TEST_F(ReconcileTest, InAndOutAgainWithinTheMayLandTimeKeepsTheOnceMore) {
  std::shared_ptr<KVPushRegistrationManager> manager;
  std::string business;
  ASSERT_NO_FATAL_FAILURE(loggedInWithRegistrationHeld(manager, business));
  ASSERT_NO_FATAL_FAILURE(giveUpHeld());

  ASSERT_NO_FATAL_FAILURE(logOutToLoginScreen(Idiom::Phone));
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == 1 && noTaskAwaited(); }));
  loginAgain();
  manager->registerForNotificationChannels();
  ASSERT_TRUE(waitFor([&] { return registrationsFor(business).size() == 2 && deviceRegisteredFor(business) && noTaskAwaited(); }));
  logOutInCode(*manager);
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == 2 && !deviceRegisteredFor(business) && noTaskAwaited(); }));

  sandbox().releaseHeld();
  ASSERT_TRUE(waitFor([&] { return deviceRegisteredFor(business) && settled(); })) << "the first never landed";
  settle(1);
  ASSERT_TRUE(waitFor(settled));
  EXPECT_EQ(withdrawalsFor(business).size(), 2u);
  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kMayLandSeconds));
  EXPECT_EQ(withdrawalsFor(business).size(), 3u) << "the once-more was dropped by a later request";
  EXPECT_FALSE(deviceRegisteredFor(business));
  EXPECT_TRUE(Manager::record().empty());
}

// A mark written while the wall clock ran a day fast or a day slow, read back at a start with the
// clock right: the start withdraws at once, and once more within the time a mark is made for,
// counted from that start.
class WrongWallClockTest : public ReconcileTest, public testing::WithParamInterface<double> {};

TEST_P(WrongWallClockTest, AMarkWrittenUnderAWrongWallClockBringsItsOnceMoreFromTheStart) {
  const double skew = GetParam();
  std::shared_ptr<KVPushRegistrationManager> manager;
  std::string business;
  ASSERT_NO_FATAL_FAILURE(loggedInWithRegistrationHeld(manager, business));
  foundation::RunLoop::main().stepWallClock(skew);
  ASSERT_NO_FATAL_FAILURE(giveUpHeld());
  ASSERT_NO_FATAL_FAILURE(logOutToLoginScreen(Idiom::Phone));
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == 1 && noTaskAwaited(); }));
  ASSERT_TRUE(entryFor(business).is_object());
  ASSERT_TRUE(entryFor(business).contains("unknownUntil"));
  foundation::RunLoop::main().stepWallClock(-skew);

  // The registration lands while no run watches.
  KVPushRegistrationManagerProtocol::setShared(nullptr);
  manager.reset();
  sandbox().releaseHeld();
  ASSERT_TRUE(waitFor([&] { return deviceRegisteredFor(business) && settled(); }));
  restart(manager);
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == 2 && settled(); }));
  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kMayLandSeconds));
  EXPECT_EQ(withdrawalsFor(business).size(), 3u) << "no once-more counted from the start";
  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kLongestRetrySeconds));
  EXPECT_EQ(withdrawalsFor(business).size(), 3u);
  EXPECT_FALSE(deviceRegisteredFor(business));
  EXPECT_TRUE(Manager::record().empty());
}

INSTANTIATE_TEST_SUITE_P(Clocks, WrongWallClockTest, testing::Values(86400.0, -86400.0),
                         [](const testing::TestParamInfo<double>& info) {
                           return std::string(info.param > 0 ? "ADayFast" : "ADaySlow");
                         });

// An entry of another business than the stored login's, as an earlier run left it (wanted
// registered: its login ended without a mark): a start withdraws it at once, with its own token.
// The same entry with a time no run could have written, a try count out of bounds, or under the
// key of another business or device, is damaged: dropped with a warning, nothing sent.
TEST_F(ReconcileTest, AStartWithdrawsAnEndedLoginsBusinessAndDropsADamagedEntry) {
  restoreLogin();
  const std::string coffee = merchantUuidOf("10003");
  const std::string coffeeToken = sandbox().issueToken(demoUser("manager@harbour.example"));
  const std::string key = "0/US/" + coffee + "/d-kept";
  const foundation::Json sound = {{"platform", 0},
                                  {"deployment", 0},
                                  {"countryCode", "US"},
                                  {"merchantId", "10003"},
                                  {"merchantUUID", coffee},
                                  {"deviceId", "d-kept"},
                                  {"baseURL", baseURL()},
                                  {"deviceToken", kDeviceTokenText},
                                  {"authorization", coffeeToken},
                                  {"channels", {"PAYMENT"}},
                                  {"wanted", "registered"},
                                  {"known", "confirmed"},
                                  {"tries", 0}};
  struct Case {
    const char* what;
    const char* field;  // null: as it is
    foundation::Json value;
    std::string key;
  };
  const Case cases[] = {
      {"sound", nullptr, nullptr, key},
      {"a negative mark", "unknownUntil", -5.0, key},
      {"a huge mark", "unknownUntil", 1e12, key},
      {"a negative wait", "notBefore", -1.0, key},
      {"a huge wait", "notBefore", 5e9, key},
      {"negative tries", "tries", -1, key},
      {"over eight tries", "tries", Manager::kMostTries + 1, key},
      {"the key of another device", nullptr, nullptr, "0/US/" + coffee + "/d-other"},
      {"the key of another business", nullptr, nullptr, "0/US/" + merchantUuidOf("10001") + "/d-kept"},
      {"an address without a host", "baseURL", "nohost/", key},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    foundation::Json entry = sound;
    if (c.field) entry[c.field] = c.value;
    sandbox().clearRequests();
    const auto lines = startWith(foundation::Json{{c.key, entry}});
    const bool isSound = c.field == nullptr && c.key == key;
    ASSERT_EQ(withdrawalsFor(coffee).size(), isSound ? 1u : 0u);
    if (isSound) {
      EXPECT_EQ(withdrawalsFor(coffee).back().header("Authorization"), "OAuth " + coffeeToken) << "not its own token";
      EXPECT_NE(withdrawalsFor(coffee).back().path.find("d-kept"), std::string::npos);
    } else {
      EXPECT_TRUE(warned(lines, "could not be read")) << "dropped in silence";
    }
    EXPECT_FALSE(entryFor(coffee).is_object());
    ASSERT_NO_FATAL_FAILURE(passTime(Manager::kMayLandSeconds + 10));
    EXPECT_EQ(withdrawalsFor(coffee).size(), isSound ? 1u : 0u);
  }
}

// A start soon after a withdrawal was given up unanswered does not wait out the retry's wait: it
// withdraws at once, and once more after the first could have landed.
TEST_F(ReconcileTest, AStartSoonAfterAGiveUpWithdrawsAtOnceThenOnceMore) {
  auto manager = registeredOn(Idiom::Phone);
  ASSERT_TRUE(manager) << "never registered";
  const std::string business = merchantNow();
  ASSERT_FALSE(business.empty()) << "no business logged in";
  sandbox().script("POST", registrationPath(), sandbox::Fault::held());
  ASSERT_NO_FATAL_FAILURE(logOutToLoginScreen(Idiom::Phone));
  ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("registration") == 1; }));
  ASSERT_NO_FATAL_FAILURE(giveUpHeld());
  const double gaveUp = foundation::RunLoop::main().uptime();

  restart(manager);
  settle(2);
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == 2 && noTaskAwaited(); }))
      << "the start waited for the retry";
  EXPECT_LT(foundation::RunLoop::main().uptime() - gaveUp, Manager::kFirstRetrySeconds);
  EXPECT_FALSE(deviceRegisteredFor(business));
  sandbox().releaseHeld();
  ASSERT_TRUE(waitFor(settled));
  settle(1);
  EXPECT_EQ(withdrawalsFor(business).size(), 2u) << "once more before the first could have landed";
  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kMayLandSeconds));
  EXPECT_EQ(withdrawalsFor(business).size(), 3u);
  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kLongestRetrySeconds));
  EXPECT_EQ(withdrawalsFor(business).size(), 3u);
  EXPECT_TRUE(Manager::record().empty());
}

// The run killed while the withdrawal of the business left was on its way, its answer lost after
// the back end acted: the next start, with another business's login stored, withdraws it again.
// What was left can only withdraw when it lands, so the business logged in counts its pushes from
// that answer: they are told at once, not held until the once-more after the mark's time, and
// that once-more moves nothing (a push the stream hands over late is still told).
TEST_F(ReconcileTest, AKillWithAWithdrawalOnItsWayHoldsTheNextBusinessesPushesOnlyUntilItIsAnswered) {
  auto manager = registeredOn(Idiom::Phone);
  ASSERT_TRUE(manager) << "never registered";
  const std::string blueDoor = merchantNow();
  ASSERT_FALSE(blueDoor.empty()) << "no business logged in";
  const std::string coffee = merchantUuidOf("10003");
  sandbox().script("POST", registrationPath(), sandbox::Fault::held());
  ASSERT_NO_FATAL_FAILURE(logOutToLoginScreen(Idiom::Phone));
  ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("registration") == 1; }));
  // What the disk holds at the kill; the back end acts, and its answer is lost with the process.
  const auto atTheKill = KVBasicStore::stringInKeyChainForKey(kPushRegistrationRecordStoreKey);
  ASSERT_TRUE(atTheKill) << "nothing written before the withdrawal left";
  sandbox().releaseHeld();
  ASSERT_TRUE(waitFor(settled));
  ASSERT_FALSE(deviceRegisteredFor(blueDoor));
  ASSERT_TRUE(KVBasicStore::setInKeyChainNilString(*atTheKill, kPushRegistrationRecordStoreKey));

  // The next start, with Harbour Coffee's login stored.
  ASSERT_NO_FATAL_FAILURE(choose(harbourLogin("10003")));
  restart(manager);
  manager->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(blueDoor).size() == 2 && deviceRegisteredFor(coffee) && settled(); }))
      << "Blue Door not withdrawn again, or Harbour Coffee not registered";
  auto receiver = pushReceiver();
  backEndMovesOn();
  const double sentBeforeTheOnceMore = backEndNow();
  calls_->clear();
  EXPECT_EQ(*paymentPush(*receiver), 0) << "Harbour Coffee's push held back by what could only withdraw";
  EXPECT_EQ(callsStartingWith("foreground:").size(), 1u);

  // The once-more, answered by a back end whose clock has gone on.
  backEndMovesOn(Manager::kMayLandSeconds);
  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kMayLandSeconds + 5));
  EXPECT_EQ(withdrawalsFor(blueDoor).size(), 3u) << "no once-more after the mark's time";
  EXPECT_FALSE(entryFor(blueDoor).is_object());
  auto late = std::make_shared<int>(-1);
  receiver->didReceiveRemoteNotification({{"g", {{"channels", {{"PAYMENT", sentBeforeTheOnceMore + 1}}}}}},
                                         ui::ApplicationState::Active, [late](int r) { *late = r; });
  EXPECT_EQ(*late, 0) << "a push sent after the let-go dropped once the once-more was answered";
}

// A push names no business: while the record holds a business this device may still be
// registered for, a push waits; once the business before has let the device go it is dropped,
// as the back end sent it before. After a log-out whose withdrawal was answered 500, and at a
// start whose stored login replaced another business's.
enum class OtherBusiness { withdrawalAnswered500, storedLoginReplacedAtStart };
struct OtherBusinessCase {
  const char* name;
  OtherBusiness how;
  Idiom idiom;
};

class PushOfAnotherBusinessTest : public ReconcileTest, public testing::WithParamInterface<OtherBusinessCase> {};

TEST_P(PushOfAnotherBusinessTest, APushSentWhileAnotherBusinessMayHoldTheDeviceIsNeverTold) {
  const OtherBusinessCase c = GetParam();
  const std::string blueDoor = merchantUuidOf("10001");
  const std::string coffee = merchantUuidOf("10003");
  std::shared_ptr<Manager> manager;
  auto receiver = pushReceiver();
  std::string before;  // the business that may still hold the device
  if (c.how == OtherBusiness::withdrawalAnswered500) {
    manager = registeredOn(c.idiom);
    ASSERT_TRUE(manager) << "never registered";
    backEndMovesOn();
    EXPECT_EQ(*paymentPush(*receiver), 0) << "the business registered for";
    sandbox().script("POST", registrationPath(), sandbox::Fault::withStatus(500));
    ASSERT_NO_FATAL_FAILURE(logOutToLoginScreen(c.idiom));
    ASSERT_TRUE(waitFor([&] { return withdrawalsFor(blueDoor).size() == 1 && settled(); }));
    ASSERT_NO_FATAL_FAILURE(choose(harbourLogin("10003")));
    manager->registerForNotificationChannels();
    ASSERT_TRUE(waitFor([&] { return deviceRegisteredFor(coffee) && settled(); }));
    before = blueDoor;
  } else {
    // An earlier run registered Harbour Coffee; the next start finds Blue Door's login stored.
    restoreLogin(harbourLogin("10003"));
    auto earlier = std::make_shared<Manager>();
    KVPushRegistrationManagerProtocol::setShared(earlier);
    earlier->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
    ASSERT_TRUE(waitFor([&] { return deviceRegisteredFor(coffee) && settled(); }));
    const std::string path = registrationPath();
    KVPushRegistrationManagerProtocol::setShared(nullptr);
    earlier.reset();
    sandbox().script("POST", path, sandbox::Fault::held());
    // The process ends: nothing of its login stays in memory.
    configuration()->setAppUser(nullptr);
    manager = loggedInWithRegistration(c.idiom);
    manager->sendKeptWithdrawals();
    manager->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
    ASSERT_TRUE(waitFor([&] {
      return fieldOf(blueDoor, "known") == "confirmed" && sandbox().heldRequests("registration") == 1;
    })) << "Blue Door not registered, or Harbour Coffee not withdrawn";
    before = coffee;
  }
  const std::string now = merchantNow();
  ASSERT_FALSE(now.empty()) << "no business logged in";
  ASSERT_NE(now, before);
  EXPECT_EQ(fieldOf(now, "known"), "confirmed");
  backEndMovesOn();
  calls_->clear();
  const auto sentMeanwhile = paymentPush(*receiver);
  EXPECT_EQ(*sentMeanwhile, -1) << "judged while the business before may still hold the device";
  EXPECT_FALSE(manager->pushesAreForCurrentBusiness());

  // The business before lets the device go.
  if (c.how == OtherBusiness::withdrawalAnswered500) {
    ASSERT_NO_FATAL_FAILURE(passTime(Manager::kFirstRetrySeconds + 5));
  } else {
    sandbox().releaseHeld();
  }
  ASSERT_TRUE(waitFor([&] { return !deviceRegisteredFor(before) && settled() && *sentMeanwhile != -1; }));
  EXPECT_EQ(*sentMeanwhile, 1) << "a push sent while the business before held the device was told";
  EXPECT_TRUE(callsStartingWith("foreground:").empty()) << "a push of the business before acted";
  EXPECT_FALSE(entryFor(before).is_object());
  EXPECT_TRUE(manager->pushesAreForCurrentBusiness());
  backEndMovesOn();
  EXPECT_EQ(*paymentPush(*receiver), 0) << "the business of now's push dropped";
}

INSTANTIATE_TEST_SUITE_P(
    BothIdioms, PushOfAnotherBusinessTest,
    testing::Values(OtherBusinessCase{"PhoneWithdrawal500", OtherBusiness::withdrawalAnswered500, Idiom::Phone},
                    OtherBusinessCase{"TabletWithdrawal500", OtherBusiness::withdrawalAnswered500, Idiom::Pad},
                    OtherBusinessCase{"PhoneReplacedAtStart", OtherBusiness::storedLoginReplacedAtStart, Idiom::Phone},
                    OtherBusinessCase{"TabletReplacedAtStart", OtherBusiness::storedLoginReplacedAtStart, Idiom::Pad}),
    [](const testing::TestParamInfo<OtherBusinessCase>& info) { return std::string(info.param.name); });

// The ended login's token refused (401) and its renewal's token request failing once (500, or the
// connection closed unanswered): the renewal is tried again after the retry's wait, not at once,
// and the withdrawal then goes with the new token.
class RenewalTriedAgainTest : public ReconcileTest, public testing::WithParamInterface<int> {};

TEST_P(RenewalTriedAgainTest, ARenewalThatFailsOnceIsTriedAgainAfterTheWait) {
  const int status = GetParam();
  auto manager = registeredOn(Idiom::Phone);
  ASSERT_TRUE(manager) << "never registered";
  const std::string business = merchantNow();
  ASSERT_FALSE(business.empty()) << "no business logged in";
  const std::string endedLogin = authorizationNow();
  sandbox().expireAllTokens();
  sandbox().script("POST", "v2/oauth/access_token",
                   status ? sandbox::Fault::withStatus(status, R"({"error": "busy"})") : sandbox::Fault::drop());
  const std::size_t tokensBefore = tokenRequests();
  ASSERT_NO_FATAL_FAILURE(logOutToLoginScreen(Idiom::Phone));
  ASSERT_TRUE(waitFor([&] { return tokenRequests() >= tokensBefore + 1 && withdrawalsFor(business).size() == 1 && settled(); }));
  const std::size_t tokensAfterTheFailure = tokenRequests();
  settle(1);
  ASSERT_TRUE(waitFor(settled));
  EXPECT_EQ(tokenRequests(), tokensAfterTheFailure) << "tried again at once";
  EXPECT_EQ(withdrawalsFor(business).size(), 1u);

  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kFirstRetrySeconds));
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == 2 && settled(); }))
      << "the renewal was not tried again";
  EXPECT_EQ(tokenRequests(), tokensAfterTheFailure + 1);
  EXPECT_NE(withdrawalsFor(business).back().header("Authorization"), endedLogin) << "not with the renewed token";
  EXPECT_FALSE(deviceRegisteredFor(business));
  EXPECT_TRUE(Manager::record().empty());
  EXPECT_FALSE(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey).has_value()) << "the renewal logged in again";
}

INSTANTIATE_TEST_SUITE_P(Failures, RenewalTriedAgainTest, testing::Values(500, 0),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param ? "Answered" + std::to_string(info.param) : std::string("ClosedUnanswered");
                         });

// The renewal's token request is on its way when the ended session's log-out comes, and a next
// login after it: its answer is still the ended login's, and the withdrawal goes with it.
TEST_F(ReconcileTest, ALaterLogOutAndLoginDoNotDropTheRenewalsToken) {
  auto manager = registeredOn(Idiom::Phone);
  ASSERT_TRUE(manager) << "never registered";
  const std::string business = merchantNow();
  ASSERT_FALSE(business.empty()) << "no business logged in";
  const std::string endedLogin = authorizationNow();
  sandbox().expireAllTokens();
  sandbox().script("POST", "v2/oauth/access_token", sandbox::Fault::held());
  const std::size_t tokensBefore = tokenRequests();
  manager->unregisterForNotificationChannels();
  ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("access_token") == 1; }));
  KVAPI::authClient()->logout();
  loginAgain();
  const std::string nextLogin = authorizationNow();

  sandbox().releaseHeld();
  settle(1);
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == 2 && settled(); }))
      << "the renewal's token was dropped";
  EXPECT_EQ(tokenRequests(), tokensBefore + 1);
  const std::string renewed = withdrawalsFor(business).back().header("Authorization").value_or("<none>");
  EXPECT_NE(renewed, endedLogin);
  EXPECT_NE(renewed, nextLogin) << "the withdrawal went with the next login";
  EXPECT_EQ(authorizationNow(), nextLogin) << "the renewal wrote over the next login's token";
  EXPECT_FALSE(deviceRegisteredFor(business));
  EXPECT_TRUE(Manager::record().empty());
}

// The login's token renewed in the run (a request of it met 401), then another of its businesses
// chosen: the business left is withdrawn, its expired token renewed once with the login's name
// and password.
TEST_F(ReconcileTest, AChangeOfBusinessAfterARenewedTokenWithdrawsTheBusinessLeft) {
  auto manager = registeredOn(Idiom::Phone, harbourLogin("10003"));
  ASSERT_TRUE(manager) << "never registered";
  const std::string coffee = merchantNow();
  ASSERT_FALSE(coffee.empty()) << "no business logged in";
  const std::string firstToken = authorizationNow();
  sandbox().expireAllTokens();
  const std::size_t tokensBefore = tokenRequests();
  KVAPI::messageClient()->getMessagesPage(1, 10, [](const auto&, const auto&) {});
  ASSERT_TRUE(waitFor([&] { return tokenRequests() == tokensBefore + 1 && settled(); }));
  const std::string renewed = authorizationNow();
  ASSERT_NE(renewed, firstToken) << "the session's token was not renewed";

  ASSERT_NO_FATAL_FAILURE(choose(harbourLogin("10002", renewed.substr(6))));
  const std::string grill = merchantNow();
  ASSERT_FALSE(grill.empty()) << "no business logged in";
  manager->registerForNotificationChannels();
  settle(1);
  ASSERT_TRUE(waitFor([&] { return !deviceRegisteredFor(coffee) && deviceRegisteredFor(grill) && settled(); }))
      << "the business left still pushes here";
  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kLongestRetrySeconds));
  EXPECT_LE(tokenRequests(), tokensBefore + 2) << "renewed more than once";
  EXPECT_FALSE(deviceRegisteredFor(coffee));
  EXPECT_FALSE(entryFor(coffee).is_object());
  EXPECT_EQ(fieldOf(grill, "known"), "confirmed");
}

// A withdrawal's retry does not queue behind the registration of the login of now that a block
// holds at the request door: it goes after its wait, the block still up.
TEST_F(ReconcileTest, AWithdrawalsRetryDoesNotWaitBehindARegistrationHeldAtTheDoor) {
  auto manager = registeredOn(Idiom::Phone);
  ASSERT_TRUE(manager) << "never registered";
  const std::string blueDoor = merchantNow();
  ASSERT_FALSE(blueDoor.empty()) << "no business logged in";
  sandbox().script("POST", registrationPath(), sandbox::Fault::withStatus(500));
  ASSERT_NO_FATAL_FAILURE(logOutToLoginScreen(Idiom::Phone));
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(blueDoor).size() == 1 && settled(); }));

  ASSERT_NO_FATAL_FAILURE(keepRequiredUpdate(true));
  ASSERT_NO_FATAL_FAILURE(choose(harbourLogin("10003")));
  const std::string coffee = merchantNow();
  ASSERT_FALSE(coffee.empty()) << "no business logged in";
  manager->registerForNotificationChannels();
  settle(0.1);
  ASSERT_EQ(KVRequestDoor::heldCount(), 1u) << "the registration is not held at the door";

  settle(Manager::kFirstRetrySeconds);
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(blueDoor).size() == 2 && !deviceRegisteredFor(blueDoor); }))
      << "the retry waited behind the registration";
  EXPECT_TRUE(KVRequestDoor::isClosed());
  EXPECT_TRUE(registrationsFor(coffee).empty()) << "a registration passed the block";

  ASSERT_NO_FATAL_FAILURE(keepRequiredUpdate(false));
  ASSERT_TRUE(waitFor([&] { return deviceRegisteredFor(coffee) && settled(); }));
  EXPECT_FALSE(entryFor(blueDoor).is_object());
}

// A withdrawal answered 500 goes again after 30, 60, 120 … seconds (capped), never before; after
// eight tries it is given up with a warning, and nothing more is sent, in the run or at a start.
TEST_F(ReconcileTest, AWithdrawalWaitsDoublingAndIsGivenUpAfterEightTries) {
  auto manager = registeredOn(Idiom::Phone);
  ASSERT_TRUE(manager) << "never registered";
  const std::string business = merchantNow();
  ASSERT_FALSE(business.empty()) << "no business logged in";
  sandbox().script("POST", registrationPath(), sandbox::Fault::withStatus(500), -1);
  auto lines = std::make_shared<std::vector<std::string>>();
  ScopedLogSink capture([lines](foundation::LogLevel level, const std::string& line) {
    if (level == foundation::LogLevel::Warning) lines->push_back(line);
  });
  ASSERT_NO_FATAL_FAILURE(logOutToLoginScreen(Idiom::Phone));
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == 1 && settled(); }));

  double wait = 30;
  for (std::size_t tried = 1; tried < 8; ++tried) {
    SCOPED_TRACE("after try " + std::to_string(tried));
    const auto entry = entryFor(business);
    ASSERT_TRUE(entry.is_object()) << "given up early";
    EXPECT_EQ(entry.value("tries", 0), static_cast<int>(tried));
    const double left = entry.value("notBefore", 0.0) - foundation::RunLoop::main().now();
    EXPECT_NEAR(left, wait, 1.0) << "not the doubled wait";
    ASSERT_NO_FATAL_FAILURE(passTime(std::max(0.0, std::min(left, wait) - 1)));
    ASSERT_EQ(withdrawalsFor(business).size(), tried) << "went before its wait";
    settle(2);
    ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == tried + 1 && settled(); }))
        << "not after its wait of " << wait << " s";
    wait = std::min(wait * 2, Manager::kLongestRetrySeconds);
  }
  EXPECT_FALSE(entryFor(business).is_object()) << "kept after the last try";
  ASSERT_NO_FATAL_FAILURE(passTime(2 * Manager::kLongestRetrySeconds));
  restart(manager);
  settle(5);
  ASSERT_TRUE(waitFor(settled));
  capture.end();
  EXPECT_EQ(withdrawalsFor(business).size(), 8u);
  EXPECT_TRUE(warned(lines, "may still be registered"));
  EXPECT_TRUE(Manager::record().empty());
}

// A change of business alone (another business of the same login, no log-out) withdraws the
// business left with the login's token, whether or not the chosen one registers.
class ChangeOfBusinessAloneTest : public ReconcileTest, public testing::WithParamInterface<bool> {};

TEST_P(ChangeOfBusinessAloneTest, AChangeOfBusinessWithdrawsTheBusinessLeft) {
  const bool registers = GetParam();
  auto manager = registeredOn(Idiom::Phone, harbourLogin("10003"));
  ASSERT_TRUE(manager) << "never registered";
  const std::string coffee = merchantNow();
  ASSERT_FALSE(coffee.empty()) << "no business logged in";
  const std::string login = authorizationNow();
  ASSERT_NO_FATAL_FAILURE(choose(harbourLogin("10002", login.substr(6))));
  const std::string grill = merchantNow();
  ASSERT_FALSE(grill.empty()) << "no business logged in";
  if (registers) manager->registerForNotificationChannels();
  ASSERT_TRUE(waitFor([&] {
    settle(0.1);
    return withdrawalsFor(coffee).size() == 1 && settled();
  })) << "the business left was not withdrawn";
  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kMayLandSeconds));
  EXPECT_EQ(withdrawalsFor(coffee).size(), 1u);
  EXPECT_EQ(withdrawalsFor(coffee).back().header("Authorization"), login);
  EXPECT_FALSE(deviceRegisteredFor(coffee));
  EXPECT_FALSE(entryFor(coffee).is_object());
  EXPECT_EQ(deviceRegisteredFor(grill), registers);
}

INSTANTIATE_TEST_SUITE_P(WhetherTheChosenOneRegisters, ChangeOfBusinessAloneTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ItRegisters" : "NothingRegistered");
                         });

// A registration held at the request door by a block when its login ends never goes: not when the
// block lifts, not with the next login's token.
TEST_F(ReconcileTest, AWaitingRegistrationOfAnEndedLoginIsNeverSent) {
  auto manager = loggedInWithRegistration(Idiom::Phone);
  const std::string business = merchantNow();
  ASSERT_FALSE(business.empty()) << "no business logged in";
  ASSERT_NO_FATAL_FAILURE(keepRequiredUpdate(true));
  manager->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
  settle(0.1);
  ASSERT_EQ(KVRequestDoor::heldCount(), 1u);
  ASSERT_NO_FATAL_FAILURE(logOutToLoginScreen(Idiom::Phone));
  ASSERT_TRUE(waitFor([] {
    settle(0.1);
    return withdrawals() == 1 && settled();
  }));
  loginAgain();
  ASSERT_NO_FATAL_FAILURE(keepRequiredUpdate(false));
  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kMayLandSeconds + 10));
  EXPECT_TRUE(registrationsFor(business).empty()) << "the ended login's registration went";
  EXPECT_EQ(withdrawals(), 1u);
  EXPECT_FALSE(deviceRegistered());
  EXPECT_TRUE(Manager::record().empty());
}

// The log-out withdraws with the session's token as it is at that moment, not the one the
// registration was asked with.
TEST_F(ReconcileTest, ALogOutWithdrawsWithTheSessionsTokenOfThatMoment) {
  auto manager = registeredOn(Idiom::Phone);
  ASSERT_TRUE(manager) << "never registered";
  const std::string business = merchantNow();
  ASSERT_FALSE(business.empty()) << "no business logged in";
  const std::string asked = authorizationNow();
  const std::string renewed = sandbox().issueToken(demoUser("owner@bluedoor.example"));
  KVAPI::authClient()->sessionManager()->setOAuthToken(foundation::Secret(renewed));
  ASSERT_EQ(authorizationNow(), "OAuth " + renewed);
  ASSERT_NE(asked, "OAuth " + renewed);
  ASSERT_NO_FATAL_FAILURE(logOutToLoginScreen(Idiom::Phone));
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == 1 && settled(); }));
  EXPECT_EQ(withdrawalsFor(business).back().header("Authorization"), "OAuth " + renewed);
  EXPECT_FALSE(deviceRegisteredFor(business));
}

// A push the back end sent while another business held this device is never told to the business
// logged in after it, however late it comes: after a log-out and another login, or at a start
// whose stored login replaced the business's, and whether it comes before or after the answers
// that made the device the new business's alone. One sent after them is told.
struct LatePushCase {
  const char* name;
  bool atAStart;          // the business's login replaced at a start, else a log-out and a login
  bool comesAfterTheAnswers;
  bool withdrawalWithoutDate = false;  // its answer carries no Date
  bool sleepsFirst = false;  // the machine slept, then a request was answered, before the log-out
};

class LatePushTest : public ReconcileTest, public testing::WithParamInterface<LatePushCase> {};

TEST_P(LatePushTest, APushSentWhileAnotherBusinessHeldTheDeviceIsNeverTold) {
  const LatePushCase c = GetParam();
  const std::string blueDoor = merchantUuidOf("10001");
  const std::string coffee = merchantUuidOf("10003");
  auto receiver = pushReceiver();
  std::shared_ptr<Manager> manager;
  double sentAt = 0;
  if (c.atAStart) {
    // An earlier run registered Harbour Coffee; a Harbour Coffee payment is sent while the
    // application is closed; the next start finds Blue Door's login stored in its place.
    restoreLogin(harbourLogin("10003"));
    auto earlier = std::make_shared<Manager>();
    KVPushRegistrationManagerProtocol::setShared(earlier);
    earlier->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
    ASSERT_TRUE(waitFor([&] { return deviceRegisteredFor(coffee) && settled(); }));
    KVPushRegistrationManagerProtocol::setShared(nullptr);
    earlier.reset();
    backEndMovesOn();
    sentAt = backEndNow();
    configuration()->setAppUser(nullptr);
    manager = loggedInWithRegistration(Idiom::Phone);
    manager->sendKeptWithdrawals();
    manager->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
  } else {
    // A Blue Door payment sent while Blue Door holds the device; the push stream is late.
    manager = registeredOn(Idiom::Phone);
    ASSERT_TRUE(manager) << "never registered";
    if (c.sleepsFirst) {
      // Its Date is the back end's before the let-go: no request sent after the withdrawal's answer.
      foundation::RunLoop::main().machineSleeps(kSleepSeconds);
      backEndMovesOn(kSleepSeconds);
      auto answered = std::make_shared<bool>(false);
      KVAPI::messageClient()->getMessagesPage(1, 10, [answered](const auto&, const auto&) { *answered = true; });
      ASSERT_TRUE(waitFor([&] { return *answered && settled(); }));
    }
    backEndMovesOn();
    sentAt = backEndNow();
    if (c.withdrawalWithoutDate) {
      sandbox().script("POST", registrationPosts().front().path, sandbox::Fault::datedAs("no date"));
    }
    ASSERT_NO_FATAL_FAILURE(logOutToLoginScreen(Idiom::Phone));
    ASSERT_TRUE(waitFor([&] { return withdrawalsFor(blueDoor).size() == 1 && settled(); }));
    ASSERT_NO_FATAL_FAILURE(choose(harbourLogin("10003")));
    manager->registerForNotificationChannels();
  }
  const std::string before = c.atAStart ? coffee : blueDoor;
  const std::string now = c.atAStart ? blueDoor : coffee;
  calls_->clear();
  auto result = std::make_shared<int>(-1);
  const auto deliver = [&] {
    receiver->didReceiveRemoteNotification({{"g", {{"channels", {{"PAYMENT", sentAt}}}}}},
                                           ui::ApplicationState::Active, [result](int r) { *result = r; });
  };
  if (!c.comesAfterTheAnswers) deliver();
  ASSERT_TRUE(waitFor([&] { return deviceRegisteredFor(now) && !deviceRegisteredFor(before) && settled(); }))
      << "the device did not become the business of now's alone";
  if (c.comesAfterTheAnswers) deliver();
  ASSERT_TRUE(waitFor([&] { return *result != -1; })) << "never judged";
  EXPECT_EQ(*result, 1) << "told to the business logged in after the one it was sent for";
  EXPECT_TRUE(callsStartingWith("foreground:").empty());
  // What the back end sends the business of now from then on is told.
  backEndMovesOn();
  EXPECT_EQ(*paymentPush(*receiver), 0);
  EXPECT_EQ(callsStartingWith("foreground:").size(), 1u);
}

// A start that finds an earlier version's record, in either of its forms: the stored business's
// registration is asked again at once (the record has no Date to count its pushes from), and the
// payments the back end sends it from then on are told.
class EarlierRecordTest : public ReconcileTest, public testing::WithParamInterface<bool> {};

TEST_P(EarlierRecordTest, AStartWithAnEarlierVersionsRecordTellsTheStoredBusinessesPushes) {
  auto manager = registeredOn(Idiom::Phone);
  ASSERT_TRUE(manager) << "never registered";
  const std::string blueDoor = merchantNow();
  const std::string business = registrationsFor(blueDoor).front().path;
  // As the earlier version wrote it.
  foundation::Json entry = entryFor(blueDoor);
  for (const char* key : {"agreed", "confirmedAt", "heardAt", "fromOwnDate"}) entry.erase(key);
  if (GetParam()) {
    entry.erase("wanted");
    entry.erase("known");
    entry["state"] = "registered";
  }
  const std::string key = business.substr(business.find("v2/"));
  ASSERT_TRUE(KVBasicStore::setInKeyChainNilString(foundation::Secret(foundation::Json{{key, entry}}.dump()),
                                                   kPushRegistrationRecordStoreKey));
  restart(manager);
  manager->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
  ASSERT_TRUE(waitFor([&] { return registrationsFor(blueDoor).size() == 2 && settled(); }))
      << "the registration was not asked again at the start";
  auto receiver = pushReceiver();
  for (int i = 0; i < 2; ++i) {
    backEndMovesOn();
    EXPECT_EQ(*paymentPush(*receiver), 0) << "payment " << i << " of the business logged in";
  }
  settle(KVPushRegistrationManager::kFirstRetrySeconds * 4);
  EXPECT_EQ(registrationsFor(blueDoor).size(), 2u) << "asked again and again";
}

INSTANTIATE_TEST_SUITE_P(Forms, EarlierRecordTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "StateForm" : "TypedForm");
});

// The Date of the registration's answer, or its absence, silences none of the business's pushes
// when no other business has held the device: a registration dated 600 s ahead of the back end's
// other clocks, and a back end that sends no Date.
class RegistrationDateTest : public ReconcileTest, public testing::WithParamInterface<bool> {};

TEST_P(RegistrationDateTest, NoOtherHolderEveryPushIsTold) {
  restoreLogin();
  const std::string blueDoor = merchantNow();
  auto manager = std::make_shared<Manager>();
  KVPushRegistrationManagerProtocol::setShared(manager);
  const std::string path = "v2/merchants/" + blueDoor + "/mobile/devices/" + KVAPI::pushClient()->deviceId().value_or("") +
                           "/registration";
  sandbox().script("POST", path, GetParam() ? sandbox::Fault::datedApart(600) : sandbox::Fault::datedAs("no date"));
  manager->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
  ASSERT_TRUE(waitFor([&] { return deviceRegisteredFor(blueDoor) && settled(); }));
  auto receiver = pushReceiver();
  for (int i = 0; i < 4; ++i) {
    backEndMovesOn(3);
    EXPECT_EQ(judged(paymentPush(*receiver)), 0) << "payment " << i;
  }
  settle(KVPushRegistrationManager::kFirstRetrySeconds * 4);
  EXPECT_EQ(registrationsFor(blueDoor).size(), 1u) << "asked again and again";
}

INSTANTIATE_TEST_SUITE_P(Dates, RegistrationDateTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "DatedAhead" : "NoDate");
});

// A payment told from a back end whose clock ran a day ahead, that clock set right since: once a
// start hears the back end's right time, the channel comes down, and the payments of the next
// business, and of the same one again, are told.
TEST_F(ReconcileTest, AClockThatRanADayAheadSilencesNoLaterPayment) {
  setBackEndClockOffset(86400);
  std::unique_ptr<NotivoManager> receiver;
  double before = 0;
  auto manager = registeredWithAPaymentTold(receiver, before);
  ASSERT_TRUE(manager) << "never registered";
  const double ahead = backEndNow();

  setBackEndClockOffset(0);
  restart(manager);
  receiver = pushReceiver();
  ASSERT_NO_FATAL_FAILURE(logOutToLoginScreen(Idiom::Phone));
  ASSERT_NO_FATAL_FAILURE(choose(harbourLogin("10003")));
  manager->registerForNotificationChannels();
  ASSERT_TRUE(waitFor([&] { return deviceRegisteredFor(merchantNow()) && settled(); }));
  for (int i = 0; i < 2; ++i) {
    backEndMovesOn();
    EXPECT_EQ(*paymentPush(*receiver), 0) << "Harbour Coffee's payment " << i;
  }
  ASSERT_NO_FATAL_FAILURE(logOutToLoginScreen(Idiom::Phone));
  ASSERT_NO_FATAL_FAILURE(choose(StoredLogin{}));
  manager->registerForNotificationChannels();
  ASSERT_TRUE(waitFor([&] { return deviceRegisteredFor(merchantNow()) && settled(); }));
  backEndMovesOn();
  EXPECT_EQ(*paymentPush(*receiver), 0) << "Blue Door's payment";
  // The one told a day ahead, handed again by the stream, is not told twice (once a fresh answer
  // shows it ahead still).
  auto again = std::make_shared<int>(-1);
  receiver->didReceiveRemoteNotification({{"g", {{"channels", {{"PAYMENT", ahead}}}}}}, ui::ApplicationState::Active,
                                         [again](int r) { *again = r; });
  ASSERT_TRUE(waitFor([&] {
    settle(0.05);
    return *again != -1;
  }));
  EXPECT_EQ(*again, 1);
}

// A kept withdrawal whose address names no host is dropped when the record is read, with its
// warning; another business's kept withdrawal beside it goes once, and nothing is left on its way.
TEST_F(ReconcileTest, AKeptEntryWithoutAHostIsDroppedAndTheOtherGoesOnce) {
  restoreLogin();
  const std::string coffee = merchantUuidOf("10003");
  // Read first: its failure comes before the other is asked.
  const std::string grill = merchantUuidOf("10002");
  const auto withdrawal = [&](const std::string& merchant, const char* merchantId, const std::string& base) {
    return foundation::Json{{"platform", 0},          {"deployment", 0},        {"countryCode", "US"},
                            {"merchantId", merchantId}, {"merchantUUID", merchant}, {"deviceId", "d-kept"},
                            {"baseURL", base},          {"deviceToken", kDeviceTokenText},
                            {"authorization", sandbox().issueToken(demoUser("manager@harbour.example"))},
                            {"wanted", "withdrawn"},    {"known", "unconfirmed"},  {"tries", 0}};
  };
  const foundation::Json record = {
      {"device", {{"vouches", true}}},
      {"entries",
       {{"v2/merchants/" + coffee + "/mobile/devices/d-kept/registration", withdrawal(coffee, "10003", baseURL())},
        {"v2/merchants/" + grill + "/mobile/devices/d-kept/registration", withdrawal(grill, "10002", "nohost/")}}}};
  const auto lines = startWith(record);
  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kMayLandSeconds + 10));
  EXPECT_TRUE(warned(lines, "could not be read")) << "dropped in silence";
  EXPECT_EQ(withdrawalsFor(coffee).size(), 1u);
  EXPECT_TRUE(Manager::record().empty()) << Manager::record().dump();
}

INSTANTIATE_TEST_SUITE_P(Ways, LatePushTest,
                         testing::Values(LatePushCase{"AtAStartAfterTheAnswers", true, true},
                                         LatePushCase{"AtAStartBeforeTheAnswers", true, false},
                                         LatePushCase{"AfterALogOutAndLoginAfterTheAnswers", false, true},
                                         LatePushCase{"AfterALogOutAndLoginBeforeTheAnswers", false, false},
                                         LatePushCase{"AWithdrawalAnsweredWithoutADate", false, true, true},
                                         LatePushCase{"AWithdrawalWithoutADateAfterASleep", false, true, true, true}),
                         [](const testing::TestParamInfo<LatePushCase>& info) { return std::string(info.param.name); });

// A start with the same login stored tells what its business was sent while the application was
// closed: the time its pushes count from is kept across starts.
TEST_F(ReconcileTest, AStartWithTheSameLoginTellsWhatCameWhileClosed) {
  auto manager = registeredOn(Idiom::Phone);
  ASSERT_TRUE(manager) << "never registered";
  backEndMovesOn();
  const double sentAt = backEndNow();
  ASSERT_TRUE(restartRegistered(manager));
  auto receiver = pushReceiver();
  auto result = std::make_shared<int>(-1);
  receiver->didReceiveRemoteNotification({{"g", {{"channels", {{"PAYMENT", sentAt}}}}}}, ui::ApplicationState::Active,
                                         [result](int r) { *result = r; });
  EXPECT_EQ(judged(result), 0) << "a push of the business logged in, sent while closed, was lost";
}

// The machine sleeps with the application open (a lunch break, a night): the back end's clock runs
// on while this run's monotonic clock stands. The payments sent during the sleep and after it are
// told once, before any answer after the wake is heard, and the stream handing them again at the
// next start tells none twice.
class SleepTest : public ReconcileTest, public testing::WithParamInterface<std::int64_t> {};

TEST_P(SleepTest, PaymentsSentDuringAndAfterASleepAreToldOnce) {
  const std::int64_t slept = GetParam();
  auto manager = registeredOn(Idiom::Phone);
  ASSERT_TRUE(manager) << "never registered";
  auto receiver = pushReceiver();
  backEndMovesOn();
  std::vector<double> sent = {backEndNow()};
  ASSERT_EQ(*paymentPush(*receiver), 0) << "the payment before the sleep";

  foundation::RunLoop::main().machineSleeps(static_cast<double>(slept));
  backEndMovesOn(slept / 2);
  sent.push_back(backEndNow());
  backEndMovesOn(slept - slept / 2);
  const auto sentAsleep = std::make_shared<int>(-1);
  receiver->didReceiveRemoteNotification({{"g", {{"channels", {{"PAYMENT", sent.back()}}}}}},
                                         ui::ApplicationState::Active, [sentAsleep](int r) { *sentAsleep = r; });
  EXPECT_EQ(*sentAsleep, 0) << "the payment sent while the machine slept";
  for (int i = 0; i < 2; ++i) {
    settle(1);
    backEndMovesOn();
    sent.push_back(backEndNow());
    EXPECT_EQ(*paymentPush(*receiver), 0) << "a payment after the wake: " << i;
  }
  EXPECT_EQ(callsStartingWith("foreground:PAYMENT").size(), 4u);

  ASSERT_TRUE(restartRegistered(manager));
  receiver = pushReceiver();
  for (const double time : sent) {
    auto again = std::make_shared<int>(-1);
    receiver->didReceiveRemoteNotification({{"g", {{"channels", {{"PAYMENT", time}}}}}}, ui::ApplicationState::Active,
                                           [again](int r) { *again = r; });
    EXPECT_EQ(*again, 1) << "told again at the next start";
  }
  EXPECT_EQ(callsStartingWith("foreground:PAYMENT").size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Sleeps, SleepTest, testing::Values(kSleepSeconds, std::int64_t{10 * 3600}),
                         [](const testing::TestParamInfo<std::int64_t>& info) {
                           return std::to_string(info.param) + "Seconds";
                         });

// The machine is a virtual machine whose host paused it (a laptop's lid closed for an hour): none of
// its clocks counted the pause while the back end's ran on, so the latest that clock can read, as
// this run reckons it, is an hour behind. The payments sent during the pause and after it wait for
// one read's fresh answer and are told then, once and in order; one sent later is told at once
// without another read, and the stream handing them again at the next start tells none twice.
class PauseTest : public ReconcileTest {
 protected:
  // The machine's clocks and the back end's go on together.
  static void bothMoveOn(std::int64_t seconds) {
    settle(static_cast<double>(seconds));
    backEndMovesOn(seconds);
  }
  static std::string pathOf(const char* what) { return "v2/merchants/" + merchantNow() + "/" + what; }
  // The reads of the newest payment (the back end's time) counted from here on.
  void countReadsFromHere() { readsBefore_ = sandbox().requests("GET", pathOf("payments")).size(); }
  std::size_t reads() const { return sandbox().requests("GET", pathOf("payments")).size() - readsBefore_; }
  // Whether a PAYMENT push dated `time` is kept apart as dated ahead of the back end's clock.
  static bool keptApart(double time) {
    const auto kept = foundation::UserDefaults::standard().array(NotivoManager::channelAheadKey("PAYMENT"));
    return kept && std::find(kept->begin(), kept->end(), foundation::Json(time)) != kept->end();
  }

 private:
  std::size_t readsBefore_ = 0;
};

TEST_F(PauseTest, PaymentsSentDuringAndAfterAPauseNoClockCountedAreToldOnceInOrder) {
  std::unique_ptr<NotivoManager> receiver;
  std::vector<double> sent(1);
  auto manager = registeredWithAPaymentTold(receiver, sent.front());
  ASSERT_TRUE(manager) << "never registered";
  const std::string payments = pathOf("payments");
  countReadsFromHere();

  // Every clock of this machine stands while the back end's runs on an hour.
  sandbox().script("GET", payments, sandbox::Fault::held());
  backEndMovesOn(1800);
  sent.push_back(backEndNow());
  backEndMovesOn(1800);
  const auto sentInThePause = pushAt(*receiver, "PAYMENT", sent.back());
  bothMoveOn(8);
  sent.push_back(backEndNow());
  const auto sentAfter = pushAt(*receiver, "PAYMENT", sent.back());
  ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("payments") == 1; })) << "no read of the back end's time";
  EXPECT_EQ(*sentInThePause, -1) << "dropped before a fresh answer";
  EXPECT_EQ(*sentAfter, -1) << "told before the payment sent in the pause";
  EXPECT_EQ(callsStartingWith("foreground:PAYMENT").size(), 1u);

  sandbox().releaseHeld();
  ASSERT_TRUE(waitFor([&] {
    settle(0.05);
    return *sentInThePause != -1 && *sentAfter != -1;
  }));
  // Told out of order, the earlier would be dropped as not newer.
  EXPECT_EQ(*sentInThePause, 0);
  EXPECT_EQ(*sentAfter, 0);
  EXPECT_EQ(reads(), 1u) << "one read serves both";

  bothMoveOn(17);
  sent.push_back(backEndNow());
  EXPECT_EQ(*paymentPush(*receiver), 0) << "once the bound is fresh, told at once";
  settle(NotivoManager::kSecondsBetweenReads);
  EXPECT_EQ(reads(), 1u);
  EXPECT_EQ(callsStartingWith("foreground:PAYMENT").size(), 4u);

  ASSERT_TRUE(restartRegistered(manager));
  receiver = pushReceiver();
  for (const double time : sent) EXPECT_EQ(*pushAt(*receiver, "PAYMENT", time), 1) << "told again at the next start";
  EXPECT_EQ(callsStartingWith("foreground:PAYMENT").size(), 4u);
}

// After the pause, a payload genuinely an hour ahead of the back end's clock waits for an answer to
// a request that left after it came: a screen's answer to one that left before moves the bound but
// does not judge it, and a payment that comes meanwhile is told at once. Its own answer drops it and
// keeps it apart: it silences nothing, and is not told at the next start either.
TEST_F(PauseTest, APushAnHourAheadWaitsForItsOwnAnswerThenIsDroppedAndKeptApart) {
  std::unique_ptr<NotivoManager> receiver;
  double before = 0;
  auto manager = registeredWithAPaymentTold(receiver, before);
  ASSERT_TRUE(manager) << "never registered";
  backEndMovesOn(3600);

  // A screen's read leaves; then the push comes, an hour past the back end's clock.
  sandbox().script("GET", pathOf("messages"), sandbox::Fault::held());
  sandbox().script("GET", pathOf("payments"), sandbox::Fault::held());
  auto screenAnswered = std::make_shared<bool>(false);
  KVAPI::messageClient()->getMessagesPage(1, 1, [screenAnswered](const auto&, const auto&) { *screenAnswered = true; });
  ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("messages") == 1; }));
  bothMoveOn(1);
  const double ahead = backEndNow() + 3600;
  std::vector<std::string> lines;
  ScopedLogSink capture([&lines](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
  const auto aheadPush = pushAt(*receiver, "PAYMENT", ahead);
  ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("payments") == 1; })) << "no read of the back end's time";

  sandbox().releaseHeld("messages");
  ASSERT_TRUE(waitFor([&] {
    settle(0.05);
    return *screenAnswered;
  }));
  settle(1);
  EXPECT_EQ(*aheadPush, -1) << "judged by an answer to a request that left before it came";
  backEndMovesOn(1);
  const double told = backEndNow();
  EXPECT_EQ(*pushAt(*receiver, "PAYMENT", told), 0) << "a payment after the screen's answer waits for the one ahead";

  sandbox().releaseHeld("payments");
  ASSERT_TRUE(waitFor([&] {
    settle(0.05);
    return *aheadPush != -1;
  }));
  EXPECT_EQ(*aheadPush, 1);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("Push dropped: the PAYMENT event is dated ahead of the back end's clock") != std::string::npos;
  }));
  EXPECT_TRUE(keptApart(ahead)) << "not kept apart";
  bothMoveOn(2);
  const double later = backEndNow();
  EXPECT_EQ(*pushAt(*receiver, "PAYMENT", later), 0) << "silenced by the push ahead";

  ASSERT_TRUE(restartRegistered(manager));
  receiver = pushReceiver();
  EXPECT_EQ(*pushAt(*receiver, "PAYMENT", ahead), 1) << "told at the next start";
  EXPECT_EQ(*pushAt(*receiver, "PAYMENT", later), 1);
  EXPECT_EQ(callsStartingWith("foreground:PAYMENT").size(), 3u);
}

// A log-out while the read is on its way: the push that waited for it is not the next login's to
// tell, whatever the read's answer says.
TEST_F(PauseTest, ALogOutWhileTheReadIsOnItsWayTellsNothing) {
  std::unique_ptr<NotivoManager> receiver;
  double before = 0;
  auto manager = registeredWithAPaymentTold(receiver, before);
  ASSERT_TRUE(manager) << "never registered";
  sandbox().script("GET", pathOf("payments"), sandbox::Fault::held());
  backEndMovesOn(3600);
  const auto waiting = paymentPush(*receiver);
  ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("payments") == 1; })) << "no read of the back end's time";
  logOutInCode(*manager);
  sandbox().releaseHeld();
  ASSERT_TRUE(waitFor([&] {
    settle(0.05);
    return *waiting != -1 && noTaskAwaited();
  }));
  EXPECT_EQ(*waiting, 1);
  EXPECT_EQ(callsStartingWith("foreground:PAYMENT").size(), 1u);
}

// A start hears the push stream before any answer with a Date: a payload dated an hour ahead of the
// back end's clock, then a payment, wait for that back end's first Date. A screen's answer to a
// request that left before they came tells the payment; the read asked for them drops the payload
// and keeps it apart. No channel's time is moved by the payload, and the next start tells neither.
TEST_F(PauseTest, AtAStartPushesWaitForTheBackEndsFirstDate) {
  std::unique_ptr<NotivoManager> receiver;
  auto manager = restartedAfterAPaymentTold(receiver);
  ASSERT_TRUE(manager) << "never registered";
  const std::string payments = pathOf("payments");
  countReadsFromHere();
  sandbox().script("GET", pathOf("messages"), sandbox::Fault::held());
  sandbox().script("GET", payments, sandbox::Fault::held());
  auto screenAnswered = std::make_shared<bool>(false);
  KVAPI::messageClient()->getMessagesPage(1, 1, [screenAnswered](const auto&, const auto&) { *screenAnswered = true; });
  ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("messages") == 1; }));
  bothMoveOn(1);
  const double ahead = backEndNow() + 3600;
  bothMoveOn(1);
  const double payment = backEndNow();
  const auto aheadPush = pushAt(*receiver, "PAYMENT", ahead);
  const auto paymentPush = pushAt(*receiver, "PAYMENT", payment);
  ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("payments") == 1; })) << "no read of the back end's time";
  EXPECT_EQ(*aheadPush, -1) << "judged before the back end's first Date";
  EXPECT_EQ(*paymentPush, -1) << "judged before the back end's first Date";

  sandbox().releaseHeld("messages");
  ASSERT_TRUE(waitFor([&] {
    settle(0.05);
    return *screenAnswered && *paymentPush != -1;
  })) << "the first Date judged nothing";
  EXPECT_EQ(*paymentPush, 0) << "the payment after the payload was lost";
  EXPECT_EQ(*aheadPush, -1) << "judged by an answer to a request that left before it came";

  sandbox().releaseHeld("payments");
  ASSERT_TRUE(waitFor([&] {
    settle(0.05);
    return *aheadPush != -1;
  }));
  EXPECT_EQ(*aheadPush, 1);
  EXPECT_EQ(reads(), 1u) << "one read serves both";
  EXPECT_EQ(receiver->channels()[1].lastHandled, payment) << "a channel's time moved by the payload";
  EXPECT_TRUE(keptApart(ahead)) << "not kept apart";

  ASSERT_TRUE(restartRegistered(manager));
  receiver = pushReceiver();
  EXPECT_EQ(*pushAt(*receiver, "PAYMENT", ahead), 1) << "told at the next start";
  EXPECT_EQ(*pushAt(*receiver, "PAYMENT", payment), 1) << "told twice";
  EXPECT_EQ(callsStartingWith("foreground:PAYMENT").size(), 2u);
}

// How the read of the back end's time ends decides what it judges. A payment waits for it, at a
// start before any Date, or after a pause no clock of this machine counted (the bound gone stale).
// An answer without a Date before any Date shows a back end that dates nothing: the push is told,
// and so is every later one at once, without another read. Otherwise an answer without a Date, or
// none, says nothing of the back end's clock: the push waits for the next read, a minute after the
// first was asked, and is told by its Date.
struct ReadEndCase {
  const char* name;
  bool afterAPause;  // else at a start, before any Date
  sandbox::Fault fault;
  bool toldByTheFirstRead;
};

void PrintTo(const ReadEndCase& c, std::ostream* os) { *os << c.name; }

class ReadEndTest : public PauseTest, public testing::WithParamInterface<ReadEndCase> {};

TEST_P(ReadEndTest, OnlyAReadThatBroughtWordOfTheBackEndJudges) {
  const ReadEndCase c = GetParam();
  std::unique_ptr<NotivoManager> receiver;
  double before = 0;
  auto manager = registeredWithAPaymentTold(receiver, before);
  ASSERT_TRUE(manager) << "never registered";
  if (c.afterAPause) {
    backEndMovesOn(3600);
  } else {
    restart(manager);
    receiver = pushReceiver();
  }
  const std::string payments = pathOf("payments");
  countReadsFromHere();
  sandbox().script("GET", payments, c.fault);
  std::vector<std::string> lines;
  ScopedLogSink capture([&lines](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
  const auto waiting = paymentPush(*receiver);
  ASSERT_TRUE(waitFor([&] {
    settle(0.05);
    return reads() == 1 && noTaskAwaited();
  })) << "no read of the back end's time";
  settle(1);
  const std::size_t firstRead = reads();
  const auto said = [&lines](const char* part) {
    return std::count_if(lines.begin(), lines.end(), [part](const auto& line) { return line.find(part) != std::string::npos; });
  };
  EXPECT_EQ(said(c.afterAPause ? "dated past the back end's clock" : "has not been heard in this run"), 1);
  EXPECT_EQ(said(c.afterAPause ? "has not been heard in this run" : "dated past the back end's clock"), 0)
      << "the wrong reason to wait";
  if (c.toldByTheFirstRead) {
    EXPECT_EQ(*waiting, 0) << "a back end that dates nothing keeps its pushes waiting";
    bothMoveOn(5);
    EXPECT_EQ(*paymentPush(*receiver), 0) << "a later push waited";
    settle(NotivoManager::kSecondsBetweenReads + 1);
    EXPECT_EQ(reads(), firstRead) << "read again";
    return;
  }
  EXPECT_EQ(*waiting, -1) << "judged by a read that brought no word of the back end";
  EXPECT_EQ(said("ended with no word") + said("answered without a Date"), 1) << "the read's end not said";
  settle(NotivoManager::kSecondsBetweenReads - 10);
  EXPECT_EQ(reads(), firstRead) << "read again within the minute";
  EXPECT_EQ(*waiting, -1);
  ASSERT_TRUE(waitFor([&] {
    settle(0.5);
    return *waiting != -1;
  })) << "never told";
  EXPECT_EQ(*waiting, 0);
  EXPECT_EQ(reads(), firstRead + 1);
  settle(NotivoManager::kSecondsBetweenReads + 1);
  EXPECT_EQ(reads(), firstRead + 1);
  EXPECT_EQ(callsStartingWith("foreground:PAYMENT").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ReadEndTest,
    testing::Values(ReadEndCase{"AnsweredWithoutADateBeforeAny", false, sandbox::Fault::undated(200), true},
                    ReadEndCase{"AnsweredWithoutADateAfterOne", true, sandbox::Fault::undated(200), false},
                    ReadEndCase{"BadGatewayWithoutADateAtAStart", false, sandbox::Fault::undated(502), false},
                    ReadEndCase{"ServerErrorWithoutADateAfterAPause", true, sandbox::Fault::undated(500), false}),
    [](const testing::TestParamInfo<ReadEndCase>& info) { return std::string(info.param.name); });

// A back end whose every read is answered 502 without a Date for the whole run: the payment waits
// to the run's end, one read a minute, and is not kept apart; the next start tells it.
TEST_F(PauseTest, APushWhoseReadsBringNoWordWaitsToTheRunsEnd) {
  std::unique_ptr<NotivoManager> receiver;
  double before = 0;
  auto manager = registeredWithAPaymentTold(receiver, before);
  ASSERT_TRUE(manager) << "never registered";
  const std::string payments = pathOf("payments");
  countReadsFromHere();
  sandbox().script("GET", payments, sandbox::Fault::undated(502), -1);
  backEndMovesOn(3600);
  const double paid = backEndNow();
  const auto waiting = pushAt(*receiver, "PAYMENT", paid);
  for (int minute = 0; minute < 3; ++minute) {
    ASSERT_TRUE(waitFor([&] {
      settle(0.05);
      return reads() == static_cast<std::size_t>(minute + 1) && noTaskAwaited();
    })) << "no read in minute " << minute;
    settle(NotivoManager::kSecondsBetweenReads - 5);
    EXPECT_EQ(reads(), static_cast<std::size_t>(minute + 1)) << "more than one read a minute";
    EXPECT_EQ(*waiting, -1) << "judged by a read that brought no word";
  }
  receiver.reset();
  EXPECT_EQ(*waiting, 1);
  EXPECT_FALSE(foundation::UserDefaults::standard().array(NotivoManager::channelAheadKey("PAYMENT"))) << "kept apart";

  sandbox().clearFaults();
  ASSERT_TRUE(restartRegistered(manager));
  receiver = pushReceiver();
  EXPECT_EQ(judged(pushAt(*receiver, "PAYMENT", paid)), 0) << "lost";
  EXPECT_EQ(callsStartingWith("foreground:PAYMENT").size(), 2u);
}

// One read serves the pushes that came before it was asked. After a pause, a payment waits and the
// read goes, held by the back end; a payload genuinely an hour ahead comes meanwhile and waits for
// a read of its own. The first read is given up at its deadline (no word: nothing judged) while a
// second, asked a minute after it, is held too; that one's Date judges both: the payment told, the
// payload dropped and kept apart.
TEST_F(PauseTest, AReadServesThePushesThatCameBeforeItWasAsked) {
  std::unique_ptr<NotivoManager> receiver;
  double before = 0;
  auto manager = registeredWithAPaymentTold(receiver, before);
  ASSERT_TRUE(manager) << "never registered";
  const std::string payments = pathOf("payments");
  countReadsFromHere();
  sandbox().script("GET", payments, sandbox::Fault::held(), 2);
  backEndMovesOn(3600);
  const double paid = backEndNow();
  const auto payment = pushAt(*receiver, "PAYMENT", paid);
  ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("payments") == 1; })) << "no read of the back end's time";
  bothMoveOn(2);
  const double ahead = backEndNow() + 3600;
  const auto aheadPush = pushAt(*receiver, "PAYMENT", ahead);
  settle(NotivoManager::kSecondsBetweenReads - 10);
  EXPECT_EQ(reads(), 1u) << "a second read within the minute";
  ASSERT_TRUE(waitFor([] {
    settle(0.5);
    return sandbox().heldRequests("payments") == 2;
  })) << "no read for the push that came after the first was asked";
  // The first is given up; the second goes on.
  ASSERT_TRUE(waitFor([] {
    settle(0.5);
    return net::DataTask::awaitedTaskCount() == 1;
  })) << "the first read never given up";
  settle(1);
  EXPECT_EQ(*payment, -1) << "judged by a read that brought no word";
  EXPECT_EQ(*aheadPush, -1);

  sandbox().releaseHeld("payments");
  ASSERT_TRUE(waitFor([&] {
    settle(0.05);
    return *payment != -1 && *aheadPush != -1 && noTaskAwaited();
  }));
  EXPECT_EQ(*payment, 0);
  EXPECT_EQ(*aheadPush, 1);
  EXPECT_EQ(reads(), 2u);
  EXPECT_EQ(receiver->channels()[1].lastHandled, paid) << "a channel's time moved by the payload";
  EXPECT_TRUE(keptApart(ahead)) << "not kept apart";
}

// While a block holds the application nothing is judged and no read leaves: an answer with a Date
// to a request that left before the block tells no push, and the read due meanwhile waits at the
// door. Once the block lifts the push is told, once.
TEST_F(PauseTest, UnderABlockNothingIsJudgedAndNoReadLeaves) {
  std::unique_ptr<NotivoManager> receiver;
  auto manager = restartedAfterAPaymentTold(receiver);
  ASSERT_TRUE(manager) << "never registered";
  const std::string payments = pathOf("payments");
  countReadsFromHere();
  sandbox().script("GET", payments, sandbox::Fault::undated(502));
  bothMoveOn(1);
  const auto waiting = paymentPush(*receiver);
  ASSERT_TRUE(waitFor([&] {
    settle(0.05);
    return reads() == 1 && noTaskAwaited();
  })) << "no read of the back end's time";
  settle(1);
  ASSERT_EQ(*waiting, -1);

  sandbox().script("GET", pathOf("messages"), sandbox::Fault::held());
  auto screenAnswered = std::make_shared<bool>(false);
  KVAPI::messageClient()->getMessagesPage(1, 1, [screenAnswered](const auto&, const auto&) { *screenAnswered = true; });
  ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("messages") == 1; }));
  const auto block = raiseBlock(KVApplicationBlock::Kind::requiredUpdate);
  settle(0.1);
  ASSERT_TRUE(KVApplicationBlock::isUp());
  sandbox().releaseHeld("messages");
  ASSERT_TRUE(waitFor([&] {
    settle(0.05);
    return *screenAnswered;
  }));
  settle(NotivoManager::kSecondsBetweenReads + 5);
  ASSERT_TRUE(waitFor([] {
    settle(0.05);
    return noTaskAwaited();
  }));
  EXPECT_EQ(*waiting, -1) << "told under the block";
  EXPECT_EQ(reads(), 1u) << "a read left under the block";
  EXPECT_EQ(KVRequestDoor::heldCount(), 1u) << "the read due meanwhile does not wait at the door";

  ASSERT_TRUE(KVApplicationBlock::lift(KVApplicationBlock::Kind::requiredUpdate));
  ASSERT_TRUE(waitFor([&] {
    settle(0.05);
    return *waiting != -1 && noTaskAwaited();
  }));
  EXPECT_EQ(*waiting, 0);
  EXPECT_LE(reads(), 2u);
  EXPECT_EQ(callsStartingWith("foreground:PAYMENT").size(), 2u);
}

// An answer without a Date never tells a push dated ahead. At a start, the stream hands a payload
// dated ten years ahead, a payment, and a payload an hour ahead; the read asked for them is
// answered without a Date before any was heard. The payment is told; neither payload is, nor moves
// the channel: they wait (a read a minute) until a Date judges them, or the run ends first and the
// next start judges them.
struct UndatedFirstCase {
  const char* name;
  sandbox::Fault firstRead;
  int undatedReads;  // -1: every read of the run
  bool aScreenAnswersAfter;  // a screen's request leaves after the pushes came; its answer has a Date
};

void PrintTo(const UndatedFirstCase& c, std::ostream* os) { *os << c.name; }

class UndatedFirstTest : public PauseTest, public testing::WithParamInterface<UndatedFirstCase> {};

TEST_P(UndatedFirstTest, NoPushDatedAheadIsToldOnTheWordOfAnAnswerWithoutADate) {
  const UndatedFirstCase c = GetParam();
  std::unique_ptr<NotivoManager> receiver;
  auto manager = restartedAfterAPaymentTold(receiver);
  ASSERT_TRUE(manager) << "never registered";
  countReadsFromHere();
  sandbox().script("GET", pathOf("payments"), c.firstRead, c.undatedReads);
  bothMoveOn(1);
  const double tenYearsAhead = backEndNow() + 10 * 365.25 * 86400;
  const double payment = backEndNow();
  const double hourAhead = backEndNow() + 3600;
  const auto tenYears = pushAt(*receiver, "PAYMENT", tenYearsAhead);
  const auto paid = pushAt(*receiver, "PAYMENT", payment);
  const auto hour = pushAt(*receiver, "PAYMENT", hourAhead);
  ASSERT_EQ(judged(paid), 0) << "the payment behind the payloads was not told";
  EXPECT_EQ(reads(), 1u);
  settle(1);
  EXPECT_EQ(*tenYears, -1) << "told on the word of an answer without a Date";
  EXPECT_EQ(*hour, -1) << "told on the word of an answer without a Date";
  EXPECT_EQ(receiver->channels()[1].lastHandled, payment) << "the channel moved ahead";

  bothMoveOn(2);
  const double later = backEndNow();
  EXPECT_EQ(*pushAt(*receiver, "PAYMENT", later), 0) << "a later payment within this machine's clock waited";

  if (c.aScreenAnswersAfter) {
    auto screenAnswered = std::make_shared<bool>(false);
    KVAPI::messageClient()->getMessagesPage(1, 1, [screenAnswered](const auto&, const auto&) { *screenAnswered = true; });
    ASSERT_TRUE(waitFor([&] {
      settle(0.05);
      return *screenAnswered && *tenYears != -1 && *hour != -1;
    })) << "the screen's Date judged nothing";
    EXPECT_EQ(reads(), 1u);
  } else if (c.undatedReads == 1) {
    settle(NotivoManager::kSecondsBetweenReads - 5);
    EXPECT_EQ(reads(), 1u) << "read again within the minute";
    ASSERT_TRUE(waitFor([&] {
      settle(0.5);
      return *tenYears != -1 && *hour != -1;
    })) << "the next read's Date judged nothing";
    EXPECT_EQ(reads(), 2u);
  } else {
    for (std::size_t minute = 2; minute <= 3; ++minute) {
      settle(NotivoManager::kSecondsBetweenReads - 2);
      ASSERT_TRUE(waitFor([&] {
        settle(0.05);
        return reads() == minute && noTaskAwaited();
      })) << "no read in minute " << minute;
    }
    settle(NotivoManager::kSecondsBetweenReads - 5);
    EXPECT_EQ(reads(), 3u) << "more than one read a minute";
    EXPECT_EQ(*tenYears, -1);
    EXPECT_EQ(*hour, -1);
    receiver.reset();
  }
  EXPECT_EQ(*tenYears, 1);
  EXPECT_EQ(*hour, 1);
  EXPECT_EQ(keptApart(tenYearsAhead), c.undatedReads == 1) << "kept apart without a Date to judge it by";
  EXPECT_EQ(keptApart(hourAhead), c.undatedReads == 1);
  EXPECT_EQ(foundation::UserDefaults::standard().doubleValue(NotivoManager::channelTimestampKey("PAYMENT")), later)
      << "the channel moved ahead";
  EXPECT_EQ(callsStartingWith("foreground:PAYMENT").size(), 3u);

  // The next start hears Dates: the stream handing all again tells nothing.
  sandbox().clearFaults();
  ASSERT_TRUE(restartRegistered(manager));
  receiver = pushReceiver();
  std::vector<std::shared_ptr<int>> handedAgain;
  for (const double time : {tenYearsAhead, payment, hourAhead, later}) handedAgain.push_back(pushAt(*receiver, "PAYMENT", time));
  for (const auto& result : handedAgain) EXPECT_EQ(judged(result), 1) << "told at the next start";
  EXPECT_TRUE(keptApart(tenYearsAhead));
  EXPECT_TRUE(keptApart(hourAhead));
  EXPECT_EQ(callsStartingWith("foreground:PAYMENT").size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, UndatedFirstTest,
    testing::Values(UndatedFirstCase{"AnUndatedReadThenADatedOne", sandbox::Fault::undated(200), 1, false},
                    UndatedFirstCase{"RateLimitedThenAScreensAnswer", sandbox::Fault::undated(429), 1, true},
                    UndatedFirstCase{"NoDateInTheWholeRun", sandbox::Fault::undated(200), -1, false}),
    [](const testing::TestParamInfo<UndatedFirstCase>& info) { return std::string(info.param.name); });

// How a read of the back end's time ends is told by its own answer: any status with a Date dates;
// 100 to 499 without one is an answer that dates nothing; a 5xx without one, which a gateway may
// say for the back end, or no answer at all, is no word of it.
TEST_F(PauseTest, AReadIsJudgedByHowItsOwnAnswerEnded) {
  auto manager = registeredOn(Idiom::Phone);
  ASSERT_TRUE(manager) << "never registered";
  const struct {
    const char* name;
    sandbox::Fault fault;
    KVBackEndTimeRead ends;
  } cases[] = {
      {"200 dated", sandbox::Fault::withStatus(200), KVBackEndTimeRead::dated},
      {"404 dated", sandbox::Fault::withStatus(404), KVBackEndTimeRead::dated},
      {"429 dated", sandbox::Fault::withStatus(429), KVBackEndTimeRead::dated},
      {"503 dated", sandbox::Fault::withStatus(503), KVBackEndTimeRead::dated},
      {"200 undated", sandbox::Fault::undated(200), KVBackEndTimeRead::undated},
      {"429 undated", sandbox::Fault::undated(429), KVBackEndTimeRead::undated},
      {"499 undated", sandbox::Fault::undated(499), KVBackEndTimeRead::undated},
      {"500 undated", sandbox::Fault::undated(500), KVBackEndTimeRead::noWord},
      {"502 undated", sandbox::Fault::undated(502), KVBackEndTimeRead::noWord},
      {"dropped", sandbox::Fault::drop(), KVBackEndTimeRead::noWord},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every try of it alike: a read whose connection drops is tried again.
    sandbox().script("GET", pathOf("payments"), c.fault, -1);
    auto ended = std::make_shared<std::vector<KVBackEndTimeRead>>();
    ASSERT_TRUE(manager->askBackEndTime([ended](KVBackEndTimeRead read) { ended->push_back(read); }));
    ASSERT_TRUE(waitFor([&] {
      settle(0.05);
      return !ended->empty() && noTaskAwaited();
    })) << "the read never ended";
    settle(1);
    sandbox().clearFaults();
    ASSERT_EQ(ended->size(), 1u);
    EXPECT_EQ(ended->front(), c.ends);
  }
}

// Pushes handed over together, in one pass of the loop whose work takes a while, are served by the
// one read asked on a later pass: after a pause, two payments wait for it, and no second read goes
// while it is held past the minute; its Date tells both, in order.
TEST_F(PauseTest, PushesHandedOverTogetherAreServedByOneRead) {
  std::unique_ptr<NotivoManager> receiver;
  double before = 0;
  auto manager = registeredWithAPaymentTold(receiver, before);
  ASSERT_TRUE(manager) << "never registered";
  countReadsFromHere();
  sandbox().script("GET", pathOf("payments"), sandbox::Fault::held(), 2);
  backEndMovesOn(3600);
  const double first = backEndNow();
  backEndMovesOn(1);
  const double second = backEndNow();
  const auto firstPush = pushAt(*receiver, "PAYMENT", first);
  foundation::RunLoop::main().passTakes(0.01);
  const auto secondPush = pushAt(*receiver, "PAYMENT", second);
  ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("payments") == 1; })) << "no read of the back end's time";
  settle(NotivoManager::kSecondsBetweenReads + 5);
  EXPECT_EQ(sandbox().heldRequests("payments"), 1u) << "the pushes handed over with the first were not served by its read";
  EXPECT_EQ(*firstPush, -1);
  EXPECT_EQ(*secondPush, -1);

  sandbox().releaseHeld("payments");
  ASSERT_TRUE(waitFor([&] {
    settle(0.05);
    return *firstPush != -1 && *secondPush != -1 && noTaskAwaited();
  }));
  EXPECT_EQ(*firstPush, 0);
  EXPECT_EQ(*secondPush, 0);
  EXPECT_EQ(reads(), 1u);
  EXPECT_EQ(receiver->channels()[1].lastHandled, second);
  EXPECT_EQ(callsStartingWith("foreground:PAYMENT").size(), 3u);
}

// A stored record that is no object, an empty text too (a write cut short), is set aside with its
// line by a run that has written none, and the record no longer vouches for who held the device.
TEST_F(ReconcileTest, AStoredRecordThatIsNoObjectIsSetAsideEvenEmpty) {
  for (const char* text : {"", " ", "null"}) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    KVPushRegistrationRecord::forgetWhatThisRunWrote();
    ASSERT_TRUE(KVBasicStore::setInKeyChainNilString(foundation::Secret(text), kPushRegistrationRecordStoreKey));
    auto lines = std::make_shared<std::vector<std::string>>();
    std::optional<KVPushRegistrationRecord> record;
    {
      ScopedLogSink capture([lines](foundation::LogLevel, const std::string& line) { lines->push_back(line); });
      record = KVPushRegistrationRecord::load();
    }
    EXPECT_TRUE(warned(lines, "could not be read")) << "taken in silence";
    EXPECT_EQ(record->vouches(), KVPushRegistrationRecord::Vouches::untilADatedRegistration);
    const auto stored = KVBasicStore::stringInKeyChainForKey(kPushRegistrationRecordStoreKey);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(foundation::Json::parse(stored->reveal(), nullptr, false).is_object()) << "not written back";
  }
}

// A start that finds a push token but no record (none stored, or one set aside) cannot tell who
// held this device: only the log's warnings show it, so it is a warning, said once for the start
// however often the record is read.
TEST_F(ReconcileTest, APushTokenWithoutARecordIsWarnedOnceAStart) {
  for (const std::optional<const char*> stored : {std::optional<const char*>(), std::optional<const char*>("null")}) {
    SCOPED_TRACE(stored ? *stored : "none stored");
    KVPushRegistrationRecord::forgetWhatThisRunWrote();
    ASSERT_TRUE(KVBasicStore::setNilString("a1b2c3", Manager::kTokenKey));
    ASSERT_TRUE(KVBasicStore::setInKeyChainNilString(
        stored ? std::optional<foundation::Secret>(foundation::Secret(*stored)) : std::nullopt,
        kPushRegistrationRecordStoreKey));
    std::vector<std::pair<foundation::LogLevel, std::string>> lines;
    {
      ScopedLogSink capture([&lines](foundation::LogLevel level, const std::string& line) {
        if (line.find("Who held this device before cannot be told") != std::string::npos) lines.emplace_back(level, line);
      });
      for (int reading = 0; reading < 3; ++reading) (void)KVPushRegistrationRecord::load().pushGate("anyone");
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().first, foundation::LogLevel::Warning) << lines.front().second;
  }
}

// One merchant logged in under two countries of one back end (Canada uses the US one) is one
// registration there, so one entry: the later login's wish replaces the earlier, and no
// withdrawal of the one reaches the other's registration. After a start that set the stored
// login aside, and right after a log-out whose withdrawal was answered 500.
class TwoCountriesTest : public ReconcileTest, public testing::WithParamInterface<bool> {};

TEST_P(TwoCountriesTest, OneMerchantUnderTwoCountriesOfOneBackEndIsOneEntry) {
  const bool withdrawalFailedFirst = GetParam();
  StoredLogin us;
  auto manager = registeredOn(Idiom::Phone, us);
  ASSERT_TRUE(manager) << "never registered";
  const std::string blueDoor = merchantNow();
  ASSERT_FALSE(blueDoor.empty());
  if (withdrawalFailedFirst) {
    sandbox().script("POST", registrationPath(), sandbox::Fault::withStatus(500));
    logOutInCode(*manager);
    ASSERT_TRUE(waitFor([&] { return withdrawalsFor(blueDoor).size() == 1 && settled(); }));
  }
  StoredLogin canada;
  canada.country = "CA";
  canada.token = sandbox().issueToken(demoUser("owner@bluedoor.example"));
  ASSERT_NO_FATAL_FAILURE(choose(canada));
  ASSERT_EQ(KVAPI::pushClient()->countryCode(), std::optional<std::string>("CA"));
  manager->registerForNotificationChannels();
  ASSERT_TRUE(waitFor([&] { return registrationsFor(blueDoor).size() == 2 && settled(); }));
  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kLongestRetrySeconds));
  EXPECT_TRUE(deviceRegisteredFor(blueDoor)) << "a withdrawal of the other country let the login of now go";
  EXPECT_EQ(withdrawalsFor(blueDoor).size(), withdrawalFailedFirst ? 1u : 0u);
  EXPECT_EQ(Manager::record().size(), 1u) << Manager::record().dump();
  EXPECT_EQ(fieldOf(blueDoor, "authorization"), *canada.token) << "not the later login's wish";
  EXPECT_TRUE(manager->pushesAreForCurrentBusiness()) << "the business logged in lost its pushes";
  // A start that restores it keeps them.
  ASSERT_TRUE(restartRegistered(manager));
  EXPECT_TRUE(manager->pushesAreForCurrentBusiness());
}

INSTANTIATE_TEST_SUITE_P(Ways, TwoCountriesTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "RightAfterAFailedWithdrawal" : "OverAStoredLogin");
});

// A change of business while a block holds the request door drops the registration of the
// business left that waits there, as a log-out does: its withdrawal goes at once, under the block,
// and the registration never goes.
TEST_F(ReconcileTest, AChangeOfBusinessUnderABlockDropsTheWaitingRegistration) {
  auto manager = loggedInWithRegistration(Idiom::Phone, harbourLogin("10003"));
  const std::string coffee = merchantNow();
  ASSERT_FALSE(coffee.empty());
  const std::string token = authorizationNow().substr(6);
  ASSERT_NO_FATAL_FAILURE(keepRequiredUpdate(true));
  manager->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
  settle(0.1);
  ASSERT_EQ(KVRequestDoor::heldCount(), 1u) << "the registration is not held at the door";

  ASSERT_NO_FATAL_FAILURE(choose(harbourLogin("10002", token)));
  const std::string grill = merchantNow();
  manager->registerForNotificationChannels();
  ASSERT_TRUE(waitFor([&] {
    settle(0.1);
    return withdrawalsFor(coffee).size() == 1 && settled();
  })) << "the business left's withdrawal waited behind its registration";
  EXPECT_TRUE(KVRequestDoor::isClosed());

  ASSERT_NO_FATAL_FAILURE(keepRequiredUpdate(false));
  ASSERT_TRUE(waitFor([&] { return deviceRegisteredFor(grill) && settled(); }));
  ASSERT_NO_FATAL_FAILURE(passTime(Manager::kMayLandSeconds + 10));
  EXPECT_TRUE(registrationsFor(coffee).empty()) << "the business left's registration went";
  EXPECT_FALSE(deviceRegisteredFor(coffee));
  EXPECT_FALSE(entryFor(coffee).is_object());
}

// A withdrawal refused for its token asks a new one once: when the new one is refused too, the
// withdrawal is given up, and no further token is asked.
TEST_F(ReconcileTest, AWithdrawalsTokenIsRenewedOnceNotAgainAndAgain) {
  auto manager = registeredOn(Idiom::Phone);
  ASSERT_TRUE(manager) << "never registered";
  const std::string business = merchantNow();
  ASSERT_FALSE(business.empty());
  sandbox().script("POST", registrationPath(), sandbox::Fault::withStatus(401, R"({"error": "invalid_token"})"), -1);
  const std::size_t tokensBefore = tokenRequests();
  ASSERT_NO_FATAL_FAILURE(logOutToLoginScreen(Idiom::Phone));
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == 2 && settled(); }));
  ASSERT_NO_FATAL_FAILURE(passTime(1800));
  EXPECT_EQ(tokenRequests(), tokensBefore + 1) << "renewed again and again";
  EXPECT_EQ(withdrawalsFor(business).size(), 2u);
  EXPECT_TRUE(Manager::record().empty());
}

}  // namespace
}  // namespace notifications_test
