/*
 * Drives the merchant client's accounts, features and password-reset calls against a scripted
 * sandbox server, checking both the requests that went out and the entities that were stored. Each
 * fixture helper starts one call, waits for its Completion and returns it, so a test reads the
 * value with get<0>() and the error with get<1>(). Accounts and features need a session and
 * therefore a login first; the password reset does not. The sandbox, the entity store and the
 * remote logger keep their state through a test, so requests and log entries are cleared before
 * they are counted again.
 */
#include <gtest/gtest.h>

#include "Source/backend/KVEMEAMerchantAPIClient.h"
#include "Source/backend/KVMerchantAPIClient.h"
#include "Source/backend/KVUSMerchantAPIClient.h"
#include "Source/shell/KVError.h"
#include "tests/Source/backend/clients_accounts_vouchers/AccountsVouchersFixture.h"

namespace {

using foundation::DomainError;
using foundation::Json;
using foundation::Secret;

using AccountsOutcome = Completion<std::shared_ptr<KVUser>, std::optional<DomainError>>;
using FeaturesOutcome = Completion<std::shared_ptr<KVMerchant>, std::optional<DomainError>>;
using ResetOutcome = Completion<bool, std::optional<DomainError>>;

// Keeps every remote-log call with its whole error (the description included).
class CapturingRemoteLogger : public KVRemoteErrorLogger {
 public:
  // Holds its own copies, so an entry can still be read after the logging call has returned. The
  // last two arguments of logError are not kept.
  struct Entry {
    DomainError error;
    std::optional<std::string> message;
  };
  void logError(const DomainError& error, const std::optional<std::string>& message, const std::string&,
                const std::string&) override {
    entries.push_back({error, message});
  }
  std::vector<Entry> entries;
};

// Adds a recording logger and one waiting helper for each client call under test. The helpers
// return after the wait, so stored entities can be checked right behind them.
class MerchantClientTest : public AccountsVouchersTest {
 protected:
  void SetUp() override {
    AccountsVouchersTest::SetUp();
    // Installed after the base SetUp, so this logger is the shared one when the test body runs,
    // whatever the base has set.
    log_ = std::make_shared<CapturingRemoteLogger>();
    KVRemoteErrorLogger::setShared(log_);
  }

  // An absent password is passed on as nullopt and not as an empty Secret, which keeps "no
  // password" distinct from "an empty password" for the client.
  AccountsOutcome accounts(const std::optional<std::string>& name, const std::optional<std::string>& password) {
    AccountsOutcome outcome;
    KVAPI::merchantClient()->getMerchantAccounts(
        name, password ? std::optional<Secret>(Secret(*password)) : std::nullopt, outcome.callback());
    // The wait has to come before the return; otherwise a caller could read the outcome before the
    // answer has arrived.
    wait(outcome);
    return outcome;
  }
  FeaturesOutcome features(const std::shared_ptr<KVMerchant>& merchant) {
    FeaturesOutcome outcome;
    KVAPI::merchantClient()->getMerchantFeaturesForMerchant(merchant, outcome.callback());
    wait(outcome);
    return outcome;
  }
  ResetOutcome reset(const std::string& email) {
    ResetOutcome outcome;
    KVAPI::merchantClient()->resetPassword(email, outcome.callback());
    wait(outcome);
    return outcome;
  }
  // Reveals the session's token as plain text so that it can be compared with the token stored on
  // a user. Without a session token the result is nullopt.
  std::optional<std::string> sessionToken() const {
    const auto& token = KVAPI::sharedInstance().factory().sessionManager()->oAuthToken();
    return token ? std::optional<std::string>(token->reveal()) : std::nullopt;
  }

  // Shared with KVRemoteErrorLogger, so what the clients log during a test appears here. Clear the
  // entries before counting what a second call logs.
  std::shared_ptr<CapturingRemoteLogger> log_;
};

TEST_F(MerchantClientTest, FamilyPicksTheClientOfThePlatform) {
  // The cast gives null both for a missing client and for one of the wrong type, so a true result
  // proves both. 0 is US and 1 is EMEA; 2 and -1, just outside that range, give no client.
  EXPECT_TRUE(std::dynamic_pointer_cast<KVUSMerchantAPIClient>(KVMerchantAPIClient::APIClientForPlatform(0)));
  EXPECT_TRUE(std::dynamic_pointer_cast<KVEMEAMerchantAPIClient>(KVMerchantAPIClient::APIClientForPlatform(1)));
  EXPECT_FALSE(KVMerchantAPIClient::APIClientForPlatform(2));
  EXPECT_FALSE(KVMerchantAPIClient::APIClientForPlatform(-1));
}

TEST_F(MerchantClientTest, AccountsRebuildTheUserAndItsMerchantsWithTheirAccess) {
  logInManager();
  const auto outcome = accounts("manager@harbour.example", "harbour-demo");
  ASSERT_FALSE(outcome.get<1>());
  const auto& user = outcome.get<0>();
  ASSERT_TRUE(user);

  const auto request = onlyRequest("GET", "v2/merchant_accounts/me");
  // withIds({}) stands for a query with nothing beyond the client and device ids, so an extra
  // parameter would fail here.
  EXPECT_EQ(queryOf(request), withIds({}));
  EXPECT_TRUE(request.body.empty());
  EXPECT_TRUE(request.header("Authorization"));

  EXPECT_EQ(user->identifier(), "900002");
  EXPECT_EQ(user->loginName(), "manager@harbour.example");
  EXPECT_EQ(user->loginPassword(), "harbour-demo");
  // The user takes over the token of the running session.
  EXPECT_EQ(user->token(), sessionToken());
  // Both sides are shared pointers, so this compares identity: the store must hand out the very
  // object the callback received.
  EXPECT_EQ(KVUser::fetchWithIdentifier("900002"), user);

  struct Expected {
    const char* id;
    const char* uuid;
    const char* name;
    std::int64_t accessLevel;  // the last role decides: ("full_access", "redemption") is redemption only
  };
  // Access level 1 is full access and 2 is the restricted one. Only the spa, whose last role is
  // redemption, gets 2.
  const Expected expected[] = {
      {"10002", kHarbourGrillUuid, "Harbour Grill", 1},
      {"10003", "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e03", "Harbour Coffee", 1},
      {"10004", kHarbourSpaUuid, "Harbour Day Spa", 2},
  };
  ASSERT_EQ(user->merchants().size(), 3u);
  for (const auto& e : expected) {
    SCOPED_TRACE(e.id);
    // Looked up in the store by id and not taken from user->merchants(), which shows that each
    // merchant was stored and leaves the order of the list out of the test.
    auto merchant = KVMerchant::fetchWithIdentifier(e.id);
    ASSERT_TRUE(merchant);
    EXPECT_EQ(merchant->uuid(), e.uuid);
    EXPECT_EQ(merchant->name(), e.name);
    EXPECT_EQ(merchant->accessLevelValue(), e.accessLevel);
    // The relation has to hold from both ends: the user lists the merchant and the merchant points
    // back to the same user object.
    EXPECT_EQ(merchant->user(), user);
  }
  EXPECT_TRUE(log_->entries.empty());
}

TEST_F(MerchantClientTest, EMEAAccountsAreAskedUnderTheCountry) {
  // Chosen before the login, so that the login already runs on the EMEA platform. The country then
  // becomes a path segment: "UK" turns v2/merchant_accounts/me into v2/UK/merchant_accounts/me.
  useEMEA("UK");
  ASSERT_TRUE(logIn("owner@canalstreet.example", "canal-demo"));
  const auto outcome = accounts("owner@canalstreet.example", "canal-demo");
  ASSERT_FALSE(outcome.get<1>());
  ASSERT_TRUE(outcome.get<0>());
  EXPECT_EQ(queryOf(onlyRequest("GET", "v2/UK/merchant_accounts/me")), withIds({}));
  EXPECT_EQ(outcome.get<0>()->identifier(), "900103");
  EXPECT_EQ(outcome.get<0>()->merchants().size(), 2u);
}

TEST_F(MerchantClientTest, ADailyRefreshKeepsTheUsersMode) {
  logInOwner();
  // Both modes are needed. With false alone the test would also pass if the refresh reset the
  // mode, since a new user starts with false.
  for (const bool staff : {true, false}) {
    SCOPED_TRACE(staff);
    auto before = KVUser::fetchWithIdentifier("900001");
    // The user may not be stored yet at this point, so one is created under the identifier the
    // answer will carry; the refresh then meets an existing user.
    if (!before) before = KVUser::createEntity();
    before->setIdentifier("900001");
    before->setStaffModeValue(staff);
    // Saved before the refresh, so that the mode belongs to the stored user which the answer
    // updates.
    KVManagedObject::persistContext();

    const auto outcome = accounts("owner@bluedoor.example", "bluedoor-demo");
    ASSERT_TRUE(outcome.get<0>());
    EXPECT_EQ(outcome.get<0>()->staffMode(), staff);
  }
  // A user seen for the first time has no mode of its own.
  logInManager();
  const auto fresh = accounts("manager@harbour.example", "harbour-demo");
  ASSERT_TRUE(fresh.get<0>());
  EXPECT_FALSE(fresh.get<0>()->staffMode());
}

// The accounts carry no features: a refresh leaves what the features' answer last said, in
// either direction.
TEST_F(MerchantClientTest, ARefreshOfTheAccountsKeepsTheMerchantsFeatures) {
  logInOwner();
  // Makes sure merchant 10001 is stored before the loop changes its flags.
  ASSERT_TRUE(accounts("owner@bluedoor.example", "bluedoor-demo").get<0>());
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    auto before = KVMerchant::fetchWithIdentifier("10001");
    ASSERT_TRUE(before);
    // The two flags always get opposite values: true and false in the first round, false and true
    // in the second. A refresh that swapped them or gave both one default would be noticed.
    before->setBookingsEnabledValue(enabled);
    before->setByNameEnabledValue(!enabled);
    KVManagedObject::persistContext();

    ASSERT_TRUE(accounts("owner@bluedoor.example", "bluedoor-demo").get<0>());
    const auto after = KVMerchant::fetchWithIdentifier("10001");
    ASSERT_TRUE(after);
    // Compared as optionals, so a flag that was wiped to nullopt fails even in the round that
    // expects false.
    EXPECT_EQ(after->bookingsEnabled(), std::optional<bool>(enabled));
    EXPECT_EQ(after->byNameEnabled(), std::optional<bool>(!enabled));
  }
}

// Missing input is found before any request is made. The caller gets code 14002, while the names
// of the missing fields go to the remote log.
TEST_F(MerchantClientTest, AccountsWithoutNamePasswordOrTokenFailAtOnceWith14002) {
  struct Case {
    std::optional<std::string> name;
    std::optional<std::string> password;
    bool withToken;
    const char* message;
  };
  // An empty name counts as missing, just like no name. Several missing fields are joined by
  // commas in the fixed order username, password, token, as the last case shows.
  const Case cases[] = {
      {std::nullopt, "bluedoor-demo", true, "Missing input parameters: username"},
      {"", "bluedoor-demo", true, "Missing input parameters: username"},
      {"owner@bluedoor.example", std::nullopt, true, "Missing input parameters: password"},
      {"owner@bluedoor.example", "bluedoor-demo", false, "Missing input parameters: token"},
      {std::nullopt, std::nullopt, false, "Missing input parameters: username,password,token"},
  };
  logInOwner();
  // Copied out first, because the cases without a token remove it from the session. Each case then
  // puts it back or takes it away.
  const auto token = KVAPI::sharedInstance().factory().sessionManager()->oAuthToken();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    log_->entries.clear();
    sandbox().clearRequests();
    KVAPI::sharedInstance().factory().sessionManager()->setOAuthToken(c.withToken ? token : std::nullopt);

    // The accounts() helper is not used here because it waits. Without a wait, calls == 1 proves
    // that the callback ran before getMerchantAccounts returned.
    AccountsOutcome outcome;
    KVAPI::merchantClient()->getMerchantAccounts(
        c.name, c.password ? std::optional<Secret>(Secret(*c.password)) : std::nullopt, outcome.callback());
    // Refused inside the call.
    ASSERT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.get<0>());
    ASSERT_TRUE(outcome.get<1>());
    EXPECT_EQ(outcome.get<1>()->code(), 14002);
    ASSERT_EQ(log_->entries.size(), 1u);
    EXPECT_EQ(log_->entries[0].error.code(), 14002);
    EXPECT_EQ(log_->entries[0].message, c.message);
    // Work that was only queued would not show in the count yet. After the loop is drained, a
    // count of zero means that nothing was sent.
    foundation::RunLoop::main().drain();
    EXPECT_EQ(sandbox().requestCount(), 0u);
  }
}

TEST_F(MerchantClientTest, AnswersWithoutUserOrMerchantFieldsAre18000) {
  logInOwner();
  // The user object has no "id", so the whole answer is refused, unlike a single incomplete
  // merchant further down.
  sandbox().script("GET", "v2/merchant_accounts/me", sandbox::Fault::withStatus(200, R"({"user":{"merchants":[]}})"));
  auto outcome = accounts("owner@bluedoor.example", "bluedoor-demo");
  EXPECT_FALSE(outcome.get<0>());
  ASSERT_TRUE(outcome.get<1>());
  EXPECT_EQ(outcome.get<1>()->code(), 18000);
  ASSERT_EQ(log_->entries.size(), 1u);
  EXPECT_EQ(log_->entries[0].error.code(), 18000);

  // A merchant without "uuid" is left out and logged; the others are stored.
  log_->entries.clear();
  // Two of the five merchants lack a required field, 4712 its uuid and u-4714 its id, so three
  // remain. A missing name or missing roles do not exclude a merchant. The numeric ids 900001 and
  // 4711 are kept as text.
  sandbox().script("GET", "v2/merchant_accounts/me", sandbox::Fault::withStatus(200, R"({"user":{"id":900001,"merchants":[
      {"id":4711,"uuid":"u-4711","name":"Numbered","roles":{"merchantCenter":["staff","full_access"]}},
      {"id":"4712","name":"No UUID","roles":{"merchantCenter":["full_access"]}},
      {"id":"4713","uuid":"u-4713","roles":{"merchantCenter":["full_access","staff"]}},
      {"uuid":"u-4714"},
      {"id":"4715","uuid":"u-4715"}]}})"));
  outcome = accounts("owner@bluedoor.example", "bluedoor-demo");
  ASSERT_FALSE(outcome.get<1>());
  const auto& user = outcome.get<0>();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->identifier(), "900001");
  EXPECT_EQ(user->merchants().size(), 3u);
  // The last role decides: "staff", "full_access" gives 1, and the same two in reverse order give
  // 2. A merchant without roles, such as 4715, also gets 2.
  EXPECT_EQ(KVMerchant::fetchWithIdentifier("4711")->accessLevelValue(), 1);
  EXPECT_EQ(KVMerchant::fetchWithIdentifier("4713")->accessLevelValue(), 2);
  EXPECT_EQ(KVMerchant::fetchWithIdentifier("4715")->accessLevelValue(), 2);
  EXPECT_FALSE(KVMerchant::fetchWithIdentifier("4712"));
  ASSERT_EQ(log_->entries.size(), 2u);
  EXPECT_EQ(log_->entries[0].error.code(), 18000);
  // The error carries the merchant's words; which fields were missing is for the remote log only.
  for (const auto& entry : log_->entries) {
    EXPECT_EQ(entry.error.errorDescription(), KVError::defaultTitleForCode(18000));
    EXPECT_EQ(entry.error.localizedFailureReason(), KVError::defaultMessageForCode(18000));
  }
  // The log follows the order of the answer: 4712 without its uuid comes first, then the merchant
  // without an id.
  EXPECT_EQ(log_->entries[0].message, std::optional<std::string>("Missing response fields: uuid"));
  EXPECT_EQ(log_->entries[1].message, std::optional<std::string>("Missing response fields: id"));

  // An empty list leaves the user without merchants.
  sandbox().script("GET", "v2/merchant_accounts/me",
                   sandbox::Fault::withStatus(200, R"({"user":{"id":"900001","merchants":[]}})"));
  outcome = accounts("owner@bluedoor.example", "bluedoor-demo");
  ASSERT_TRUE(outcome.get<0>());
  // User 900001 had three merchants a moment ago, so this shows that the list from the answer
  // replaces the old one and is not added to it.
  EXPECT_TRUE(outcome.get<0>()->merchants().empty());
}

TEST_F(MerchantClientTest, AccountsNeverLogInAgainOn401) {
  logInOwner();
  // The session still holds its token but the server no longer accepts it, so the request is sent
  // and answered 401.
  sandbox().expireAllTokens();
  sandbox().clearRequests();
  const auto outcome = accounts("owner@bluedoor.example", "bluedoor-demo");
  EXPECT_FALSE(outcome.get<0>());
  ASSERT_TRUE(outcome.get<1>());
  EXPECT_EQ(outcome.get<1>()->code(), 6000);
  ASSERT_TRUE(outcome.get<1>()->underlyingError());
  // One request in total means neither a new login nor a repeat of the call. The requests of the
  // login above were cleared, so they do not count.
  EXPECT_EQ(sandbox().requestCount(), 1u);
  EXPECT_TRUE(sandbox().requests("POST", "v2/oauth/access_token").empty());
}

TEST_F(MerchantClientTest, FeaturesAskWithTheMerchantsUUIDAndWriteBothAnswers) {
  logInManager();
  // Stores the three merchants, which the loop then fetches by id.
  ASSERT_TRUE(accounts("manager@harbour.example", "harbour-demo").get<0>());
  struct Case {
    const char* merchantId;
    const char* uuid;
    bool bookings;
    bool byName;
  };
  // The client's own merchant is 10002; each request names the merchant passed in.
  const Case cases[] = {
      {"10004", kHarbourSpaUuid, true, false},
      {"10002", kHarbourGrillUuid, false, true},
      {"10003", "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e03", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.merchantId);
    auto merchant = KVMerchant::fetchWithIdentifier(c.merchantId);
    ASSERT_TRUE(merchant);
    // Flags set before: a false answer turns them off.
    merchant->setBookingsEnabledValue(true);
    merchant->setByNameEnabledValue(true);
    const auto outcome = features(merchant);
    ASSERT_FALSE(outcome.get<1>());
    // The outcome hands back the same merchant object that was passed in, which is why the flags
    // are read from merchant directly.
    EXPECT_EQ(outcome.get<0>(), merchant);
    EXPECT_EQ(merchant->bookingsEnabledValue(), c.bookings);
    EXPECT_EQ(merchant->byNameEnabledValue(), c.byName);
    // The requests are not cleared between the cases; the uuid in the path keeps the lookups
    // apart.
    EXPECT_EQ(queryOf(onlyRequest("GET", std::string("v2/merchants/") + c.uuid + "/features")), withIds({}));
  }
}

TEST_F(MerchantClientTest, EMEAFeaturesAreAskedUnderTheCountry) {
  logInLindenhof();
  auto merchant = KVMerchant::fetchWithIdentifier("20001");
  ASSERT_TRUE(merchant);
  // Set to true beforehand, so that the false expected below must come from the answer and not
  // from an unset flag.
  merchant->setByNameEnabledValue(true);
  const auto outcome = features(merchant);
  ASSERT_FALSE(outcome.get<1>());
  EXPECT_FALSE(merchant->bookingsEnabledValue());
  EXPECT_FALSE(merchant->byNameEnabledValue());
  EXPECT_EQ(sandbox().requests("GET", std::string("v2/DE/merchants/") + kLindenhofUuid + "/features").size(), 1u);
}

TEST_F(MerchantClientTest, FailedOrEmptyFeatureAnswersLeaveTheFlags) {
  logInManager();
  // Built by hand because 10001 is not among this manager's merchants. It has a uuid, so the
  // request does go out and the refusal comes from the server.
  auto foreign = KVMerchant::createEntity();
  foreign->setIdentifier("10001");
  foreign->setUuid(std::string(kBlueDoorUuid));
  foreign->setBookingsEnabledValue(true);
  // The user may not act for this merchant.
  auto outcome = features(foreign);
  EXPECT_FALSE(outcome.get<0>());
  EXPECT_EQ(statusOf(outcome.get<1>()), 403);
  EXPECT_TRUE(foreign->bookingsEnabledValue());

  auto own = KVMerchant::fetchWithIdentifier("10002");
  own->setBookingsEnabledValue(true);
  // Status 200 with an empty body is a failure with code 1000. It must not be read as "both
  // features off", which would clear the flag set above.
  sandbox().script("GET", std::string("v2/merchants/") + kHarbourGrillUuid + "/features",
                   sandbox::Fault::withStatus(200, ""));
  outcome = features(own);
  EXPECT_FALSE(outcome.get<0>());
  ASSERT_TRUE(outcome.get<1>());
  EXPECT_EQ(outcome.get<1>()->code(), 1000);
  EXPECT_TRUE(own->bookingsEnabledValue());

  // A merchant without UUID is never asked for; the caller still hears.
  auto nameless = KVMerchant::createEntity();
  // Cleared because of the two feature requests above; the zero below then covers this call alone.
  sandbox().clearRequests();
  outcome = features(nameless);
  EXPECT_FALSE(outcome.get<0>());
  EXPECT_TRUE(outcome.get<1>());
  EXPECT_EQ(sandbox().requestCount(), 0u);
}

TEST_F(MerchantClientTest, PasswordResetNeedsNoLogin) {
  // US: a JSON body.
  auto outcome = reset("owner@bluedoor.example");
  EXPECT_TRUE(outcome.get<0>());
  EXPECT_FALSE(outcome.get<1>());
  auto request = onlyRequest("POST", "v2/merchant_accounts/password_reset");
  EXPECT_EQ(queryOf(request), withIds({}));
  EXPECT_EQ(bodyOf(request), (Json{{"email", "owner@bluedoor.example"}}));
  // Nobody is logged in during this test, so the request goes out without an Authorization header.
  EXPECT_FALSE(request.header("Authorization"));

  // EMEA: the address in the query, encoded, and no body.
  useEMEA("DE");
  outcome = reset("inhaber+kasse@lindenhof.example");
  EXPECT_TRUE(outcome.get<0>());
  request = onlyRequest("POST", "v2/DE/merchants/passwordrequest");
  EXPECT_EQ(queryOf(request), withIds({{"email", "inhaber+kasse@lindenhof.example"}}));
  // The raw query is checked as well because the encoding is lost once it is decoded. A plain "+"
  // in a query is commonly read as a space, so it has to travel as %2B.
  EXPECT_NE(request.rawQuery.find("email=inhaber%2Bkasse%40lindenhof.example"), std::string::npos);
  EXPECT_TRUE(request.body.empty());
  sandbox().data().read([](const Json& data) {
    // The US reset above left the first entry, so the EMEA one is the second, at index 1.
    ASSERT_EQ(data["passwordResetRequests"].size(), 2u);
    EXPECT_EQ(data["passwordResetRequests"][1]["email"], "inhaber+kasse@lindenhof.example");
  });

  // The client passes the text on and the server refuses it with 400; the caller gets false
  // together with the error.
  outcome = reset("not an address");
  EXPECT_FALSE(outcome.get<0>());
  EXPECT_EQ(statusOf(outcome.get<1>()), 400);
}

}  // namespace
