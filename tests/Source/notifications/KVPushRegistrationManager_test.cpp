/*
 * Checks which push registration requests the manager sends to the sandbox back end, with which
 * channels and in what order. A test logs in through the fixture, sets the state the channel list
 * depends on (the merchant's bookings flag, the server in use), calls the manager, and then reads
 * the recorded requests by order of arrival. Requests finish asynchronously, so a test waits for
 * an exact count and for the network to go idle before it looks at a body. The token, the record
 * and the channel list are read through static calls, so they are not tied to the fixture's own
 * manager object.
 */
#include "Source/notifications/KVPushRegistrationManager.h"

#include <gtest/gtest.h>

#include <functional>

#include "Source/backend/KVAPI.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVServer.h"
#include "tests/Source/notifications/NotificationsFixture.h"
#include "tests/support/ScopedLogSink.h"

namespace notifications_test {
namespace {

class PushRegistrationTest : public NotificationsFixture {
 protected:
  std::vector<sandbox::RecordedRequest> registrations() const { return requestsTo("/registration"); }
  static std::string channelsOf(const sandbox::RecordedRequest& request) {
    auto body = foundation::Json::parse(request.body, nullptr, false);
    return body.is_object() ? body.value("channels", std::string("<none>")) : "<not json>";
  }
  // The count must match exactly, so one request too many fails as surely as one too few. Waiting
  // for running tasks to end as well means the last request has been answered, and its effect on
  // the manager can be relied on by the next step.
  bool waitForRegistrations(std::size_t n) {
    return waitFor([&] { return registrations().size() == n && net::DataTask::runningTaskCount() == 0; });
  }

  KVPushRegistrationManager manager_;
};

TEST_F(PushRegistrationTest, TheTokenTextIsTheDigitsAloneAndTheSameTokenRegistersOnce) {
  loggedInWithDashboard(Idiom::Phone);
  currentMerchant()->setBookingsEnabledValue(true);
  std::vector<std::string> lines;
  ScopedLogSink capture([&](foundation::LogLevel, const std::string& line) { lines.emplace_back(line); });
  // The bytes 0x01 to 0x04 check that each byte gives two digits ("01", not "1"), and 0xfe that a
  // byte above 0x7f is not sign-extended. Nine bytes make 18 digits, with no spaces or brackets.
  const std::vector<unsigned char> token{0xa1, 0xb2, 0xc3, 0xd4, 0x01, 0x02, 0x03, 0x04, 0xfe};
  EXPECT_EQ(KVPushRegistrationManager::tokenText(token), "a1b2c3d401020304fe");
  manager_.didRegisterForRemoteNotificationsWithDeviceToken(token);
  manager_.didRegisterForRemoteNotificationsWithDeviceToken(token);
  ASSERT_TRUE(waitForRegistrations(1));
  // The sink appends to lines, so it is ended before the loop below walks them.
  capture.end();
  EXPECT_EQ(KVPushRegistrationManager::token(), "a1b2c3d401020304fe");
  const auto request = registrations()[0];
  auto body = foundation::Json::parse(request.body, nullptr, false);
  EXPECT_EQ(body.value("device_token", ""), "a1b2c3d401020304fe");
  EXPECT_EQ(channelsOf(request), "PAYMENT,REVIEW_HAPPY,REVIEW_NEUTRAL,REVIEW_SAD,DEAL_CAP,BOOKING");
  // Looks for the first eight digits only, so a line with a shortened token fails too.
  for (const auto& line : lines) EXPECT_EQ(line.find("a1b2c3d4"), std::string::npos) << "the token was logged: " << line;
  // The sandbox keeps the registration for the merchant.
  bool stored = false;
  sandbox().data().read([&](const foundation::Json& data) {
    // The entries are keyed by device, so each is searched for the token instead of looking one up
    // by key.
    for (const auto& [device, registration] : data["pushRegistrations"].items()) {
      stored = stored || registration.value("deviceToken", "") == "a1b2c3d401020304fe";
    }
  });
  EXPECT_TRUE(stored);
}

TEST_F(PushRegistrationTest, TheChannelsFollowTheServerTheFeatureAndTheMerchantsBookings) {
  loggedInWithDashboard(Idiom::Phone);
  currentMerchant()->setBookingsEnabledValue(false);
  // An EMEA server: no review channels.
  auto server = KVServer::createEntity();
  server->setIdentifier("EUROPE_SANDBOX");
  server->setUrl(baseURL());
  configuration()->setOverrideServer(server);
  // The list is worked out from the current server and merchant at the moment of the call. No
  // token or request is needed, so the test can change the state and simply ask again.
  const auto channels = KVPushRegistrationManager::channelsToRegister();
  EXPECT_EQ(channels.front(), "PAYMENT");
  EXPECT_EQ(std::count(channels.begin(), channels.end(), "REVIEW_HAPPY"), 0);
  EXPECT_EQ(std::count(channels.begin(), channels.end(), "BOOKING"), 0);
  configuration()->setOverrideServer(nullptr);
  currentMerchant()->setBookingsEnabledValue(true);
  EXPECT_EQ(KVPushRegistrationManager::channelsToRegister().back(), "BOOKING");
}

TEST_F(PushRegistrationTest, LogoutClearsTheLocalNotificationsAndWithdrawsTheChannelsOnlyWithAToken) {
  loggedInWithDashboard(Idiom::Phone);
  manager_.unregisterForNotificationChannels();
  EXPECT_EQ(center().cancelAllCount(), 1u);
  // An unwanted request would be recorded by the time the network is idle; checking for none
  // earlier could pass too soon.
  ASSERT_TRUE(waitFor([] { return net::DataTask::runningTaskCount() == 0; }));
  EXPECT_TRUE(registrations().empty()) << "no token, no request";

  manager_.didRegisterForRemoteNotificationsWithDeviceToken({0x01, 0x02});
  ASSERT_TRUE(waitForRegistrations(1));
  manager_.unregisterForNotificationChannels();
  ASSERT_TRUE(waitForRegistrations(2));
  // A withdrawal is an ordinary registration with an empty channel list, which is why it needs a
  // token and counts as the second request.
  EXPECT_EQ(channelsOf(registrations()[1]), "");
  EXPECT_EQ(KVPushRegistrationManager::token(), "0102") << "the token stays";
}

// The back end keeps the registration that arrives last; one answered late must not overtake
// the newer channel list sent after it.
TEST_F(PushRegistrationTest, RegistrationsGoOutOneAtATimeSoTheLastAskedForStays) {
  loggedInWithDashboard(Idiom::Phone);
  currentMerchant()->setBookingsEnabledValue(true);
  manager_.didRegisterForRemoteNotificationsWithDeviceToken({0x01, 0x02});
  ASSERT_TRUE(waitForRegistrations(1));
  currentMerchant()->setBookingsEnabledValue(false);
  // Scripted before the call it is meant for. The delay keeps the second registration unanswered
  // while the third is asked for, the case in which the two could overtake each other.
  sandbox().script("POST", registrations()[0].path, sandbox::Fault::delay(0.4));
  manager_.registerForNotificationChannels();  // answered late, without bookings
  currentMerchant()->setBookingsEnabledValue(true);
  manager_.registerForNotificationChannels();
  ASSERT_TRUE(waitForRegistrations(3));
  EXPECT_EQ(channelsOf(registrations()[1]).find("BOOKING"), std::string::npos);
  EXPECT_EQ(channelsOf(registrations()[2]), "PAYMENT,REVIEW_HAPPY,REVIEW_NEUTRAL,REVIEW_SAD,DEAL_CAP,BOOKING");
  std::string stored;
  sandbox().data().read([&](const foundation::Json& data) {
    for (const auto& [device, registration] : data["pushRegistrations"].items()) {
      if (registration.value("deviceToken", "") != "0102") continue;
      // The back end holds the channels as an array, while the request carries one string. Each
      // name is added with a comma after it, hence the trailing comma in the expected text.
      for (const auto& name : registration["channels"]) stored += name.get<std::string>() + ",";
    }
  });
  EXPECT_EQ(stored, "PAYMENT,REVIEW_HAPPY,REVIEW_NEUTRAL,REVIEW_SAD,DEAL_CAP,BOOKING,");

  // A failed registration does not hold the next ones back.
  sandbox().script("POST", registrations()[0].path, sandbox::Fault::withStatus(500));
  // Bookings are switched off so that this list differs from the one accepted last; an unchanged
  // list would not be sent, and the scripted 500 would hit the withdrawal instead.
  currentMerchant()->setBookingsEnabledValue(false);
  manager_.registerForNotificationChannels();
  manager_.unregisterForNotificationChannels();
  ASSERT_TRUE(waitForRegistrations(5));
  EXPECT_EQ(channelsOf(registrations()[4]), "");
}

// One login asks for the same registration more than once (its set-up, the token's arrival, the
// merchant information check): the back end hears it once. It hears it again after a failure,
// and after a different one (the withdrawal at logout, another merchant's channels); a failure
// clears what it had accepted before, so that one goes again too.
TEST_F(PushRegistrationTest, TheSameRegistrationGoesOutOnceUntilAFailureOrAnotherOne) {
  loggedInWithDashboard(Idiom::Phone);
  currentMerchant()->setBookingsEnabledValue(true);
  // The first wait can succeed just before a surplus request starts. Settling gives such a request
  // time to appear, and the second wait then fails on the higher count.
  auto settled = [this](std::size_t n) {
    if (!waitForRegistrations(n)) return false;
    settle(1);
    return waitForRegistrations(n);
  };
  manager_.didRegisterForRemoteNotificationsWithDeviceToken({0x05, 0x06});
  manager_.registerForNotificationChannels();  // asked while the first is on its way
  ASSERT_TRUE(settled(1));
  manager_.registerForNotificationChannels();  // asked once the first was accepted
  ASSERT_TRUE(settled(1));

  // The sent field counts the requests made by the before step together with the one registration
  // call the loop makes after it. The withdrawal case therefore expects 2.
  struct Case {
    const char* name;
    std::function<void()> before;
    std::size_t sent;
  };
  const std::string path = registrations()[0].path;
  // The cases form one sequence, each starting from what the one before left accepted or refused,
  // so they cannot be reordered or run alone. Their counts, 1, 1, 1, 1, 0, 2 and 1, bring the
  // total from 1 request to 8.
  const Case cases[] = {
      {"other channels, refused",
       [&] {
         currentMerchant()->setBookingsEnabledValue(false);
         sandbox().script("POST", path, sandbox::Fault::withStatus(500));
       },
       1},
      // The back end may hold either now: the one it accepted before goes again.
      {"the first channels after others were refused", [&] { currentMerchant()->setBookingsEnabledValue(true); }, 1},
      {"other channels, refused again",
       [&] {
         currentMerchant()->setBookingsEnabledValue(false);
         sandbox().script("POST", path, sandbox::Fault::withStatus(500));
       },
       1},
      {"the same after the refusal", [] {}, 1},
      {"the same, accepted already", [] {}, 0},
      {"the same after the withdrawal", [&] { manager_.unregisterForNotificationChannels(); }, 2},
      {"the first channels again", [] { currentMerchant()->setBookingsEnabledValue(true); }, 1},
  };
  for (const auto& [name, before, sent] : cases) {
    SCOPED_TRACE(name);
    // Taken before the before step runs, since that step may send a request itself.
    const std::size_t count = registrations().size();
    before();
    manager_.registerForNotificationChannels();
    ASSERT_TRUE(settled(count + sent)) << registrations().size() - count << " sent";
  }
  EXPECT_EQ(channelsOf(registrations().back()), "PAYMENT,REVIEW_HAPPY,REVIEW_NEUTRAL,REVIEW_SAD,DEAL_CAP,BOOKING");
}

TEST_F(PushRegistrationTest, RegistrationAsksForAllThreeAlertKindsAndAFailureIsOnlyLogged) {
  loggedInWithDashboard(Idiom::Phone);
  std::vector<std::string> lines;
  ScopedLogSink capture([&](foundation::LogLevel, const std::string& line) { lines.emplace_back(line); });
  manager_.registerForRemoteNotifications();
  // 7 is 1 + 2 + 4, one bit for each of the three kinds.
  EXPECT_EQ(services::PushService::shared().userNotificationTypes(), 7u);
  manager_.didFailToRegisterForRemoteNotificationsWithError(
      foundation::DomainError(services::PushService::kErrorDomain, services::PushService::kUnavailableErrorCode));
  capture.end();
  // The search compares whole lines, so the logged message must match this text exactly.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Push notifications are not supported in the iOS Simulator."), lines.end());
  EXPECT_FALSE(KVPushRegistrationManager::token());
}

// With nobody logged in no push counts, whatever the record holds: the business it was registered
// for, answered, is no login of now. Once its login is back, its pushes count again.
TEST_F(PushRegistrationTest, WithNobodyLoggedInTheGateIsClosed) {
  loggedInWithDashboard(Idiom::Phone);
  manager_.didRegisterForRemoteNotificationsWithDeviceToken({0x05, 0x06});
  ASSERT_TRUE(waitForRegistrations(1));
  ASSERT_EQ(manager_.pushGate().state, KVPushGate::State::open);
  // Removes the user directly, without asking the manager to withdraw anything. The record is left
  // as it was, so the closed gate can only come from the missing login.
  configuration()->setAppUser(nullptr);
  EXPECT_EQ(manager_.pushGate().state, KVPushGate::State::closed);
  EXPECT_FALSE(KVPushRegistrationManager::record().empty()) << "the record no longer holds the registration";
  restoreLogin();
  EXPECT_EQ(manager_.pushGate().state, KVPushGate::State::open);
}

}  // namespace
}  // namespace notifications_test
