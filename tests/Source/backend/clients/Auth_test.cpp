/*
 * Runs the login, credential check and logout of the US and EMEA auth clients against a local
 * sandbox back end. A test picks a country, may script the answer to the token request, and then
 * starts the call through helpers that wait for the completion and return its outcome. Results are
 * checked in three places: what the completion received, what the user store and session manager
 * hold afterwards, and which requests the sandbox saw. The country has to be set before the client
 * is fetched, since it decides which client is handed out. An authorised ping shows whether the
 * session's token is really accepted.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Source/backend/KVEMEAAuthAPIClient.h"
#include "Source/backend/KVUSAuthAPIClient.h"
#include "Source/shell/KVError.h"
#include "platform/foundation/Uuid.h"
#include "platform/net/Errors.h"
#include "tests/Source/backend/clients/TokenPaths.h"
#include "tests/support/BackendSandboxFixture.h"

namespace {

using foundation::DomainError;
using foundation::Json;
using foundation::Secret;

struct LoginOutcome {
  bool done = false;
  bool success = false;
  std::shared_ptr<KVUser> user;
  std::optional<DomainError> error;
};

// Table-driven tests call resetSandbox() for each row, so requests, tokens and scripted answers of
// one row do not count in the next.
class AuthClientTest : public BackendSandboxFixture {
 protected:
  void SetUp() override {
    BackendSandboxFixture::SetUp();
    addPingRoute();
  }

  // Between the cases of a table: a reset sandbox, with this suite's route again.
  void resetSandbox() {
    sandbox().reset();
    addPingRoute();
  }

  void addPingRoute() {
    sandbox().route("GET", "v2/test/ping", sandbox::Server::Access::Authorised,
                    [](sandbox::Call&, sandbox::Reply& reply) { reply.json(200, {{"ok", true}}); });
  }

  // The answers below write what they share: one that comes after a wait gave up finds it still there.
  LoginOutcome logInWith(const std::string& name, const std::string& password) {
    auto outcome = std::make_shared<LoginOutcome>();
    KVAPI::authClient()->authenticateUser(name, Secret(password), [outcome](bool success, const auto& user, const auto& error) {
      // A second completion would overwrite the first outcome unnoticed, so it is reported here.
      EXPECT_FALSE(outcome->done) << "completed twice";
      *outcome = LoginOutcome{true, success, user, error};
    });
    EXPECT_TRUE(waitFor([&] { return outcome->done; }));
    // After a wait that gave up this is still the initial outcome, with success false and neither
    // user nor error.
    return *outcome;
  }

  std::pair<bool, std::optional<DomainError>> verifyWith(const std::string& name, const std::string& password) {
    struct Verified {
      bool done = false;
      std::pair<bool, std::optional<DomainError>> result;
    };
    auto verified = std::make_shared<Verified>();
    KVAPI::authClient()->verifyUser(name, Secret(password), [verified](bool success, const auto& error) {
      verified->result = {success, error};
      // Set after the result, so that done stands for a result that is already in place.
      verified->done = true;
    });
    EXPECT_TRUE(waitFor([&] { return verified->done; }));
    return verified->result;
  }

  // Returns a copy of the token text, so a value taken before a call can still be compared once
  // the session holds another token.
  std::optional<std::string> sessionToken() const {
    const auto& token = KVAPI::sharedInstance().factory().sessionManager()->oAuthToken();
    return token ? std::optional<std::string>(token->reveal()) : std::nullopt;
  }

  // An authorised GET through the pipeline; answers whether it succeeded.
  bool authorisedPingSucceeds() {
    struct Pinged {
      bool done = false;
      bool ok = false;
    };
    auto pinged = std::make_shared<Pinged>();
    auto client = KVAPI::authClient();
    client->GET(client->createKVAPIPath()("v2/test/ping"), false, true,
                [pinged](const auto&, const auto&) { pinged->ok = pinged->done = true; },
                [pinged](const auto&, const auto&) { pinged->done = true; });
    EXPECT_TRUE(waitFor([&] { return pinged->done; }));
    return pinged->ok;
  }
};

TEST_F(AuthClientTest, LoginsStoreUserAndMerchantAndInstallTheToken) {
  struct Case {
    bool emea;
    std::string name;
    std::string password;
    std::string merchantId;
    std::string merchantName;
  };
  const Case cases[] = {
      {false, "owner@bluedoor.example", "bluedoor-demo", "10001", "Blue Door Bakery"},
      {true, "inhaber@lindenhof.example", "lindenhof-demo", "20001", "Caf\xC3\xA9 Lindenhof"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetSandbox();
    c.emea ? useEMEA("DE") : useUS();
    auto client = KVAPI::authClient();
    // The US client repeats a 503 up to three times and the EMEA client does not; the retry test
    // below depends on these numbers.
    EXPECT_EQ(client->numberOf503retries(), c.emea ? 0 : 3);
    // Passes when the cast result differs from !c.emea, that is when it equals c.emea: an EMEA row
    // needs the EMEA client and a US row must not get it.
    EXPECT_NE(std::dynamic_pointer_cast<KVEMEAAuthAPIClient>(client) != nullptr, !c.emea);

    const LoginOutcome outcome = logInWith(c.name, c.password);
    ASSERT_TRUE(outcome.success);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.user);
    EXPECT_EQ(outcome.user->identifier(), c.merchantId);
    EXPECT_EQ(outcome.user->loginName(), c.name);
    EXPECT_EQ(outcome.user->loginPassword(), c.password);
    const auto tokens = sandbox().issuedTokens();
    // Exactly one token was issued, so tokens[0] is the one this login received.
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(outcome.user->token(), tokens[0]);
    ASSERT_EQ(outcome.user->merchants().size(), 1u);
    // Looked up in the store by identifier, then compared with the user's own merchant below, to
    // show that both lead to the same stored object.
    auto merchant = KVMerchant::fetchWithIdentifier(c.merchantId);
    ASSERT_TRUE(merchant);
    EXPECT_EQ(merchant->name(), c.merchantName);
    // A token says nothing of the user's roles: the merchant accounts set the access level.
    EXPECT_FALSE(merchant->accessLevel());
    EXPECT_EQ(outcome.user->merchants().front(), merchant);
    EXPECT_EQ(sessionToken(), tokens[0]);

    // The request as the back end received it.
    const auto requests = sandbox().requests("POST", c.emea ? kEMEATokenPath : kUSTokenPath);
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.queryValue("client_id"), kClientId);
    EXPECT_EQ(request.queryValue("device_id"), foundation::Uuid::vendorIdentifier());
    // The token request goes out without an Authorization header, as there is no token to send
    // yet.
    EXPECT_FALSE(request.header("Authorization"));
    if (c.emea) {
      EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
      // The EMEA body is form-encoded, so "@" becomes "%40", and the login name travels as
      // merchant_id.
      EXPECT_EQ(request.body, "merchant_id=inhaber%40lindenhof.example&password=lindenhof-demo");
    } else {
      EXPECT_EQ(request.header("Content-Type"), "application/json");
      // The US body is parsed before comparing, so the order of its keys does not matter.
      EXPECT_EQ(Json::parse(request.body),
                (Json{{"username", c.name}, {"password", c.password}, {"client_id", kClientId}, {"show", "all"}}));
    }
    // The next authorised request carries the new token.
    EXPECT_TRUE(authorisedPingSucceeds());
    EXPECT_EQ(sandbox().requests("GET", "v2/test/ping").back().header("Authorization"), "OAuth " + tokens[0]);
  }
}

TEST_F(AuthClientTest, ServiceUnavailableIsRetriedOnUSOnly) {
  struct Case {
    bool emea;
    int unavailable;  // answers of 503 before a normal one
    bool success;
    std::size_t sent;
  };
  // Three retries allow four requests in all. After three 503 answers the fourth request succeeds;
  // with four 503 answers the fourth fails too and the error is passed on. EMEA gives up after its
  // single request.
  const Case cases[] = {
      {false, 3, true, 4},
      {false, 4, false, 4},
      {true, 1, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.emea ? "EMEA " : "US ") << c.unavailable);
    resetSandbox();
    c.emea ? useEMEA() : useUS();
    const std::string path = c.emea ? kEMEATokenPath : kUSTokenPath;
    // The last argument is how many requests get the 503 before the sandbox answers normally
    // again.
    sandbox().script("POST", path, sandbox::Fault::withStatus(503, R"({"error":"busy"})"), c.unavailable);
    const LoginOutcome outcome = c.emea ? logInWith("inhaber@lindenhof.example", "lindenhof-demo")
                                        : logInWith("owner@bluedoor.example", "bluedoor-demo");
    EXPECT_EQ(outcome.success, c.success);
    EXPECT_EQ(sandbox().requests("POST", path).size(), c.sent);
    if (!c.success) {
      ASSERT_TRUE(outcome.error);
      EXPECT_EQ(outcome.error->domain(), net::kErrorDomain);
      EXPECT_EQ(net::statusCode(*outcome.error), 503);
      EXPECT_FALSE(sessionToken());
    }
  }
}

TEST_F(AuthClientTest, RejectedCredentialsGive5000WithoutReLogin) {
  const LoginOutcome outcome = logInWith("owner@bluedoor.example", "wrong-password");
  EXPECT_FALSE(outcome.success);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code(), 5000);
  EXPECT_EQ(outcome.error->domain(), KVError::errorDomain());
  // The cause is kept in a chain: 5000 wraps 6000, which wraps the network error carrying the 401.
  // Each link is asserted before the next is opened.
  ASSERT_TRUE(outcome.error->underlyingError());
  EXPECT_EQ(outcome.error->underlyingError()->code(), 6000);
  ASSERT_TRUE(outcome.error->underlyingError()->underlyingError());
  EXPECT_EQ(net::statusCode(*outcome.error->underlyingError()->underlyingError()), 401);
  // The 401 of a token request does not start another login.
  EXPECT_EQ(sandbox().requests("POST", kUSTokenPath).size(), 1u);
  EXPECT_FALSE(sessionToken());
}

TEST_F(AuthClientTest, UnusableAnswers) {
  // A row with a user logs in with that demo account and leaves body unused; a row without one has
  // body scripted as the answer to the token request.
  struct Case {
    const char* name;
    std::optional<std::string> user;  // a demo user, or a scripted answer body
    std::string body;
    long code;
  };
  const Case cases[] = {
      {"legacy 36-character token", "legacy@oldtown.example", "", 14001},
      {"answer not an object", std::nullopt, "[1,2]", 1000},
      {"no access token", std::nullopt, R"({"merchant":{"id":"1","name":"x"}})", 1000},
      {"empty body", std::nullopt, " ", 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetSandbox();
    // Puts a valid token in place first; otherwise its absence at the end would prove nothing.
    logIn("owner@bluedoor.example", "bluedoor-demo");
    ASSERT_TRUE(sessionToken());
    // Scripted after the login above, which would otherwise use up this answer itself.
    if (!c.user) sandbox().script("POST", kUSTokenPath, sandbox::Fault::withStatus(200, c.body));
    const LoginOutcome outcome =
        c.user ? logInWith(*c.user, "oldtown-demo") : logInWith("owner@bluedoor.example", "bluedoor-demo");
    EXPECT_FALSE(outcome.success);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), c.code);
    EXPECT_FALSE(outcome.user);
    // The old token went when the token request started; the unusable one is not installed.
    EXPECT_FALSE(sessionToken());
  }
}

TEST_F(AuthClientTest, TokenLengthAroundTheLegacyLength) {
  // The table above shows a 36-character token refused with 14001. Its neighbours 35 and 37 must
  // pass, so the check is for that exact length and not for a minimum or maximum.
  for (const std::size_t length : {35u, 37u}) {
    resetSandbox();
    sandbox().script("POST", kUSTokenPath,
                     sandbox::Fault::withStatus(200, Json{{"accessToken", std::string(length, 'a')}}.dump()));
    const LoginOutcome outcome = logInWith("owner@bluedoor.example", "bluedoor-demo");
    EXPECT_TRUE(outcome.success) << length;
    // Without "merchant" the login succeeds with no user and stores nothing.
    EXPECT_FALSE(outcome.user);
    EXPECT_TRUE(KVUser::findAll().empty());
    EXPECT_EQ(sessionToken(), std::string(length, 'a'));
  }
}

// The rows also fix the order of the checks. The first has a blank name and an empty password as
// well, yet gives 2000, so the country is looked at before the credentials. Names and passwords
// made of whitespace count as empty.
TEST_F(AuthClientTest, ValidationBeforeAnythingIsSent) {
  struct Case {
    bool country;
    std::string name;
    std::string password;
    long code;
  };
  const Case cases[] = {
      {false, " ", "", 2000},
      {true, "", "x", 3000},
      {true, " \n\t", "x", 3000},
      {true, "owner@bluedoor.example", " \n", 4000},
  };
  for (const auto& c : cases) {
    // Sets the country again for each row, since the first row takes it away.
    useUS();
    if (!c.country) {
      // No application country at all; the server is the developer's override.
      configuration_->setOverrideServer(configuration_->appCountry()->server());
      // Has to come after the override, which reads the server from the country that is removed
      // here.
      configuration_->setAppCountry(nullptr);
    }
    // Shared with the completions: sent by mistake, a request would answer after the test.
    auto error = std::make_shared<std::optional<DomainError>>();
    auto called = std::make_shared<bool>(false);
    KVAPI::authClient()->authenticateUser(c.name, Secret(c.password), [called, error](bool, const auto&, const auto& e) {
      *called = true;
      *error = e;
    });
    // There is no wait on purpose: a refusal found before sending must already have been
    // delivered.
    ASSERT_TRUE(*called) << "completes before the call returns";
    ASSERT_TRUE(*error);
    EXPECT_EQ((*error)->code(), c.code);
    // Empty means that the completion did not run, 0 that it ran without an error, and anything
    // else is the error's code.
    auto checked = std::make_shared<std::optional<long>>();
    KVAPI::authClient()->verifyUser(c.name, Secret(c.password),
                                    [checked](bool, const auto& e) { *checked = e ? e->code() : 0; });
    EXPECT_EQ(*checked, std::optional<long>(c.code)) << "completes before the call returns";
  }
  // The sandbox is not reset between rows, so this covers both calls of every row.
  EXPECT_EQ(sandbox().requestCount(), 0u);
}

TEST_F(AuthClientTest, CredentialCheckKeepsOrReplacesTheToken) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  const auto before = sessionToken();
  ASSERT_TRUE(before);

  // A failed check must leave the session usable: the token is unchanged and the ping shows that
  // the back end still accepts it.
  auto [wrongOk, wrongError] = verifyWith("owner@bluedoor.example", "wrong");
  EXPECT_FALSE(wrongOk);
  ASSERT_TRUE(wrongError);
  EXPECT_EQ(wrongError->code(), 5000);
  EXPECT_EQ(sessionToken(), before);
  EXPECT_TRUE(authorisedPingSucceeds());

  auto [ok, error] = verifyWith("owner@bluedoor.example", "bluedoor-demo");
  EXPECT_TRUE(ok);
  EXPECT_FALSE(error);
  ASSERT_TRUE(sessionToken());
  // A successful check brings a new token, which replaces the one from the login.
  EXPECT_NE(sessionToken(), before);
  // The check keeps what the login holds: the stored login name and password, the merchant's
  // UUID, so that later requests (and a re-login) still work.
  auto user = KVUser::fetchWithIdentifier("10001");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->loginName(), "owner@bluedoor.example");
  EXPECT_EQ(user->loginPassword(), "bluedoor-demo");
  ASSERT_TRUE(user->merchantLogin());
  EXPECT_EQ(user->merchantLogin()->uuid(), "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01");
  // Still one merchant: the check updates the stored one and does not add a duplicate.
  EXPECT_EQ(user->merchants().size(), 1u);
}

TEST_F(AuthClientTest, CredentialCheckNeverRaisesTheAccessLevel) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> level;
  };
  const Case cases[] = {{"redemption only", 2}, {"administrator", 1}, {"not yet known", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetSandbox();
    auto user = logIn("staff@bluedoor.example", "staff-demo");
    ASSERT_TRUE(user);
    // The level and staff mode are set by hand and saved before the check, so any change seen
    // afterwards comes from the check.
    user->merchantLogin()->setAccessLevel(c.level);
    user->setStaffModeValue(true);
    KVManagedObject::persistContext();

    auto [ok, error] = verifyWith("staff@bluedoor.example", "staff-demo");
    ASSERT_TRUE(ok);
    EXPECT_EQ(user->merchantLogin()->accessLevel(), c.level);
    EXPECT_TRUE(user->staffModeValue());
    // Just level 1 allows admin rights. An unknown level compares unequal to 1, so it counts as
    // not allowed.
    EXPECT_EQ(KVConfigurationManager::sharedMananger().canUserBeAdmin(), c.level == 1);
    // Holds for the administrator row too: staff mode is on, and the check must not switch the
    // user out of it.
    EXPECT_FALSE(KVConfigurationManager::sharedMananger().isUserInAdminMode());
  }
}

TEST_F(AuthClientTest, LogoutForgetsTheTokenAndSendsNothing) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  // Counted after the login, whose own requests would otherwise be mistaken for requests of the
  // logout.
  const auto sent = sandbox().requestCount();
  KVAPI::authClient()->logout();
  EXPECT_FALSE(sessionToken());
  EXPECT_EQ(sandbox().requestCount(), sent);
}

}  // namespace
