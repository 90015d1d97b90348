// What this device may be registered for is kept as a record, one entry per business with the
// token of the login that asked it, until the back end lets the device go: an answer that does
// not (no answer, 408, 429, 5xx) keeps it and it is tried again, in the run and at the next start;
// a registration given up without an answer that lands after the withdrawal is withdrawn once
// more; a failed login neither writes over it nor adds a token of its own; a login that replaces
// the stored one withdraws that one's business; an expired token is renewed once where the run
// still can, and ends the entry otherwise. Against the sandbox, on the manual clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "Source/account/MTAccountModules.h"
#include "Source/backend/KVAPIClient.h"
#include "Source/backend/KVAuthAPIClient.h"
#include "Source/backend/model/KVServer.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/MTPrimaryButton.h"
#include "platform/ui/TextField.h"
#include "tests/Source/account/AccountFixture.h"
#include "tests/Source/notifications/WithdrawalFixture.h"
#include "tests/support/ScopedLogSink.h"

namespace notifications_test {
namespace {

enum class LeaveBy { accountScreen, countryBlockButton };

class RegistrationRecordTest : public WithdrawalFixture {
 protected:
  void TearDown() override {
    KVConfigurationManager::sharedMananger().setStoredLoginSetAside(false);
    WithdrawalFixture::TearDown();
  }

  // Logged in on the idiom, this device registered for the login's business (answered).
  // (Call it through ASSERT_NO_FATAL_FAILURE: it stops the test where the login did not happen.)
  void registered(std::shared_ptr<KVPushRegistrationManager>& manager, Idiom idiom, StoredLogin login = {}) {
    manager = loggedInWithRegistration(idiom, login);
    ASSERT_TRUE(currentMerchant()) << "not logged in";
    manager->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
    ASSERT_TRUE(waitFor([] { return registrationPosts().size() == 1 && settled(); }));
    ASSERT_TRUE(deviceRegisteredFor(currentMerchant()->uuid().value_or("")));
  }
  // The merchant leaves the business as on the screens: "Log out" confirmed on the account screen,
  // or the country block's button.
  void leave(Idiom idiom, LeaveBy way) {
    if (way == LeaveBy::countryBlockButton) {
      raiseCountryBlock();
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_block_il_action")));
    } else {
      confirmLogOut(idiom);
    }
  }
  // A quit, and the next start: the settings read, then the withdrawals the record holds.
  static void restart(std::shared_ptr<KVPushRegistrationManager>& manager) {
    manager.reset();
    manager = std::make_shared<KVPushRegistrationManager>();
    KVPushRegistrationManagerProtocol::setShared(manager);
    manager->sendKeptWithdrawals();
  }
  // Whether the secret store holds any entry, or any token but `token`.
  static bool recordHoldsATokenBut(const std::string& token) {
    const auto record = KVPushRegistrationManager::record();
    return std::any_of(record.begin(), record.end(),
                       [&token](const foundation::Json& entry) { return entry.value("authorization", "") != token; });
  }
  static std::size_t tokenRequests() {
    return sandbox().requests("POST", "v2/oauth/access_token").size() +
           sandbox().requests("POST", "mobile/DE/oauth/access_token").size();
  }
};

// An answer that does not let the device go, to the withdrawal of a log-out or of the country
// block's button: the entry stays, and the withdrawal goes again, in the run after a wait or at
// the next start (to the back end it was made for, wherever the settings point by then), until
// one does.
struct RetryCase {
  const char* name;
  Idiom idiom;
  LeaveBy way;
  int status;  // 0: the connection closes unanswered
  bool atNextStart;
  bool emea;
};

class WithdrawalTriedAgainTest : public RegistrationRecordTest, public testing::WithParamInterface<RetryCase> {};

TEST_P(WithdrawalTriedAgainTest, AnAnswerThatDoesNotLetTheDeviceGoKeepsItsEntryUntilOneDoes) {
  const RetryCase c = GetParam();
  StoredLogin login;
  if (c.emea) {
    login.username = "inhaber@lindenhof.example";
    login.merchantId = "20001";
    login.country = "DE";
  }
  std::shared_ptr<KVPushRegistrationManager> manager;
  ASSERT_NO_FATAL_FAILURE(registered(manager, c.idiom, login));
  const std::string business = currentMerchant()->uuid().value_or("");
  const std::string path = registrationPosts().front().path;
  const std::string endedLogin = authorizationNow();

  sandbox().script("POST", path,
                   c.status ? sandbox::Fault::withStatus(c.status, R"({"error": "busy"})") : sandbox::Fault::drop());
  ASSERT_NO_FATAL_FAILURE(leave(c.idiom, c.way));
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == 1 && settled(); }));
  EXPECT_TRUE(withdrawalKept()) << "dropped after an answer that did not let the device go";
  EXPECT_TRUE(deviceRegisteredFor(business));

  if (c.atNextStart) {
    // The settings point elsewhere by then: the withdrawal goes where it was made for.
    for (const auto& server : KVServer::findAll()) server->setUrl(std::string("https://127.0.0.1:9/"));
    KVAPI::refreshConfiguration();
    restart(manager);
  } else {
    settle(1);
    EXPECT_EQ(withdrawalsFor(business).size(), 1u) << "tried again at once";
    settle(KVPushRegistrationManager::kFirstRetrySeconds);
  }
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == 2 && settled(); }))
      << withdrawalsFor(business).size() << " withdrawals";
  ASSERT_NO_FATAL_FAILURE(passTime(KVPushRegistrationManager::kLongestRetrySeconds));
  ASSERT_TRUE(waitFor(settled));
  // No answer, or a gateway's: the first may still land, so the withdrawal goes once more after
  // it could have.
  const bool mayLand = c.status == 0 || c.status == 503;
  EXPECT_EQ(withdrawalsFor(business).size(), mayLand ? 3u : 2u);
  EXPECT_EQ(withdrawalsFor(business).back().header("Authorization"), endedLogin) << "with the login that ended";
  EXPECT_FALSE(deviceRegisteredFor(business)) << "the back end still sends the business left's pushes here";
  EXPECT_TRUE(KVPushRegistrationManager::record().empty()) << "the ended login's token outlived its entry";
  for (const auto& server : KVServer::findAll()) server->setUrl(baseURL());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, WithdrawalTriedAgainTest,
    testing::Values(RetryCase{"PhoneLogOut500", Idiom::Phone, LeaveBy::accountScreen, 500, false, false},
                    RetryCase{"PhoneLogOut500NextStart", Idiom::Phone, LeaveBy::accountScreen, 500, true, false},
                    RetryCase{"PhoneLogOut429", Idiom::Phone, LeaveBy::accountScreen, 429, false, false},
                    RetryCase{"PhoneLogOut408", Idiom::Phone, LeaveBy::accountScreen, 408, false, false},
                    RetryCase{"PhoneLogOut503NextStart", Idiom::Phone, LeaveBy::accountScreen, 503, true, false},
                    RetryCase{"PhoneLogOutNoAnswer", Idiom::Phone, LeaveBy::accountScreen, 0, false, false},
                    RetryCase{"TabletLogOut500", Idiom::Pad, LeaveBy::accountScreen, 500, false, false},
                    RetryCase{"TabletLogOut429NextStart", Idiom::Pad, LeaveBy::accountScreen, 429, true, false},
                    RetryCase{"PhoneCountryBlock500NextStart", Idiom::Phone, LeaveBy::countryBlockButton, 500, true, false},
                    RetryCase{"TabletCountryBlockEmea500", Idiom::Pad, LeaveBy::countryBlockButton, 500, false, true}),
    [](const testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.name); });

// The start's registration is given up without an answer, the merchant logs out and the
// withdrawal is answered; then the registration lands and registers the device again. The
// withdrawal goes once more once it could have landed: in the run, or at the next start.
class LateRegistrationTest : public RegistrationRecordTest, public testing::WithParamInterface<bool> {};

TEST_P(LateRegistrationTest, ARegistrationThatLandsAfterTheWithdrawalIsWithdrawnOnceMore) {
  const bool quit = GetParam();
  std::shared_ptr<KVPushRegistrationManager> manager;
  std::string business;
  ASSERT_NO_FATAL_FAILURE(loggedInWithRegistrationHeld(manager, business));
  settle(KVAPIClient::kRequestDeadline + 1);
  ASSERT_TRUE(waitFor([] { return net::DataTask::awaitedTaskCount() == 0; })) << "never given up";
  EXPECT_EQ(entryFor(business).value("wanted", ""), "registered");
  EXPECT_EQ(entryFor(business).value("known", ""), "unconfirmed");
  EXPECT_TRUE(entryFor(business).contains("unknownUntil")) << "given up without a mark that it may still land";

  ASSERT_NO_FATAL_FAILURE(confirmLogOut(Idiom::Phone));
  ASSERT_TRUE(waitFor([] { return withdrawals() == 1 && net::DataTask::awaitedTaskCount() == 0; }));
  sandbox().releaseHeld();
  ASSERT_TRUE(waitFor([&] { return deviceRegisteredFor(business) && settled(); })) << "the late one never landed";
  EXPECT_TRUE(withdrawalKept()) << "answered, so dropped: the late registration keeps the device";

  // A start withdraws at once what may have landed while no run watched.
  const std::size_t atStart = quit ? 1 : 0;
  if (quit) restart(manager);
  settle(1);
  ASSERT_TRUE(waitFor(settled));
  EXPECT_EQ(withdrawals(), 1u + atStart) << "before the registration could have landed";
  ASSERT_NO_FATAL_FAILURE(passTime(KVPushRegistrationManager::kMayLandSeconds));
  ASSERT_TRUE(waitFor([&] { return withdrawals() == 2 + atStart && settled(); })) << withdrawals() << " withdrawals";
  ASSERT_NO_FATAL_FAILURE(passTime(KVPushRegistrationManager::kLongestRetrySeconds));
  ASSERT_TRUE(waitFor(settled));
  EXPECT_EQ(withdrawals(), 2u + atStart);
  EXPECT_FALSE(deviceRegisteredFor(business));
  EXPECT_TRUE(KVPushRegistrationManager::record().empty());
}

INSTANTIATE_TEST_SUITE_P(InTheRunOrAtTheNextStart, LateRegistrationTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "AtTheNextStart" : "InTheRun");
                         });

// The business left's withdrawal could not go, and a typed login fails after its token came (no
// business, or the accounts answered 500): the kept withdrawal is neither written over nor sent
// with the attempt's token, the attempt leaves no token in the secret store, and the next start
// withdraws the business left with its own login.
struct FailedLoginCase {
  const char* name;
  Idiom idiom;
  LeaveBy way;
  const char* user;
  const char* password;
  bool accountsFail;
};

class FailedLoginTest : public RegistrationRecordTest, public testing::WithParamInterface<FailedLoginCase> {};

TEST_P(FailedLoginTest, AFailedLoginLeavesTheWithdrawalOfTheBusinessLeftAndNoTokenOfItsOwn) {
  const FailedLoginCase c = GetParam();
  std::shared_ptr<KVPushRegistrationManager> manager;
  ASSERT_NO_FATAL_FAILURE(registered(manager, c.idiom));
  const std::string business = currentMerchant()->uuid().value_or("");
  const std::string endedLogin = authorizationNow();
  sandbox().script("POST", registrationPath(), sandbox::Fault::drop());
  ASSERT_NO_FATAL_FAILURE(leave(c.idiom, c.way));
  ASSERT_TRUE(waitFor([] { return withdrawals() == 1 && settled(); }));
  ASSERT_TRUE(withdrawalKept());

  // The login screen, in the login's country; the attempt typed and sent.
  KVConfigurationManager::sharedMananger().setAppCountry(KVCountry::fetchWithIdentifier("US"));
  std::shared_ptr<MTLoginViewController> screen;
  ASSERT_TRUE(waitFor([&] {
    settle(0.1);
    screen = account_test::AccountFixture::loginScreen();
    return screen != nullptr && !ui::Interaction::visibleAlert();
  })) << "no login screen";
  if (c.accountsFail) sandbox().script("GET", "v2/merchant_accounts/me", sandbox::Fault::withStatus(500));
  const std::size_t tokensBefore = tokenRequests();
  // (Typed into the screen's fields and sent with its button's action: the fixture's stand-in
  // home screen stays over the login screen here.)
  screen->emailTextField()->setText(c.user);
  screen->passwordTextField()->setText(c.password);
  screen->loginAction(*screen->loginButton());
  ASSERT_TRUE(waitFor([&] {
    settle(0.1);
    return tokenRequests() == tokensBefore + 1 && settled() && ui::Interaction::visibleAlert() != nullptr;
  })) << "the attempt never failed";

  EXPECT_EQ(withdrawals(), 1u) << "a withdrawal went with the attempt's token";
  EXPECT_FALSE(recordHoldsATokenBut(endedLogin.substr(6))) << "the attempt's token is in the secret store";
  EXPECT_EQ(entryFor(business).value("wanted", ""), "withdrawn") << "the business left's withdrawal was written over";

  restart(manager);
  ASSERT_TRUE(waitFor([] { return withdrawals() == 2 && settled(); }));
  EXPECT_EQ(registrationPosts().back().header("Authorization"), endedLogin);
  // The first, closed unanswered, may still land: once more after it could have.
  ASSERT_NO_FATAL_FAILURE(passTime(KVPushRegistrationManager::kMayLandSeconds));
  ASSERT_TRUE(waitFor([] { return withdrawals() == 3 && settled(); }));
  EXPECT_EQ(registrationPosts().back().header("Authorization"), endedLogin);
  EXPECT_FALSE(deviceRegisteredFor(business));
  EXPECT_TRUE(KVPushRegistrationManager::record().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, FailedLoginTest,
    testing::Values(
        FailedLoginCase{"PhoneNoBusiness", Idiom::Phone, LeaveBy::accountScreen, "applicant@newshop.example",
                        "newshop-demo", false},
        FailedLoginCase{"PhoneAccounts500", Idiom::Phone, LeaveBy::accountScreen, "manager@harbour.example",
                        "harbour-demo", true},
        FailedLoginCase{"TabletNoBusiness", Idiom::Pad, LeaveBy::accountScreen, "applicant@newshop.example",
                        "newshop-demo", false},
        FailedLoginCase{"TabletAccounts500", Idiom::Pad, LeaveBy::accountScreen, "manager@harbour.example",
                        "harbour-demo", true},
        FailedLoginCase{"CountryBlockButtonNoBusiness", Idiom::Phone, LeaveBy::countryBlockButton,
                        "applicant@newshop.example", "newshop-demo", false}),
    [](const testing::TestParamInfo<FailedLoginCase>& info) { return std::string(info.param.name); });

// A start that set the stored login aside, and a login of the run of another business that
// replaces it: the stored login's business is withdrawn with its own token, once the new login is
// stored, whether the new login registers (its registration failing) or not.
class ReplacedLoginTest : public RegistrationRecordTest, public testing::WithParamInterface<bool> {};

TEST_P(ReplacedLoginTest, ALoginThatReplacesTheStoredOneWithdrawsItsBusinessWithItsOwnToken) {
  const bool registers = GetParam();
  std::shared_ptr<KVPushRegistrationManager> manager;
  ASSERT_NO_FATAL_FAILURE(registered(manager, Idiom::Phone));
  const std::string blueDoor = currentMerchant()->uuid().value_or("");
  const std::string storedLogin = authorizationNow();

  // The next start, signed out: the stored login stays as it is, and so does its registration.
  KVConfigurationManager::sharedMananger().setStoredLoginSetAside(true);
  restart(manager);
  settle(5);
  ASSERT_TRUE(waitFor(settled));
  EXPECT_EQ(withdrawals(), 0u) << "a set-aside login's business was withdrawn";

  // A login of the run, of Harbour Coffee, replaces it.
  StoredLogin harbourLogin;
  harbourLogin.username = "manager@harbour.example";
  harbourLogin.merchantId = "10003";
  KVConfigurationManager::sharedMananger().setStoredLoginSetAside(false);
  configuration()->setAppUser(nullptr);
  restoreLogin(harbourLogin);
  ASSERT_TRUE(currentMerchant()) << "not logged in";
  const std::string harbour = currentMerchant()->uuid().value_or("");
  ASSERT_NE(harbour, blueDoor);
  if (registers) {
    sandbox().script("POST", registrationPath(), sandbox::Fault::withStatus(500));
    manager->registerForNotificationChannels();
  }
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(blueDoor).size() == 1 && settled(); }));
  EXPECT_EQ(withdrawalsFor(blueDoor).back().header("Authorization"), storedLogin);
  EXPECT_FALSE(deviceRegisteredFor(blueDoor));
  EXPECT_FALSE(entryFor(blueDoor).is_object());
  EXPECT_TRUE(withdrawalsFor(harbour).empty()) << "the new login's business was withdrawn";
}

INSTANTIATE_TEST_SUITE_P(WhetherTheNewLoginRegisters, ReplacedLoginTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ItsRegistrationAnswered500" : "NothingRegistered");
                         });

// The ended login's token has expired by the time its withdrawal goes (401). In the run the
// login's credentials are still known: one new token is asked with them, on a session of its own,
// and the withdrawal goes once more with it. At a later start they are not: the entry ends, with
// a warning, and no re-login is made.
TEST_F(RegistrationRecordTest, AWithdrawalRefusedForItsTokenIsRenewedOnceWhereTheRunCanAndEndsOtherwise) {
  std::shared_ptr<KVPushRegistrationManager> manager;
  ASSERT_NO_FATAL_FAILURE(registered(manager, Idiom::Phone));
  const std::string business = currentMerchant()->uuid().value_or("");
  const std::string endedLogin = authorizationNow();
  sandbox().expireAllTokens();
  const std::size_t tokensBefore = tokenRequests();
  ASSERT_NO_FATAL_FAILURE(confirmLogOut(Idiom::Phone));
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == 2 && settled(); }));
  EXPECT_EQ(tokenRequests(), tokensBefore + 1);
  const auto sent = withdrawalsFor(business);
  EXPECT_EQ(sent[0].header("Authorization"), endedLogin);
  EXPECT_NE(sent[1].header("Authorization"), endedLogin) << "not with the renewed token";
  EXPECT_FALSE(deviceRegisteredFor(business));
  EXPECT_TRUE(KVPushRegistrationManager::record().empty());
  EXPECT_FALSE(KVBasicStore::stringInKeyChainForKey(kUserTokenStoreKey).has_value()) << "the renewal logged in again";
  EXPECT_FALSE(KVAPI::pushClient()->sessionManager()->oAuthToken().has_value()) << "the renewal logged in again";

  // A later start: the kept withdrawal's token refused, and nothing to renew it with.
  loginAgain();
  manager->registerForNotificationChannels();
  ASSERT_TRUE(waitFor([&] { return deviceRegisteredFor(business) && settled(); }));
  const std::string secondLogin = authorizationNow();
  sandbox().script("POST", registrationPath(), sandbox::Fault::drop());
  manager->unregisterForNotificationChannels();
  KVAPI::authClient()->logout();
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == 3 && settled(); }));
  ASSERT_TRUE(withdrawalKept());
  sandbox().expireAllTokens();
  std::vector<std::string> warnings;
  ScopedLogSink capture([&warnings](foundation::LogLevel level, const std::string& line) {
    if (level == foundation::LogLevel::Warning) warnings.push_back(line);
  });
  const std::size_t tokensThen = tokenRequests();
  restart(manager);
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(business).size() == 4 && settled(); }));
  ASSERT_NO_FATAL_FAILURE(passTime(KVPushRegistrationManager::kLongestRetrySeconds));
  ASSERT_TRUE(waitFor(settled));
  capture.end();
  EXPECT_EQ(withdrawalsFor(business).back().header("Authorization"), secondLogin);
  EXPECT_EQ(tokenRequests(), tokensThen) << "a re-login for a withdrawal";
  EXPECT_TRUE(KVPushRegistrationManager::record().empty()) << "sent again at every start for ever";
  EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& line) {
    return line.find("may still be registered") != std::string::npos;
  }));
  restart(manager);
  settle(5);
  ASSERT_TRUE(waitFor(settled));
  EXPECT_EQ(withdrawalsFor(business).size(), 4u);
}

// What a login's end leaves alone: a login that never asked a registration of this device (no
// device token) withdraws nothing, and a registration still waiting its turn when the login ends
// is never sent; the withdrawal follows the one on its way.
TEST_F(RegistrationRecordTest, ALoginsEndWithdrawsOnlyWhatLeftAndSendsNoneOfItsWaitingRegistrations) {
  auto manager = loggedInWithRegistration(Idiom::Phone);
  ASSERT_TRUE(currentMerchant()) << "not logged in";
  ASSERT_NO_FATAL_FAILURE(confirmLogOut(Idiom::Phone));
  settle(5);
  ASSERT_TRUE(waitFor(settled));
  EXPECT_TRUE(registrationPosts().empty()) << "a withdrawal of nothing";
  EXPECT_TRUE(KVPushRegistrationManager::record().empty());

  loginAgain();
  manager->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
  ASSERT_TRUE(waitFor([] { return registrationPosts().size() == 1 && settled(); }));
  sandbox().script("POST", registrationPath(), sandbox::Fault::held());
  const bool bookings = currentMerchant()->bookingsEnabledValue();
  currentMerchant()->setBookingsEnabledValue(!bookings);
  manager->registerForNotificationChannels();
  ASSERT_TRUE(waitFor([] { return sandbox().heldRequests("registration") == 1; }));
  currentMerchant()->setBookingsEnabledValue(bookings);
  manager->registerForNotificationChannels();  // waits its turn
  // What a sign-out does: the withdrawal first, then the login ends; and the next login's token
  // is in the shared session before the one on its way is answered, as a typed login's token
  // answer puts it there (a waiting registration would find it).
  manager->unregisterForNotificationChannels();
  KVAPI::authClient()->logout();
  KVAPI::authClient()->sessionManager()->setOAuthToken(
      foundation::Secret(sandbox().issueToken(demoUser("owner@bluedoor.example"))));
  settle(1);
  sandbox().releaseHeld();
  ASSERT_TRUE(waitFor([] { return withdrawals() == 1 && settled(); }));
  ASSERT_NO_FATAL_FAILURE(passTime(KVPushRegistrationManager::kLongestRetrySeconds));
  ASSERT_TRUE(waitFor(settled));
  const auto heard = registrationPosts();
  ASSERT_EQ(heard.size(), 3u) << "a registration of the ended login went";
  EXPECT_TRUE(channelsOf(heard.back()).empty());
  EXPECT_FALSE(deviceRegistered());
}

// The platform hands the same device token at every start, so a start registers only when the
// record does not hold the business as registered by the login of now: a login new since (a demo
// run's, a typed one), or an entry that never got its answer.
TEST_F(RegistrationRecordTest, AStartRegistersWhenTheRecordDoesNotHoldItsLoginsBusinessAsRegistered) {
  std::shared_ptr<KVPushRegistrationManager> manager;
  ASSERT_NO_FATAL_FAILURE(registered(manager, Idiom::Phone));
  const std::string business = currentMerchant()->uuid().value_or("");
  const auto start = [&manager] {
    restart(manager);
    manager->didRegisterForRemoteNotificationsWithDeviceToken(kDeviceToken);
    settle(5);
    EXPECT_TRUE(waitFor(settled));
  };
  start();
  EXPECT_EQ(registrationPosts().size(), 1u) << "registered again for the same login and token";

  // A new login of the same business (its own token).
  loginAgain();
  start();
  ASSERT_EQ(registrationPosts().size(), 2u) << "the new login was never registered";
  EXPECT_EQ(registrationPosts().back().header("Authorization"), authorizationNow());
  EXPECT_EQ(entryFor(business).value("authorization", ""), authorizationNow().substr(6));

  // The record lost (or its entry never answered).
  ASSERT_TRUE(KVBasicStore::setInKeyChainNilString(std::nullopt, kPushRegistrationRecordStoreKey));
  start();
  EXPECT_EQ(registrationPosts().size(), 3u);
  EXPECT_EQ(entryFor(business).value("wanted", ""), "registered");
  EXPECT_EQ(entryFor(business).value("known", ""), "confirmed");
  EXPECT_EQ(withdrawals(), 0u);
}

// A change of business within one login (a manager of several): the business left is withdrawn,
// with the login's token, and the new one registered; neither touches the other.
TEST_F(RegistrationRecordTest, AChangeOfBusinessWithdrawsTheBusinessLeft) {
  StoredLogin coffee;
  coffee.username = "manager@harbour.example";
  coffee.merchantId = "10003";
  std::shared_ptr<KVPushRegistrationManager> manager;
  ASSERT_NO_FATAL_FAILURE(registered(manager, Idiom::Phone, coffee));
  const std::string left = currentMerchant()->uuid().value_or("");
  const std::string login = authorizationNow();

  // The same login, another of its businesses chosen.
  StoredLogin grill = coffee;
  grill.merchantId = "10002";
  grill.token = login.substr(6);
  configuration()->setAppUser(nullptr);
  restoreLogin(grill);
  ASSERT_TRUE(currentMerchant()) << "not logged in";
  const std::string chosen = currentMerchant()->uuid().value_or("");
  ASSERT_NE(chosen, left);
  manager->registerForNotificationChannels();
  ASSERT_TRUE(waitFor([&] { return withdrawalsFor(left).size() == 1 && deviceRegisteredFor(chosen) && settled(); }));
  ASSERT_NO_FATAL_FAILURE(passTime(KVPushRegistrationManager::kLongestRetrySeconds));
  ASSERT_TRUE(waitFor(settled));
  EXPECT_EQ(withdrawalsFor(left).size(), 1u);
  EXPECT_EQ(withdrawalsFor(left).back().header("Authorization"), login);
  EXPECT_FALSE(deviceRegisteredFor(left)) << "the business left still pushes here";
  EXPECT_TRUE(deviceRegisteredFor(chosen));
  EXPECT_FALSE(entryFor(left).is_object());
  EXPECT_EQ(entryFor(chosen).value("wanted", ""), "registered");
  EXPECT_EQ(entryFor(chosen).value("known", ""), "confirmed");
}

}  // namespace
}  // namespace notifications_test
