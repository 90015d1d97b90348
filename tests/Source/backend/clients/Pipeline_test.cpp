#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVOutcomeCheck.h"
#include "Source/backend/KVRequestOutcome.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/Log.h"
#include "platform/net/DataTask.h"
#include "platform/net/Errors.h"
#include "tests/Source/backend/clients/TokenPaths.h"
#include "tests/support/BackendSandboxFixture.h"
#include "tests/support/ScopedLogSink.h"

namespace {

using foundation::DomainError;
using foundation::Json;

constexpr const char* kPing = "v2/test/ping";

struct Outcome {
  int calls = 0;
  bool success = false;
  KVAPIClient::Task task;
  std::optional<Json> object;
  std::optional<DomainError> error;
};

class PipelineTest : public BackendSandboxFixture {
 protected:
  void SetUp() override {
    BackendSandboxFixture::SetUp();
    const auto authorised = sandbox::Server::Access::Authorised;
    sandbox().route("GET", kPing, authorised, [](sandbox::Call& call, sandbox::Reply& reply) {
      reply.json(200, {{"user", call.grant().user.value("username", "")}});
    });
    for (const char* verb : {"POST", "PUT"}) {
      sandbox().route(verb, "v2/test/body", authorised, [](sandbox::Call& call, sandbox::Reply& reply) {
        reply.json(200, {{"body", call.request().body}});
      });
    }
    sandbox().route("GET", "v2/test/missing", authorised,
                    [](sandbox::Call&, sandbox::Reply& reply) { reply.error(404, "not_found"); });
  }

  KVAPIClient::SuccessHandler onSuccess(Outcome& outcome) {
    return [&outcome](const KVAPIClient::Task& task, const std::optional<Json>& object) {
      ++outcome.calls;
      outcome.success = true;
      outcome.task = task;
      outcome.object = object;
    };
  }
  KVAPIClient::FailureHandler onFailure(Outcome& outcome) {
    return [&outcome](const KVAPIClient::Task& task, const DomainError& error) {
      ++outcome.calls;
      outcome.task = task;
      outcome.error = error;
    };
  }
  void wait(Outcome& outcome) {
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    // Anything that would complete a second time has arrived by now.
    foundation::RunLoop::main().drain();
    EXPECT_EQ(outcome.calls, 1);
  }

  std::shared_ptr<KVAuthAPIClient> client() { return KVAPI::authClient(); }
  std::shared_ptr<KVPathMaker> path(const std::string& base) { return client()->createKVAPIPath()(base); }

  Outcome get(const std::string& base, bool autologin = true) {
    Outcome outcome;
    client()->GET(path(base), autologin, true, onSuccess(outcome), onFailure(outcome));
    wait(outcome);
    return outcome;
  }

  // A PUT (which the transport never sends twice) that ends as the fault says.
  Outcome putEndingWith(const std::optional<sandbox::Fault>& fault) {
    if (fault) sandbox().script("PUT", "v2/test/body", *fault);
    Outcome outcome;
    client()->PUT(path("v2/test/body"), KVAPIClient::JSONparameters{Json{{"a", 1}}}, onSuccess(outcome),
                  onFailure(outcome));
    wait(outcome);
    return outcome;
  }
};

TEST_F(PipelineTest, NeedsAuthWithoutTokenIsRefusedBeforeSending) {
  Outcome outcome;
  auto task = client()->GET(path(kPing), onSuccess(outcome), onFailure(outcome));
  EXPECT_FALSE(task);
  ASSERT_EQ(outcome.calls, 1) << "the failure handler runs before the verb returns";
  EXPECT_FALSE(outcome.task);
  EXPECT_EQ(outcome.error->code(), 14000);
  EXPECT_EQ(outcome.error->domain(), KVError::errorDomain());
  ASSERT_EQ(remoteLog_->entries().size(), 1u);
  EXPECT_EQ(remoteLog_->entries()[0].code, 14000);
  EXPECT_EQ(remoteLog_->entries()[0].method, "-[KVAPIClient sendRequest:autologin:needsAuth:success:failure:]");
  EXPECT_TRUE(performance_->records().empty());
  waitFor([] { return false; }, 0.2);
  EXPECT_EQ(sandbox().requestCount(), 0u);
}

TEST_F(PipelineTest, EveryRequestCarriesAFreshRequestIdThatClosesItsRecord) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  performance_->clear();
  sandbox().clearRequests();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(get(kPing).success);
  const std::regex canonical("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> ids;
  for (const auto& request : sandbox().requests()) {
    const auto id = request.header("X-Request-Id");
    ASSERT_TRUE(id);
    EXPECT_TRUE(std::regex_match(*id, canonical)) << *id;
    ids.insert(*id);
  }
  EXPECT_EQ(ids.size(), 3u);
  ASSERT_EQ(performance_->records().size(), 3u);
  for (const auto& record : performance_->records()) {
    EXPECT_TRUE(ids.count(record.requestID));
    EXPECT_TRUE(record.closed);
    EXPECT_EQ(record.statusCode, 200);
    EXPECT_EQ(record.method, "GET");
    EXPECT_EQ(record.responseLength, Json({{"user", "owner@bluedoor.example"}}).dump().size());
    EXPECT_FALSE(record.errorMessage);
  }
}

// The record's length is the answer's as it came over the wire: nothing is written again to learn it.
TEST_F(PipelineTest, TheRecordTakesTheAnswersLengthFromTheTransfer) {
  const std::string pretty = "{\n  \"name\" : \"Caf\\u00e9\",\n  \"list\" : [ 1, 2, 3 ]\n}\n";
  const std::string refusal = R"({"error": "not_found", "message": "no such thing"})";
  sandbox().route("GET", "v2/test/pretty", sandbox::Server::Access::Authorised,
                  [pretty](sandbox::Call&, sandbox::Reply& reply) { reply.body = pretty; });
  sandbox().route("GET", "v2/test/refused", sandbox::Server::Access::Authorised,
                  [refusal](sandbox::Call&, sandbox::Reply& reply) {
                    reply.status = 404;
                    reply.body = refusal;
                  });
  logIn("owner@bluedoor.example", "bluedoor-demo");
  performance_->clear();
  const Outcome answered = get("v2/test/pretty");
  ASSERT_TRUE(answered.success);
  EXPECT_EQ((*answered.object)["name"], "Caf\u00e9");
  const Outcome refused = get("v2/test/refused");
  ASSERT_TRUE(refused.error);
  ASSERT_EQ(performance_->records().size(), 2u);
  EXPECT_EQ(performance_->records()[0].responseLength, pretty.size());
  EXPECT_EQ(performance_->records()[1].responseLength, refusal.size());
  EXPECT_EQ(performance_->records()[1].statusCode, 404);
}

TEST_F(PipelineTest, FailureWithoutResponseClosesItsRecordWithStatusZero) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  performance_->clear();
  sandbox().script("GET", kPing, sandbox::Fault::drop(), -1);
  const Outcome outcome = get(kPing);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(net::statusCode(*outcome.error), 0);
  ASSERT_EQ(performance_->records().size(), 1u);
  EXPECT_TRUE(performance_->records()[0].closed);
  EXPECT_EQ(performance_->records()[0].statusCode, 0);
  EXPECT_TRUE(performance_->records()[0].errorMessage);
}

TEST_F(PipelineTest, BodiesAreCheckedBeforeSending) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  sandbox().clearRequests();
  struct Case {
    const char* name;
    std::function<KVAPIClient::Task(KVAPIClient&, const KVRequestPath&, Outcome&)> send;
  };
  const Case refused[] = {
      {"JSON with a date-like value",
       [this](KVAPIClient& c, const KVRequestPath& p, Outcome& o) {
         return c.POST(p, KVAPIClient::JSONparameters{Json{{"when", Json::binary({1})}}}, onSuccess(o), onFailure(o));
       }},
      {"JSON scalar",
       [this](KVAPIClient& c, const KVRequestPath& p, Outcome& o) {
         return c.PUT(p, KVAPIClient::JSONparameters{Json(3)}, onSuccess(o), onFailure(o));
       }},
      {"form array",
       [this](KVAPIClient& c, const KVRequestPath& p, Outcome& o) {
         return c.POST(p, KVAPIClient::urlEncodedParameters{Json::array({1})}, onSuccess(o), onFailure(o));
       }},
  };
  for (const auto& c : refused) {
    Outcome outcome;
    EXPECT_FALSE(c.send(*client(), path("v2/test/body"), outcome)) << c.name;
    ASSERT_EQ(outcome.calls, 1) << c.name;
    EXPECT_EQ(outcome.error->code(), 7000) << c.name;
  }
  EXPECT_EQ(sandbox().requestCount(), 0u);

  // Without parameters there is no body; with them, the body of the kind asked for.
  Outcome empty;
  client()->POST(path("v2/test/body"), KVAPIClient::JSONparameters{}, onSuccess(empty), onFailure(empty));
  wait(empty);
  EXPECT_EQ((*empty.object)["body"], "");
  Outcome form;
  client()->PUT(path("v2/test/body"), KVAPIClient::urlEncodedParameters{Json{{"a", "x y"}}}, onSuccess(form),
                onFailure(form));
  wait(form);
  EXPECT_EQ((*form.object)["body"], "a=x%20y");
  const auto put = sandbox().requests("PUT", "v2/test/body");
  ASSERT_EQ(put.size(), 1u);
  EXPECT_EQ(put[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_TRUE(put[0].header("Authorization"));
}

TEST_F(PipelineTest, ExpiredTokenLogsInOnceAndRepeatsWithBothRequestIds) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  sandbox().expireAllTokens();
  sandbox().clearRequests();
  const Outcome outcome = get(kPing);
  ASSERT_TRUE(outcome.success) << outcome.error->localizedDescription();

  const auto tokenRequests = sandbox().requests("POST", kUSTokenPath);
  ASSERT_EQ(tokenRequests.size(), 1u);
  const auto pings = sandbox().requests("GET", kPing);
  ASSERT_EQ(pings.size(), 2u);
  const std::string first = *pings[0].header("X-Request-Id");
  EXPECT_EQ(first.size(), 36u);
  const std::string repeated = *pings[1].header("X-Request-Id");
  ASSERT_EQ(repeated.size(), 73u);
  EXPECT_EQ(repeated.substr(0, 37), first + ",");
  EXPECT_NE(repeated.substr(37), first);
  // The repeat carries the new token; the session holds it too.
  const auto token = KVAPI::sharedInstance().factory().sessionManager()->oAuthToken();
  ASSERT_TRUE(token);
  EXPECT_EQ(pings[1].header("Authorization"), "OAuth " + token->reveal());
  EXPECT_NE(pings[0].header("Authorization"), pings[1].header("Authorization"));
  // The re-login used the stored credentials.
  EXPECT_EQ(Json::parse(tokenRequests[0].body)["username"], "owner@bluedoor.example");
}

TEST_F(PipelineTest, ReLoginInstallsTheNewTokenOnlyAndKeepsTheLogin) {
  struct Case {
    bool emea;
    const char* name;
    const char* password;
    const char* tokenPath;
  };
  const Case cases[] = {
      {false, "staff@bluedoor.example", "staff-demo", kUSTokenPath},
      {true, "kasse@lindenhof.example", "kasse-demo", "mobile/DE/oauth/access_token"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.emea ? useEMEA("DE") : useUS();
    // A redemption-only user in staff mode with the merchant as the merchant accounts left it.
    auto user = logIn(c.name, c.password);
    ASSERT_TRUE(user);
    auto merchant = user->merchantLogin();
    ASSERT_TRUE(merchant);
    const auto uuid = merchant->uuid();
    ASSERT_TRUE(uuid);
    merchant->setPermalink(std::string("the-permalink"));
    merchant->setBookingsEnabledValue(true);
    merchant->setByNameEnabledValue(true);
    merchant->setAccessLevel(std::int64_t{2});
    user->setStaffModeValue(true);
    KVManagedObject::persistContext();
    const auto userId = user->identifier();
    const auto merchantName = merchant->name();

    sandbox().expireAllTokens();
    sandbox().clearRequests();
    const Outcome outcome = get(kPing);
    ASSERT_TRUE(outcome.success) << outcome.error->localizedDescription();
    ASSERT_EQ(sandbox().requests("POST", c.tokenPath).size(), 1u);

    // Only the token changed.
    const auto token = KVAPI::sharedInstance().factory().sessionManager()->oAuthToken();
    ASSERT_TRUE(token);
    EXPECT_EQ(configuration_->appUser(), user);
    EXPECT_EQ(user->token(), token->reveal());
    EXPECT_EQ(user->identifier(), userId);
    EXPECT_EQ(user->loginName(), c.name);
    EXPECT_EQ(user->loginPassword(), c.password);
    EXPECT_TRUE(user->staffModeValue());
    EXPECT_EQ(user->merchantLogin(), merchant);
    EXPECT_EQ(merchant->uuid(), uuid);
    EXPECT_EQ(merchant->name(), merchantName);
    EXPECT_EQ(merchant->permalink(), "the-permalink");
    EXPECT_TRUE(merchant->bookingsEnabledValue());
    EXPECT_TRUE(merchant->byNameEnabledValue());
    EXPECT_EQ(merchant->accessLevel(), 2);
    auto& manager = KVConfigurationManager::sharedMananger();
    EXPECT_TRUE(manager.isUserRedemptionOnly());
    EXPECT_FALSE(manager.isUserInAdminMode());
    // The next client still acts for the merchant.
    EXPECT_EQ(client()->merchantUUID(), uuid);
  }
}

TEST_F(PipelineTest, ARequestMadeWhileAReLoginRunsIsSentAndNotRefused) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  sandbox().expireAllTokens();
  sandbox().clearRequests();
  sandbox().script("POST", kUSTokenPath, sandbox::Fault::delay(0.3));
  Outcome first;
  client()->GET(path(kPing), onSuccess(first), onFailure(first));
  ASSERT_TRUE(waitFor([&] { return sandbox().requests("POST", kUSTokenPath).size() == 1; }));

  Outcome second;
  EXPECT_TRUE(client()->GET(path(kPing), onSuccess(second), onFailure(second)));
  EXPECT_EQ(second.calls, 0) << "refused unsent";
  wait(first);
  wait(second);
  EXPECT_TRUE(first.success);
  EXPECT_TRUE(second.success);
  for (const auto& entry : remoteLog_->entries()) EXPECT_NE(entry.code, 14000);
}

// A start with a token the back end no longer knows: every request refused meanwhile waits for
// the one re-login and goes out once more with its token; those made or refused while it runs,
// and one that may not log in again itself (the merchant accounts), included.
TEST_F(PipelineTest, RefusedRequestsShareOneReLoginAndAreEachSentOnceMore) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  sandbox().expireAllTokens();
  sandbox().clearRequests();
  sandbox().script("POST", kUSTokenPath, sandbox::Fault::delay(0.3));
  constexpr int kFirst = 5;
  std::vector<Outcome> outcomes(kFirst + 2);
  for (int i = 0; i < kFirst; ++i) client()->GET(path(kPing), onSuccess(outcomes[i]), onFailure(outcomes[i]));
  ASSERT_TRUE(waitFor([&] { return sandbox().requests("POST", kUSTokenPath).size() == 1; }));
  // While the re-login runs: one that may log in again, one that may not; both still carry the
  // old token.
  client()->GET(path(kPing), onSuccess(outcomes[kFirst]), onFailure(outcomes[kFirst]));
  client()->GET(path(kPing), false, true, onSuccess(outcomes[kFirst + 1]), onFailure(outcomes[kFirst + 1]));
  for (auto& outcome : outcomes) wait(outcome);
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    EXPECT_TRUE(outcomes[i].success) << i << ": " << (outcomes[i].error ? outcomes[i].error->localizedDescription() : "");
  }
  EXPECT_EQ(sandbox().requests("POST", kUSTokenPath).size(), 1u) << "one re-login";
  const auto token = KVAPI::sharedInstance().factory().sessionManager()->oAuthToken();
  ASSERT_TRUE(token);
  const auto pings = sandbox().requests("GET", kPing);
  ASSERT_EQ(pings.size(), 2 * outcomes.size()) << "each refused once and sent once more";
  std::size_t withNewToken = 0;
  for (const auto& ping : pings) withNewToken += ping.header("Authorization") == "OAuth " + token->reveal();
  EXPECT_EQ(withNewToken, outcomes.size());
}

// A start with a stale token whose clients were made on different sessions (the configuration
// made a new one between them): the refused requests of every session share one re-login, and a
// request of an older session refused after it ends goes out with its token without another.
TEST_F(PipelineTest, OneReLoginForTheWholeProcessWhateverSessionARefusedRequestCameFrom) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  sandbox().expireAllTokens();
  sandbox().clearRequests();
  sandbox().script("POST", kUSTokenPath, sandbox::Fault::delay(0.3));
  std::vector<std::shared_ptr<KVAuthAPIClient>> clients;
  for (int session = 0; session < 3; ++session) {
    if (session > 0) KVAPI::sharedInstance().factory().refreshSession();
    clients.push_back(client());
  }
  ASSERT_NE(clients[0]->sessionManager(), clients[1]->sessionManager());
  ASSERT_NE(clients[1]->sessionManager(), clients[2]->sessionManager());
  std::vector<Outcome> outcomes(6);
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const auto& through = clients[i % clients.size()];
    through->GET(through->createKVAPIPath()(kPing), onSuccess(outcomes[i]), onFailure(outcomes[i]));
  }
  for (auto& outcome : outcomes) wait(outcome);
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    EXPECT_TRUE(outcomes[i].success) << i << ": " << (outcomes[i].error ? outcomes[i].error->localizedDescription() : "");
  }
  EXPECT_EQ(sandbox().requests("POST", kUSTokenPath).size(), 1u) << "one re-login";
  EXPECT_EQ(sandbox().requests("GET", kPing).size(), 2 * outcomes.size());
  // Every session the refused requests came from holds the new token now.
  for (const auto& each : clients) {
    Outcome later;
    each->GET(each->createKVAPIPath()(kPing), onSuccess(later), onFailure(later));
    wait(later);
    EXPECT_TRUE(later.success);
  }
  EXPECT_EQ(sandbox().requests("POST", kUSTokenPath).size(), 1u);
  EXPECT_EQ(sandbox().requests("GET", kPing).size(), 2 * outcomes.size() + clients.size());
}

// Requests refused for the user who logs out: those waiting for a re-login hear of the logout at
// once, one whose refusal comes after the logout is not sent again, and none goes out with the
// next user's token; the re-login that was running puts its token nowhere.
TEST_F(PipelineTest, RequestsRefusedBeforeALogoutAreDroppedAtTheLogout) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  sandbox().expireAllTokens();
  sandbox().clearRequests();
  // The stand-in holds the re-login's answer, and the late request's, until the test lets them go.
  sandbox().script("POST", kUSTokenPath, sandbox::Fault::held());
  Outcome waiting[2];
  for (auto& outcome : waiting) client()->GET(path(kPing), onSuccess(outcome), onFailure(outcome));
  ASSERT_TRUE(waitFor([&] { return sandbox().requests("POST", kUSTokenPath).size() == 1; }));
  ASSERT_TRUE(waitFor([&] { return sandbox().requests("GET", kPing).size() == 2; }));
  // Both refusals taken in: the two wait for the re-login, the one request still out.
  ASSERT_TRUE(waitFor([] { return net::DataTask::awaitedTaskCount() == 1; }));
  foundation::RunLoop::main().drain();
  // One more is out when the user logs out; its refusal comes after.
  sandbox().script("GET", kPing, sandbox::Fault::held());
  Outcome outLate;
  client()->GET(path(kPing), onSuccess(outLate), onFailure(outLate));
  ASSERT_TRUE(waitFor([&] { return sandbox().requests("GET", kPing).size() == 3; }));

  client()->logout();
  for (auto& outcome : waiting) {
    ASSERT_EQ(outcome.calls, 1) << "heard of the logout at once";
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), 6000);
  }
  // The next user logs in while the old re-login and the late refusal are still out.
  logIn("staff@bluedoor.example", "staff-demo");
  const auto next = KVAPI::sharedInstance().factory().sessionManager()->oAuthToken();
  ASSERT_TRUE(next);
  sandbox().releaseHeld();
  wait(outLate);
  ASSERT_TRUE(outLate.error);
  EXPECT_EQ(outLate.error->code(), 6000);
  finishRequestsInFlight();
  foundation::RunLoop::main().drain();
  for (auto& outcome : waiting) EXPECT_EQ(outcome.calls, 1);
  const auto pings = sandbox().requests("GET", kPing);
  ASSERT_EQ(pings.size(), 3u) << "nothing was sent again";
  for (const auto& ping : pings) EXPECT_NE(ping.header("Authorization"), "OAuth " + next->reveal());
  EXPECT_EQ(KVAPI::sharedInstance().factory().sessionManager()->oAuthToken(), next);
  EXPECT_EQ(configuration_->appUser()->token(), next->reveal());
}

// A request refused for a token that a newer login replaced while it was out goes out once more
// with the newer token, without asking for another.
TEST_F(PipelineTest, ARequestRefusedForAReplacedTokenIsSentWithTheNewOneWithoutALogin) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  auto session = KVAPI::sharedInstance().factory().sessionManager();
  const auto old = session->oAuthToken();
  ASSERT_TRUE(old);
  const auto grant = sandbox().grantForToken(old->reveal());
  ASSERT_TRUE(grant);
  const std::string newer = sandbox().issueToken(grant->user);
  sandbox().expireToken(old->reveal());
  sandbox().clearRequests();
  for (const bool autologin : {true, false}) {
    SCOPED_TRACE(autologin);
    session->setOAuthToken(*old);
    Outcome outcome;
    client()->GET(path(kPing), autologin, true, onSuccess(outcome), onFailure(outcome));
    // The newer login lands while the request is out.
    session->setOAuthToken(foundation::Secret(newer));
    wait(outcome);
    EXPECT_TRUE(outcome.success);
  }
  EXPECT_TRUE(sandbox().requests("POST", kUSTokenPath).empty());
  const auto pings = sandbox().requests("GET", kPing);
  ASSERT_EQ(pings.size(), 4u);
  EXPECT_EQ(pings[1].header("Authorization"), "OAuth " + newer);
  EXPECT_EQ(pings[3].header("Authorization"), "OAuth " + newer);
}

TEST_F(PipelineTest, SecondUnauthorisedAnswerGives6000WithoutAnotherLogin) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  sandbox().clearRequests();
  sandbox().script("GET", kPing, sandbox::Fault::withStatus(401, R"({"error":"unauthorized"})"), -1);
  const Outcome outcome = get(kPing);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code(), 6000);
  ASSERT_TRUE(outcome.error->underlyingError());
  EXPECT_EQ(net::statusCode(*outcome.error->underlyingError()), 401);
  EXPECT_EQ(sandbox().requests("POST", kUSTokenPath).size(), 1u);
  EXPECT_EQ(sandbox().requests("GET", kPing).size(), 2u);
  EXPECT_TRUE(outcome.task);
}

TEST_F(PipelineTest, UnauthorisedWithoutReLoginOrCredentials) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  sandbox().expireAllTokens();
  sandbox().clearRequests();

  // Re-login off: 6000 wrapping the transport error.
  Outcome off = get(kPing, false);
  ASSERT_TRUE(off.error);
  EXPECT_EQ(off.error->code(), 6000);
  ASSERT_TRUE(off.error->underlyingError());
  EXPECT_EQ(off.error->underlyingError()->code(), net::kErrorBadServerResponse);

  // No stored password: 6000 without underlying error, no token request.
  configuration_->appUser()->setLoginPassword(std::nullopt);
  Outcome noPassword = get(kPing);
  ASSERT_TRUE(noPassword.error);
  EXPECT_EQ(noPassword.error->code(), 6000);
  EXPECT_FALSE(noPassword.error->underlyingError());
  EXPECT_TRUE(sandbox().requests("POST", kUSTokenPath).empty());
}

TEST_F(PipelineTest, FailedReLoginReportsItsErrorAndLeavesNoToken) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  configuration_->appUser()->setLoginPassword(std::string("changed-elsewhere"));
  sandbox().expireAllTokens();
  const Outcome outcome = get(kPing);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code(), 5000);
  EXPECT_FALSE(KVAPI::sharedInstance().factory().sessionManager()->oAuthToken());
  // Later authorised requests are refused until a login.
  Outcome later;
  client()->GET(path(kPing), onSuccess(later), onFailure(later));
  EXPECT_EQ(later.error->code(), 14000);
}

TEST_F(PipelineTest, OtherStatusesReachTheCallerAsTheHttpError) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  for (const int status : {404, 500}) {
    sandbox().script("GET", kPing, sandbox::Fault::withStatus(status, R"({"error":"x"})"));
    const Outcome outcome = get(kPing);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain(), net::kErrorDomain);
    EXPECT_EQ(net::statusCode(*outcome.error), status);
    EXPECT_EQ(KVAPIClient::statusCodeOfTask(outcome.task), status);
  }
}

// Whatever answers (or fails to), a merchant's action reads it one way: a gateway's 5xx and a
// lost answer say nothing of what the back end did; only what the back end meant is a refusal.
TEST_F(PipelineTest, EachEndingOfARequestReadsAsOneOutcome) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  struct Case {
    const char* name;
    std::optional<sandbox::Fault> fault;
    KVRequestOutcome expected;
  };
  const Case cases[] = {
      {"answered", std::nullopt, KVRequestOutcome::kAnswered},
      {"409", sandbox::Fault::withStatus(409, R"({"error":"conflict"})"), KVRequestOutcome::kRefused},
      {"404", sandbox::Fault::withStatus(404), KVRequestOutcome::kRefused},
      {"500", sandbox::Fault::withStatus(500), KVRequestOutcome::kRefused},
      {"502", sandbox::Fault::withStatus(502), KVRequestOutcome::kUnknown},
      {"503", sandbox::Fault::withStatus(503), KVRequestOutcome::kUnknown},
      {"504 after the back end acted", sandbox::Fault::statusAfterHandling(504), KVRequestOutcome::kUnknown},
      {"answer lost after the back end acted", sandbox::Fault::dropAfterHandling(), KVRequestOutcome::kUnknown},
      {"connection closed unanswered", sandbox::Fault::drop(), KVRequestOutcome::kUnknown},
      {"a success whose answer cannot be read", sandbox::Fault::malformed(), KVRequestOutcome::kUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KVRequestOutcomes::of(putEndingWith(c.fault).error), c.expected);
  }
  // Wrapped in a module's error, the transport's reading still holds.
  sandbox().script("GET", kPing, sandbox::Fault::statusAfterHandling(502));
  const Outcome wrapped = get(kPing);
  ASSERT_TRUE(wrapped.error);
  EXPECT_EQ(KVRequestOutcomes::of(KVError::errorWithCode(12000, *wrapped.error)), KVRequestOutcome::kUnknown);
  // Read as not known already, around a refusal (its look-up could not settle it): still not known.
  sandbox().script("GET", kPing, sandbox::Fault::withStatus(409, R"({"error":"conflict"})"));
  const Outcome refused = get(kPing);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(KVRequestOutcomes::of(refused.error), KVRequestOutcome::kRefused);
  EXPECT_EQ(KVRequestOutcomes::of(KVError::errorWithCode(KVError::kOutcomeUnknown, *refused.error)),
            KVRequestOutcome::kUnknown);
  // Never sent: nothing to send it with, or no connection made.
  EXPECT_EQ(KVRequestOutcomes::of(KVClientSupport::notOfferedError()), KVRequestOutcome::kNotSent);
  EXPECT_EQ(KVRequestOutcomes::of(net::makeError(net::kErrorCannotConnectToHost, "connection refused")),
            KVRequestOutcome::kNotSent);
  EXPECT_EQ(KVRequestOutcomes::of(net::makeError(net::kErrorUnsupportedURL, "unsupported scheme")),
            KVRequestOutcome::kNotSent);
  // An answer that came past its bound: the back end acted on the request.
  EXPECT_EQ(KVRequestOutcomes::of(net::makeError(net::kErrorDataLengthExceedsMaximum, "too large")),
            KVRequestOutcome::kUnknown);
  // The login or the store it was made for went away on its way.
  EXPECT_EQ(KVRequestOutcomes::of(KVClientSupport::noStoreError()), KVRequestOutcome::kUnknown);
  EXPECT_EQ(KVRequestOutcomes::of(KVTokenRenewal::loggedOutError()), KVRequestOutcome::kUnknown);
}

// An action's answer that does not say what became of it is settled by the back end's record,
// one way for every action; a refusal that may be the action already there is checked too.
TEST_F(PipelineTest, AnActionsEndingIsSettledByTheBackEndsRecordWhereItsAnswerCannotTell) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  using Kind = KVActionResult::Kind;
  struct Case {
    const char* name;
    std::optional<sandbox::Fault> fault;
    std::optional<KVActionState> state;  // what the check finds; none: no check may be made
    Kind expected;
  };
  const auto conflict = sandbox::Fault::withStatus(409, R"({"error":"already_replied"})");
  const Case cases[] = {
      {"answered", std::nullopt, std::nullopt, Kind::kDone},
      {"refused, not a conflict", sandbox::Fault::withStatus(422), std::nullopt, Kind::kRefused},
      {"conflict, the record holds it", conflict, KVActionState::kDone, Kind::kDone},
      {"conflict, the record does not", conflict, KVActionState::kNotDone, Kind::kRefused},
      {"conflict, the record cannot be had", conflict, KVActionState::kNotKnown, Kind::kNotKnown},
      {"504 after acting, the record holds it", sandbox::Fault::statusAfterHandling(504), KVActionState::kDone,
       Kind::kDone},
      {"503, the record does not", sandbox::Fault::withStatus(503), KVActionState::kNotDone, Kind::kNotDone},
      {"answer lost, the record cannot be had", sandbox::Fault::dropAfterHandling(), KVActionState::kNotKnown,
       Kind::kNotKnown},
      {"504, the record holds another's change", sandbox::Fault::withStatus(504), KVActionState::kOtherwise,
       Kind::kOtherwise},
      {"conflict, the record holds another's change", conflict, KVActionState::kOtherwise, Kind::kOtherwise},
  };
  const KVError whatTheRecordHolds(30, "Already redeemed", "Redeemed at another counter.");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = putEndingWith(c.fault);
    int checks = 0;
    int calls = 0;
    KVActionResult result;
    KVOutcomeCheck::settle(
        outcome.error, KVOutcomeCheck::isConflict,
        [&](const KVOutcomeCheck::StateCompletion& done) {
          ++checks;
          const auto state = c.state.value_or(KVActionState::kNotKnown);
          done(state, state == KVActionState::kOtherwise ? std::optional<foundation::DomainError>(whatTheRecordHolds)
                                                         : std::nullopt);
          done(KVActionState::kDone, std::nullopt);  // a second completion is not heard
        },
        [&](const KVActionResult& r) {
          ++calls;
          result = r;
        });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(checks, c.state ? 1 : 0);
    EXPECT_EQ(result.kind, c.expected);
    EXPECT_EQ(result.done(), !result.error);
    if (result.kind == Kind::kNotKnown) {
      EXPECT_EQ(result.error->code(), KVError::kOutcomeUnknown);
      EXPECT_EQ(KVRequestOutcomes::of(result.error), KVRequestOutcome::kUnknown);
    }
    if (result.kind == Kind::kRefused) {
      EXPECT_EQ(KVRequestOutcomes::of(result.error), KVRequestOutcome::kRefused);
    }
    if (result.kind == Kind::kOtherwise) {
      // Told as what the record holds, not as the action's own answer.
      EXPECT_EQ(result.error->code(), whatTheRecordHolds.code());
      EXPECT_EQ(result.error->localizedDescription(), whatTheRecordHolds.localizedDescription());
    }
  }
  // Never sent: not done, nothing asked; no check at hand: not known, never a failure.
  KVActionResult notSent;
  KVOutcomeCheck::settle(KVClientSupport::notOfferedError(), KVOutcomeCheck::isConflict, nullptr,
                         [&](const KVActionResult& r) { notSent = r; });
  EXPECT_EQ(notSent.kind, Kind::kNotDone);
  KVActionResult unchecked;
  KVOutcomeCheck::settle(KVTokenRenewal::loggedOutError(), nullptr, nullptr,
                         [&](const KVActionResult& r) { unchecked = r; });
  EXPECT_EQ(unchecked.kind, Kind::kNotKnown);
}

// A check whose look-ups never end is not waited on past its deadline: not known, and what it
// says later is not heard.
TEST_F(PipelineTest, ACheckThatDoesNotEndWithinItsDeadlineIsNotKnown) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock(loop.now());
  KVOutcomeCheck::StateCompletion late;
  int calls = 0;
  KVActionResult result;
  KVOutcomeCheck::settle(
      net::makeError(net::kErrorTimedOut, "timed out"), nullptr,
      [&](KVOutcomeCheck::StateCompletion done) { late = std::move(done); },
      [&](const KVActionResult& r) {
        ++calls;
        result = r;
      });
  loop.advance(KVOutcomeCheck::kCheckDeadline - 1);
  EXPECT_EQ(calls, 0);
  loop.advance(1);
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(result.kind, KVActionResult::Kind::kNotKnown);
  EXPECT_EQ(result.error->code(), KVError::kOutcomeUnknown);
  ASSERT_TRUE(late);
  late(KVActionState::kDone, std::nullopt);
  EXPECT_EQ(calls, 1);
  // A check that ends in time leaves no deadline behind.
  KVOutcomeCheck::settle(net::makeError(net::kErrorTimedOut, "timed out"), nullptr,
                         [](KVOutcomeCheck::StateCompletion done) { done(KVActionState::kDone, std::nullopt); },
                         [&](const KVActionResult& r) {
                           ++calls;
                           result = r;
                         });
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(result.done());
  loop.advance(KVOutcomeCheck::kCheckDeadline);
  EXPECT_EQ(calls, 2);
  loop.useSystemClock();
}

// The check's deadline runs on the monotonic clock: a step of the wall clock while its look-ups
// are out neither ends it at once (forward) nor holds it past its 30 s (back).
TEST_F(PipelineTest, AWallClockStepMovesNoChecksDeadline) {
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock(loop.now());
  for (const double step : {-120.0, 120.0, -86400.0, 86400.0}) {
    SCOPED_TRACE(testing::Message() << "wall step " << step);
    KVOutcomeCheck::StateCompletion late;
    int calls = 0;
    KVActionResult result;
    KVOutcomeCheck::settle(
        net::makeError(net::kErrorTimedOut, "timed out"), nullptr,
        [&](KVOutcomeCheck::StateCompletion done) { late = std::move(done); },
        [&](const KVActionResult& r) {
          ++calls;
          result = r;
        });
    loop.advance(1);
    loop.stepWallClock(step);
    loop.drain();
    EXPECT_EQ(calls, 0) << "ended by the step";
    loop.advance(KVOutcomeCheck::kCheckDeadline - 1.1);
    EXPECT_EQ(calls, 0) << "ended before its deadline";
    loop.advance(0.1);
    ASSERT_EQ(calls, 1) << "not ended at its deadline";
    EXPECT_EQ(result.kind, KVActionResult::Kind::kNotKnown);
  }
  loop.useSystemClock();
}

// An answer that trickles in, a byte now and then, never stands still long enough for the idle
// timeout: the whole deadline (on the loop's clock) ends the request as timed out, whatever the
// verb, and an action whose answer never came whole is not known (the back end acted on it).
TEST_F(PipelineTest, AnAnswerThatTricklesInEndsAtTheWholeDeadline) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock(loop.now());
  const struct {
    const char* verb;
    const char* path;
  } cases[] = {{"GET", kPing}, {"PUT", "v2/test/body"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verb);
    sandbox().script(c.verb, c.path, sandbox::Fault::trickleAfterHandling(0.05, 400));
    const std::size_t before = sandbox().requests(c.verb, c.path).size();
    performance_->clear();
    Outcome outcome;
    if (std::string(c.verb) == "GET") {
      client()->GET(path(c.path), onSuccess(outcome), onFailure(outcome));
    } else {
      client()->PUT(path(c.path), KVAPIClient::JSONparameters{Json{{"a", 1}}}, onSuccess(outcome),
                    onFailure(outcome));
    }
    ASSERT_TRUE(waitFor([&] { return sandbox().requests(c.verb, c.path).size() > before; }));
    loop.advance(KVAPIClient::kRequestDeadline - 1);
    EXPECT_EQ(outcome.calls, 0) << "ended before its deadline";
    loop.advance(1);
    wait(outcome);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain(), net::kErrorDomain);
    EXPECT_EQ(outcome.error->code(), net::kErrorTimedOut) << outcome.error->localizedDescription();
    EXPECT_EQ(KVRequestOutcomes::of(outcome.error), KVRequestOutcome::kUnknown);
    EXPECT_EQ(sandbox().requests(c.verb, c.path).size(), before + 1) << "sent once";
    ASSERT_EQ(performance_->records().size(), 1u);
    EXPECT_TRUE(performance_->records()[0].closed);
    EXPECT_EQ(performance_->records()[0].statusCode, 0);
  }
  loop.useSystemClock();
}

TEST_F(PipelineTest, RefusedPathSendsNothing) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  sandbox().clearRequests();
  auto maker = path("v2/merchants");
  maker->appendRequiredPathComponent(std::nullopt, "merchant UUID").appendPathComponent("features");
  Outcome outcome;
  EXPECT_FALSE(client()->GET(maker, onSuccess(outcome), onFailure(outcome)));
  ASSERT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.error->code(), net::kErrorBadURL);
  EXPECT_EQ(net::statusCode(*outcome.error), 0);
  EXPECT_EQ(KVRequestOutcomes::of(outcome.error), KVRequestOutcome::kNotSent);
  // What a screen may show of it is the merchant's words; why it was refused is for the log.
  EXPECT_EQ(outcome.error->errorDescription(), std::optional<std::string>(KVLocalizedString("error_request_fail_retry_title")));
  EXPECT_EQ(outcome.error->localizedFailureReason(),
            std::optional<std::string>(KVLocalizedString("error_request_fail_retry_message")));
  EXPECT_EQ(outcome.error->userInfo().value("reason", ""), "missing merchant UUID");
  waitFor([] { return false; }, 0.2);
  EXPECT_EQ(sandbox().requestCount(), 0u);
  EXPECT_TRUE(performance_->pendingRecords().empty());
}

TEST_F(PipelineTest, NoSecretReachesALogLine) {
  std::vector<std::string> lines;
  const auto level = foundation::Log::level();
  foundation::Log::setLevel(foundation::LogLevel::Debug);
  ScopedLogSink capture([&](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
  logIn("owner@bluedoor.example", "bluedoor-demo");
  sandbox().expireAllTokens();
  get(kPing);
  bool done = false;
  KVAPI::authClient()->authenticateUser("owner@bluedoor.example", foundation::Secret("bluedoor-demo!"),
                                        [&](bool, const auto&, const auto&) { done = true; });
  waitFor([&] { return done; });
  capture.end();
  foundation::Log::setLevel(level);
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("bluedoor-demo"), std::string::npos) << line;  // both passwords
    EXPECT_EQ(line.find("OAuth"), std::string::npos) << line;
    for (const auto& token : sandbox().issuedTokens()) EXPECT_EQ(line.find(token), std::string::npos) << line;
  }
}

}  // namespace
