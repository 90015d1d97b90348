/*
 * Checks what KVAPI::authClient() hands out for the configuration as it stands at the moment of
 * the call: the client's class, platform, deployment, identifiers, credentials and session. The
 * tests change the stored configuration, through an override server or a value set in place, then
 * ask for another client and compare. The session is what clients share: it stays while the base
 * URL stays, and a different URL or an explicit refresh replaces it. The last test leaves the
 * factory aside and drives a KVHTTPSessionManager directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Source/backend/KVEMEAAuthAPIClient.h"
#include "Source/backend/KVUSAuthAPIClient.h"
#include "platform/foundation/Uuid.h"
#include "platform/net/Errors.h"
#include "tests/support/BackendSandboxFixture.h"

namespace {

class FactoryTest : public BackendSandboxFixture {
 protected:
  // Asks the factory itself, without making a client, so a test can tell the session a client was
  // given from the one the factory holds now.
  std::shared_ptr<KVHTTPSessionManager> currentSession() { return KVAPI::sharedInstance().factory().sessionManager(); }

  // The identifier decides platform and deployment and the URL decides the session, so a test can
  // vary one and hold the other still.
  std::shared_ptr<KVServer> makeServer(const std::string& identifier, const std::string& url) {
    auto server = KVServer::createEntity();
    server->setIdentifier(identifier);
    server->setUrl(url);
    return server;
  }
};

TEST_F(FactoryTest, EachCallMakesANewClientSharingOneSession) {
  auto first = KVAPI::authClient();
  auto second = KVAPI::authClient();
  ASSERT_TRUE(first && second);
  // Both comparisons are of pointers: two separate client objects, one session object.
  EXPECT_NE(first, second);
  EXPECT_EQ(first->sessionManager(), second->sessionManager());
  EXPECT_EQ(first->sessionManager(), currentSession());
  EXPECT_TRUE(std::dynamic_pointer_cast<KVUSAuthAPIClient>(first));
  EXPECT_EQ(first->platform(), 0);
  // Platform 0 gives no country part for paths, although the client's country code is "US".
  EXPECT_FALSE(first->countryCodePathPart());
}

TEST_F(FactoryTest, EuropeanOverrideGivesEMEAClientsWithANewSessionAndTheStoredToken) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  auto usClient = KVAPI::authClient();
  const auto usSession = usClient->sessionManager();
  // Read before the override is set, as the value the new session's token is compared with below.
  const auto token = configuration_->appUser()->token();
  ASSERT_TRUE(token);

  // Another base URL for the same sandbox: the path prefix makes it a different URL.
  configuration_->setOverrideServer(makeServer("EUROPE_SANDBOX", baseURL() + "eu/"));
  auto emeaClient = KVAPI::authClient();
  EXPECT_TRUE(std::dynamic_pointer_cast<KVEMEAAuthAPIClient>(emeaClient));
  EXPECT_EQ(emeaClient->platform(), 1);
  // The override replaces the server, not the country, so the path part is still the
  // configuration's "US"; being on platform 1 is what makes it appear.
  EXPECT_EQ(emeaClient->countryCodePathPart(), "US");
  EXPECT_EQ(emeaClient->numberOf503retries(), 0);
  ASSERT_NE(emeaClient->sessionManager(), usSession);
  EXPECT_EQ(emeaClient->sessionManager()->baseURL()->absoluteString(), baseURL() + "eu/");
  // No login happens on the new session: its token has to come from the stored user, or authorised
  // requests would stop working after a change of server.
  ASSERT_TRUE(emeaClient->sessionManager()->oAuthToken());
  EXPECT_EQ(emeaClient->sessionManager()->oAuthToken()->reveal(), *token);
  // The client made before keeps the session it was given.
  EXPECT_EQ(usClient->sessionManager(), usSession);
  // The same URL again: the same session.
  EXPECT_EQ(KVAPI::authClient()->sessionManager(), emeaClient->sessionManager());
}

TEST_F(FactoryTest, DeploymentFollowsTheServerIdentifier) {
  struct Case {
    std::string identifier;
    int platform;
    int deployment;
  };
  // Names are matched exactly, case included: "us_uat" gets deployment 0 where "US_UAT" gets 2,
  // and "NOT_EUROPE" stays on platform 0 although it contains "EUROPE".
  const Case cases[] = {
      {"US", 0, 0},          {"US_STAGING", 0, 1}, {"US_TEST", 0, 1},     {"US_UAT", 0, 2},
      {"EUROPE", 1, 0},      {"EUROPE_UAT", 1, 2}, {"EUROPE_STAGING", 1, 1}, {"us_uat", 0, 0},
      {"NOT_EUROPE", 0, 0},
  };
  for (const auto& c : cases) {
    // The URL is the same in each case, so a difference between clients can come from the
    // identifier alone.
    configuration_->setOverrideServer(makeServer(c.identifier, baseURL()));
    auto client = KVAPI::authClient();
    EXPECT_EQ(client->platform(), c.platform) << c.identifier;
    EXPECT_EQ(client->deployment(), c.deployment) << c.identifier;
  }
}

TEST_F(FactoryTest, FieldsComeFromTheConfigurationAsItIsNow) {
  auto anonymous = KVAPI::authClient();
  EXPECT_FALSE(anonymous->merchantId());
  EXPECT_FALSE(anonymous->merchantUUID());
  EXPECT_FALSE(anonymous->autoUser());
  EXPECT_FALSE(anonymous->autoPass());
  EXPECT_FALSE(anonymous->sessionManager()->oAuthToken());
  // Client id, country code and device id are there before a login; merchant, credentials and
  // token are not.
  EXPECT_EQ(anonymous->clientId(), kClientId);
  EXPECT_EQ(anonymous->countryCode(), "US");
  EXPECT_EQ(anonymous->deviceId(), foundation::Uuid::vendorIdentifier());

  logIn("owner@bluedoor.example", "bluedoor-demo");
  auto loggedIn = KVAPI::authClient();
  EXPECT_EQ(loggedIn->merchantId(), "10001");
  EXPECT_EQ(loggedIn->merchantUUID(), "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01");
  EXPECT_EQ(loggedIn->autoUser(), "owner@bluedoor.example");
  // The password is optional and wrapped in a Secret: it must be present before reveal() can be
  // compared.
  ASSERT_TRUE(loggedIn->autoPass());
  EXPECT_EQ(loggedIn->autoPass()->reveal(), "bluedoor-demo");
}

// Values changed in place on objects the configuration reaches (no new link from the
// configuration itself) are in the next client, each through a different path of the store.
TEST_F(FactoryTest, ChangesDeepInTheConfigurationReachTheNextClient) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  // Makes a client before the first change, so that anything remembered from it would show up as a
  // stale value in the cases below.
  ASSERT_EQ(KVAPI::authClient()->merchantId(), "10001");
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<bool(const KVAuthAPIClient&)> seen;
  };
  // The order matters, because the changes pile up on one configuration. Deleting the merchant
  // comes after the case that sets its identifier, and unlinking the user comes last, since
  // earlier changes reach through appUser() and would then find null.
  const std::vector<Case> cases = {
      {"merchant identifier", [&] { configuration_->appUser()->merchantLogin()->setIdentifier(std::string("20002")); },
       [](const KVAuthAPIClient& c) { return c.merchantId() == "20002"; }},
      {"login name", [&] { configuration_->appUser()->setLoginName(std::string("other@bluedoor.example")); },
       [](const KVAuthAPIClient& c) { return c.autoUser() == "other@bluedoor.example"; }},
      {"country code", [&] { configuration_->appCountry()->setApiCountryCode(std::string("CA")); },
       [](const KVAuthAPIClient& c) { return c.countryCode() == "CA"; }},
      {"client id", [&] { configuration_->setClient_id(std::string("another-client")); },
       [](const KVAuthAPIClient& c) { return c.clientId() == "another-client"; }},
      {"server identifier", [&] { configuration_->appCountry()->server()->setIdentifier(std::string("US_UAT")); },
       [](const KVAuthAPIClient& c) { return c.deployment() == 2; }},
      {"merchant removed", [&] { KVManagedObject::currentContext()->deleteObject(configuration_->appUser()->merchantLogin()); },
       [](const KVAuthAPIClient& c) { return !c.merchantId() && !c.merchantUUID(); }},
      {"user unlinked", [&] { configuration_->setAppUser(nullptr); },
       [](const KVAuthAPIClient& c) { return !c.autoUser() && !c.autoPass(); }},
  };
  for (const auto& c : cases) {
    c.change();
    // Made anew after each change: the promise is about the next client, not about clients already
    // handed out.
    auto client = KVAPI::authClient();
    ASSERT_TRUE(client) << c.what;
    EXPECT_TRUE(c.seen(*client)) << c.what;
    EXPECT_EQ(client->deviceId(), foundation::Uuid::vendorIdentifier()) << c.what;
  }
}

// The server's URL changed in place: the next client gets a session for the new URL.
TEST_F(FactoryTest, ServerURLChangedInPlaceGivesANewSession) {
  // Holding the old session keeps its address from being used again, so unequal pointers do prove
  // that there are two sessions.
  const auto before = KVAPI::authClient()->sessionManager();
  configuration_->appCountry()->server()->setUrl(baseURL() + "moved/");
  const auto after = KVAPI::authClient()->sessionManager();
  ASSERT_NE(after, before);
  EXPECT_EQ(after->baseURL()->absoluteString(), baseURL() + "moved/");
}

TEST_F(FactoryTest, RefreshMakesANewSessionEvenForTheSameURL) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  const auto before = currentSession();
  // A token stored on the user but not yet in the session (as a restored login has it).
  configuration_->appUser()->setToken(std::string("restored-token"));
  // The URL has not changed, so only this explicit call brings in a new session, and with it the
  // token stored above.
  KVAPI::refreshConfiguration();
  ASSERT_NE(currentSession(), before);
  EXPECT_EQ(currentSession()->baseURL(), before->baseURL());
  ASSERT_TRUE(currentSession()->oAuthToken());
  EXPECT_EQ(currentSession()->oAuthToken()->reveal(), "restored-token");
  // The token is held twice, as a value and as the Authorization header written from it; both must
  // agree, since the header is what requests carry.
  EXPECT_EQ(currentSession()->requestSerializer()->defaultHeaderValue("Authorization"), "OAuth restored-token");
}

TEST_F(FactoryTest, ServerOfAnotherAuthorityIsRefused) {
  // A second server with an address of its own, running and able to answer, so the failure below
  // is not a failed connection.
  sandbox::Server stranger;
  ASSERT_TRUE(stranger.start().ok());
  configuration_->setOverrideServer(makeServer("US_ELSEWHERE", stranger.baseURL()));
  bool done = false;
  std::optional<foundation::DomainError> error;
  KVAPI::authClient()->authenticateUser("owner@bluedoor.example", foundation::Secret("bluedoor-demo"),
                                        [&](bool, const auto&, const auto& e) {
                                          // The error is stored before the flag is raised, so it
                                          // is in place once the wait ends.
                                          error = e;
                                          done = true;
                                        });
  ASSERT_TRUE(waitFor([&] { return done; }));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), net::kErrorServerCertificateUntrusted);
  // The refusal has to come before the request is delivered, because that request would carry the
  // user's password.
  EXPECT_TRUE(stranger.requests().empty());
}

TEST_F(FactoryTest, InvalidBaseURLKeepsTheSession) {
  const auto before = currentSession();
  configuration_->setOverrideServer(makeServer("US_BROKEN", "not a url"));
  // A client is still made for the unusable URL, and it stays on the session already in use.
  EXPECT_EQ(KVAPI::authClient()->sessionManager(), before);
}

TEST_F(FactoryTest, SessionTokenInvariant) {
  auto session = std::make_shared<KVHTTPSessionManager>(foundation::Url::parse(baseURL()),
                                                        net::SessionConfiguration{5.0});
  // The timeout is compared with the request default, not with the 5.0 passed to the constructor.
  EXPECT_EQ(session->configuration().timeoutIntervalForRequest, net::Request::kDefaultTimeoutInterval);
  session->setOAuthToken(foundation::Secret("a"));
  session->setOAuthToken(foundation::Secret("b"));
  // Looked up in lower case on purpose: header names match whatever their case.
  EXPECT_EQ(session->requestSerializer()->defaultHeaderValue("authorization"), "OAuth b");
  // Setting "b" after "a" replaces the field; a second Authorization field would make this 2.
  EXPECT_EQ(session->requestSerializer()->defaultHeaders().fields().size(), 1u);
  session->setOAuthToken(std::nullopt);
  // Clearing the token must take the header with it, or later requests would still be sent as the
  // old user.
  EXPECT_FALSE(session->requestSerializer()->defaultHeaderValue("Authorization"));
}

}  // namespace
