#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/net/Errors.h"
#include "platform/net/Session.h"
#include "platform/net/TrustPolicy.h"
#include "sandbox/routes/MerchantScope.h"
#include "tests/support/SandboxFixture.h"

namespace {

using foundation::Json;

// What one exchange gave. status stays 0 when no response came, and object is empty when the
// session handed over no JSON.
struct Answer {
  bool done = false;
  long status = 0;
  std::shared_ptr<const net::Response> response;
  std::optional<Json> object;
  std::string body;
};

class SandboxServerTest : public SandboxFixture {
 protected:
  Answer send(net::Request request) {
    auto session = std::make_shared<net::Session>(foundation::Url::parse(baseURL()));
    Answer answer;
    session->dataTask(std::move(request), [&](const auto&, auto response, auto object, auto error) {
             answer.done = true;
             answer.response = response;
             answer.status = response ? response->statusCode() : 0;
             answer.object = object;
             // The body text is kept only when the session reports an error. The token test prints
             // it for a refusal, and the picture test reads the image bytes through it.
             if (error) answer.body = net::responseBody(*error);
           })->resume();
    EXPECT_TRUE(waitFor([&] { return answer.done; }));
    return answer;
  }

  // The client id is wanted both in the query and in the body. The default query supplies the
  // first; a test passes an empty query to leave it out.
  net::Request tokenRequest(const Json& body, const std::string& query = "?client_id=c&device_id=d") {
    net::Request request(baseURL() + "v2/oauth/access_token" + query, "POST");
    request.setHeader("Content-Type", "application/json");
    request.setBody(body.dump());
    return request;
  }

  // Signs in as the demo merchant's owner. It reads the object without checking it, so it relies
  // on the demo data holding this user.
  std::string issueToken() {
    const auto answer = send(tokenRequest(
        {{"username", "owner@bluedoor.example"}, {"password", "bluedoor-demo"}, {"client_id", "c"}, {"show", "all"}}));
    return (*answer.object)["accessToken"].get<std::string>();
  }

  void SetUp() override {
    // The fixture's own set-up comes first, and the route is then added for each test anew, since
    // a reset drops it.
    SandboxFixture::SetUp();
    sandbox().route("GET", "v2/merchants/{merchant}/things", sandbox::Server::Access::Authorised,
                    [](sandbox::Call& call, sandbox::Reply& reply) {
                      // The handler gives back what the server worked out before calling it: the
                      // decoded path component, the user behind the token, and whether that user
                      // may act for the demo merchant. The merchant must exist in the demo data,
                      // as the lookup's result is dereferenced.
                      reply.json(200, {{"merchant", call.arg("merchant")},
                                       {"user", call.grant().user.value("username", "")},
                                       {"allowed", call.grant().allowsMerchant(*call.data().merchantWithUuid(
                                                       "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01"))}});
                    });
  }
};

TEST_F(SandboxServerTest, TokenRequestsCheckTheCredentials) {
  struct Case {
    const char* name;
    net::Request request;
    long status;
  };
  // Builds the other form of sign-in, where the country is part of the path and the credentials
  // travel as a form, not as JSON.
  auto emea = [&](const std::string& country, const std::string& body, const char* type) {
    net::Request request(baseURL() + "mobile/" + country + "/oauth/access_token?client_id=c", "POST");
    request.setHeader("Content-Type", type);
    request.setBody(body);
    return request;
  };
  // In a form the @ of the user name has to be written as %40.
  const std::string good = "merchant_id=inhaber%40lindenhof.example&password=lindenhof-demo";
  // Wrong credentials give 401, and so does a right password at the wrong region or country. A
  // request that is malformed, by a missing client id or the wrong content type, gives 400. The
  // lower-case "de" shows that the country's case doesn't matter.
  const Case cases[] = {
      {"US", tokenRequest({{"username", "owner@bluedoor.example"}, {"password", "bluedoor-demo"}, {"client_id", "c"}}), 200},
      {"US wrong password", tokenRequest({{"username", "owner@bluedoor.example"}, {"password", "x"}, {"client_id", "c"}}), 401},
      {"US user of EMEA", tokenRequest({{"username", "inhaber@lindenhof.example"}, {"password", "lindenhof-demo"}, {"client_id", "c"}}), 401},
      {"US without client id in the body", tokenRequest({{"username", "owner@bluedoor.example"}, {"password", "bluedoor-demo"}}), 400},
      {"US without client id in the query", tokenRequest({{"username", "owner@bluedoor.example"}, {"password", "bluedoor-demo"}, {"client_id", "c"}}, ""), 400},
      {"EMEA", emea("de", good, "application/x-www-form-urlencoded"), 200},
      {"EMEA other country", emea("UK", good, "application/x-www-form-urlencoded"), 401},
      {"EMEA as JSON", emea("DE", R"({"merchant_id":"inhaber@lindenhof.example"})", "application/json"), 400},
  };
  for (const auto& c : cases) {
    // send takes its request by value, so the constant case is copied and stays as it was.
    const Answer answer = send(c.request);
    EXPECT_EQ(answer.status, c.status) << c.name << " " << answer.body;
    if (c.status == 200) {
      const std::string token = (*answer.object)["accessToken"];
      EXPECT_EQ(token.size(), 40u) << c.name;
      // The token must be known to the server as well as look right, so the grant is looked up
      // directly.
      EXPECT_TRUE(sandbox().grantForToken(token)) << c.name;
      EXPECT_TRUE(answer.object->contains("merchant")) << c.name;
    }
  }
  // A user without merchants gets a token and no merchant; the legacy user a UUID-form token.
  auto none = send(tokenRequest({{"username", "applicant@newshop.example"}, {"password", "newshop-demo"}, {"client_id", "c"}}));
  EXPECT_FALSE(none.object->contains("merchant"));
  auto legacy = send(tokenRequest({{"username", "legacy@oldtown.example"}, {"password", "oldtown-demo"}, {"client_id", "c"}}));
  // 36 characters are the 32 digits and 4 hyphens of a UUID, against 40 for the other users'
  // tokens.
  EXPECT_EQ((*legacy.object)["accessToken"].get<std::string>().size(), 36u);
}

// Every answer says the stand-in's time in its Date field, the refusals and scripted faults too;
// with its clock run apart from the machine's, the Date and the times it records follow that clock.
TEST_F(SandboxServerTest, EveryAnswerCarriesItsClocksTimeAndTheTimesItRecordsFollowIt) {
  // Issued once, before the clock is moved, and used under all three offsets.
  const std::string token = issueToken();
  const std::string uuid = "5a1f0c3e-0001-4b6e-8c1a-000001000101";
  const std::string redemption = "v2/merchant_vouchers/vouchers/" + uuid + "/redemption";
  for (const double offset : {0.0, -600.0, 30.0}) {
    SCOPED_TRACE(offset);
    setBackEndClockOffset(offset);
    // The server's clock runs `offset` from the machine's (set to the whole second, so up to one
    // behind); read before and after an exchange it bounds what the server stamps meanwhile, however
    // long a busy machine makes the exchange take.
    const double machineBefore = foundation::RunLoop::main().unixNow();
    const auto start = static_cast<double>(sandbox::nowSeconds());
    // For example, with the machine at 1000.7 and an offset of -600 the server should be at 400.7.
    // Rounding down and allowing one second more accepts 399 and up.
    EXPECT_GE(start, std::floor(machineBefore + offset) - 1);
    EXPECT_LE(start, foundation::RunLoop::main().unixNow() + offset);
    sandbox().script("GET", "v2/merchants/m-1/things", sandbox::Fault::withStatus(504));
    net::Request scripted(baseURL() + "v2/merchants/m-1/things?client_id=c", "GET");
    scripted.setHeader("Authorization", "OAuth " + token);
    net::Request refused(baseURL() + "v2/merchants/m-1/things?client_id=c", "GET");
    net::Request redeem(baseURL() + redemption + "?client_id=c", "POST");
    redeem.setHeader("Authorization", "OAuth " + token);
    redeem.setHeader("Content-Type", "application/json");
    redeem.setBody(Json{{"sourceType", "merchant-mobile"}, {"notes", "merchant-ios-D"}}.dump());
    // The redemption is replaced as a whole before each round. That makes the voucher redeemable
    // again and removes the redeemedAt of the round before, which could otherwise be read as this
    // round's.
    sandbox().data().update([&](Json& data) {
      for (auto& entry : data["vouchers"]) {
        if (entry.value("uuid", "") == uuid) entry["redemption"] = {{"status", "redeemable"}};
      }
    });
    // One request for each way an answer can come about, so that no path through the server is
    // left undated.
    const std::pair<const char*, net::Request> requests[] = {
        {"answered", tokenRequest({{"username", "owner@bluedoor.example"}, {"password", "bluedoor-demo"}, {"client_id", "c"}})},
        {"not found", net::Request(baseURL() + "nowhere", "GET")},
        {"refused", refused},
        {"scripted", scripted},
        {"redeemed", redeem},
    };
    for (const auto& [name, request] : requests) {
      // Both readings are whole seconds of the server's clock, as fine as a Date field can be, so
      // the limits may be met exactly.
      const auto before = static_cast<double>(sandbox::nowSeconds());
      const Answer answer = send(request);
      const auto after = static_cast<double>(sandbox::nowSeconds());
      ASSERT_TRUE(answer.response) << name;
      const auto header = answer.response->headerValue("Date");
      ASSERT_TRUE(header) << name;
      const auto date = answer.response->date();
      ASSERT_TRUE(date) << name << ": " << *header;
      EXPECT_GE(date->timeIntervalSince1970(), before) << name << ": " << *header;
      EXPECT_LE(date->timeIntervalSince1970(), after) << name << ": " << *header;
    }
    const auto end = static_cast<double>(sandbox::nowSeconds());
    // Stays empty when the voucher is missing or its time can't be read, and the assertion below
    // then fails before the value is used.
    std::optional<std::int64_t> redeemedAt;
    sandbox().data().read([&](const Json& data) {
      for (const auto& entry : data["vouchers"]) {
        if (entry.value("uuid", "") != uuid) continue;
        redeemedAt = sandbox::parseZ(entry["redemption"].value("redeemedAt", ""));
      }
    });
    ASSERT_TRUE(redeemedAt);
    // The limits are those of the whole round, since the redemption is one of several requests
    // sent in it.
    EXPECT_GE(static_cast<double>(*redeemedAt), start);
    EXPECT_LE(static_cast<double>(*redeemedAt), end);
  }
}

// One answer's Date can run apart from the clock that stamps the records, or read a given text
// (one node of a back end ahead of another, or a wrong one): the route still does its work, by
// the server's own clock, and only the next answer is dated so.
TEST_F(SandboxServerTest, OneAnswersDateRunsApartFromTheRecordsClock) {
  const std::string token = issueToken();
  const std::string uuid = "5a1f0c3e-0001-4b6e-8c1a-000001000101";
  const std::string redemption = "v2/merchant_vouchers/vouchers/" + uuid + "/redemption";
  // A case carries either an offset in seconds, checked against the clock, or a fixed text,
  // checked letter by letter.
  struct Case {
    const char* name;
    sandbox::Fault fault;
    std::optional<double> dateFromNow;  // none: the text below
    const char* text;
  };
  const Case cases[] = {
      {"30 s ahead", sandbox::Fault::datedApart(30), 30.0, ""},
      {"5 s behind", sandbox::Fault::datedApart(-5), -5.0, ""},
      {"a wrong one", sandbox::Fault::datedAs("Fri, 01 Jan 2100 00:00:00 GMT"), std::nullopt,
       "Fri, 01 Jan 2100 00:00:00 GMT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case redeems the same voucher, so it is first made redeemable and loses the time of the
    // case before.
    sandbox().data().update([&](Json& data) {
      for (auto& entry : data["vouchers"]) {
        if (entry.value("uuid", "") == uuid) entry["redemption"] = {{"status", "redeemable"}};
      }
    });
    // The fault is tied to this method and path and alters only the answer's Date; the status
    // below must still be 200.
    sandbox().script("POST", redemption, c.fault);
    net::Request redeem(baseURL() + redemption + "?client_id=c", "POST");
    redeem.setHeader("Authorization", "OAuth " + token);
    redeem.setHeader("Content-Type", "application/json");
    redeem.setBody(Json{{"sourceType", "merchant-mobile"}, {"notes", "merchant-ios-D"}}.dump());
    // The server's clock before and after the exchange bounds what it stamps meanwhile.
    const auto before = static_cast<double>(sandbox::nowSeconds());
    const Answer answer = send(redeem);
    const auto after = static_cast<double>(sandbox::nowSeconds());
    ASSERT_TRUE(answer.response);
    EXPECT_EQ(answer.status, 200) << "the route did its work";
    if (c.dateFromNow) {
      const auto date = answer.response->date();
      ASSERT_TRUE(date);
      // If the clock reads 1000 before and 1001 after, an answer dated 30 s ahead must lie within
      // 1030 and 1031, while the recorded redemption must lie within 1000 and 1001.
      EXPECT_GE(date->timeIntervalSince1970(), before + *c.dateFromNow);
      EXPECT_LE(date->timeIntervalSince1970(), after + *c.dateFromNow);
    } else {
      EXPECT_EQ(answer.response->headerValue("Date"), std::optional<std::string>(c.text));
    }
    std::optional<std::int64_t> redeemedAt;
    sandbox().data().read([&](const Json& data) {
      for (const auto& entry : data["vouchers"]) {
        // Read from the data and not from the answer, because the stored record is what must keep
        // to the server's clock.
        if (entry.value("uuid", "") == uuid) redeemedAt = sandbox::parseZ(entry["redemption"].value("redeemedAt", ""));
      }
    });
    ASSERT_TRUE(redeemedAt);
    EXPECT_GE(static_cast<double>(*redeemedAt), before) << "recorded by the server's own clock";
    EXPECT_LE(static_cast<double>(*redeemedAt), after) << "recorded by the server's own clock";
    const auto nextBefore = static_cast<double>(sandbox::nowSeconds());
    // An unrouted path will do here: refusals are dated too, and the request changes no data.
    const Answer next = send(net::Request(baseURL() + "nowhere", "GET"));
    const auto nextAfter = static_cast<double>(sandbox::nowSeconds());
    ASSERT_TRUE(next.response && next.response->date());
    EXPECT_GE(next.response->date()->timeIntervalSince1970(), nextBefore) << "the next answer is dated by the server's clock";
    EXPECT_LE(next.response->date()->timeIntervalSince1970(), nextAfter) << "the next answer is dated by the server's clock";
  }
}

TEST_F(SandboxServerTest, AuthorisedRoutesAnswer401ForMissingWrongOrExpiredTokens) {
  const std::string token = issueToken();
  const std::string url = baseURL() + "v2/merchants/m-1/things?client_id=c";
  struct Case {
    const char* name;
    std::optional<std::string> authorization;
    bool expire;
    long status;
  };
  // The order matters. The good case has to come before the expired one, which ends the shared
  // token for good. The wrong token has the usual 40 characters, so its length doesn't give it
  // away.
  const Case cases[] = {
      {"missing", std::nullopt, false, 401},
      {"empty", "OAuth ", false, 401},
      {"other scheme", "Bearer " + token, false, 401},
      {"wrong", "OAuth " + std::string(40, '0'), false, 401},
      {"good", "OAuth " + token, false, 200},
      {"expired", "OAuth " + token, true, 401},
  };
  for (const auto& c : cases) {
    // Expired on the server's side, so the request itself is the same as in the good case.
    if (c.expire) sandbox().expireToken(token);
    net::Request request(url);
    request.setHeader("Authorization", c.authorization);
    EXPECT_EQ(send(request).status, c.status) << c.name;
  }
}

TEST_F(SandboxServerTest, RecordsRequestsAndEchoesTheRequestId) {
  const std::string token = issueToken();
  // Drops the sign-in request, so that the log starts with the request under test.
  sandbox().clearRequests();
  // The escapes each test something: %2F is a slash inside a component, %20 a space, and %26 an
  // ampersand inside a value that must not split the query.
  net::Request request(baseURL() + "v2/merchants/a%2Fb%20c/things?client_id=c&tag=x&tag=y%26z");
  request.setHeader("Authorization", "OAuth " + token);
  request.setHeader("X-Request-Id", "A,B");
  const Answer answer = send(request);
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.response->headerValue("X-Request-Id"), "A,B");
  // Components are matched decoded: an encoded "/" stays inside its component.
  EXPECT_EQ((*answer.object)["merchant"], "a/b c");
  EXPECT_EQ((*answer.object)["user"], "owner@bluedoor.example");
  EXPECT_EQ((*answer.object)["allowed"], true);

  // The log is searched by the decoded path, in which the slash inside the component looks like
  // any other. The components checked below keep the two apart.
  const auto recorded = sandbox().requests("GET", "v2/merchants/a/b c/things");
  ASSERT_EQ(recorded.size(), 1u);
  const auto& r = recorded[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.components, (std::vector<std::string>{"v2", "merchants", "a/b c", "things"}));
  // The raw query stays as sent, while queryValues decodes: the second tag reads y&z. A repeated
  // key is listed as often as it was sent, in order.
  EXPECT_EQ(r.rawQuery, "client_id=c&tag=x&tag=y%26z");
  EXPECT_EQ(r.queryValues("tag"), (std::vector<std::string>{"x", "y&z"}));
  EXPECT_EQ(r.queryKeys(), (std::vector<std::string>{"client_id", "tag", "tag"}));
  // Header names are found whatever their case: the request set "Authorization".
  EXPECT_EQ(r.header("authorization"), "OAuth " + token);
  // REMOTE_ADDR is the CGI name for the peer's address and not a header the client sent, so it
  // must not appear as one.
  EXPECT_FALSE(r.header("REMOTE_ADDR"));
  EXPECT_GT(r.remotePort, 0);
}

// A long-running server keeps only its latest requests, and still counts them all.
TEST_F(SandboxServerTest, KeepsOnlyTheLatestRequestsItIsToldToKeep) {
  // Zero means that no request is kept, not that there is no limit.
  for (const std::size_t kept : {std::size_t{0}, std::size_t{3}}) {
    sandbox::Server::Options options;
    options.keptRequests = kept;
    sandbox::Server bounded(options);
    ASSERT_TRUE(bounded.start().ok());
    // The second server has a CA of its own, and requests to it fail unless the process trusts
    // that one.
    ASSERT_TRUE(net::TrustPolicy::setAdditionalCAFile(bounded.caFile()).ok());
    auto session = std::make_shared<net::Session>(foundation::Url::parse(bounded.baseURL()));
    for (int i = 0; i < 5; ++i) {
      bool done = false;
      session->dataTask(net::Request(bounded.baseURL() + "nowhere/" + std::to_string(i)),
                        [&](const auto&, auto, auto, auto) { done = true; })->resume();
      // Each request is finished before the next is sent, which fixes the order of the log.
      ASSERT_TRUE(waitFor([&] { return done; }));
    }
    // The count runs on past the limit: five requests were sent, and with a limit of three the log
    // holds numbers 2, 3 and 4. clearRequests sets both back.
    EXPECT_EQ(bounded.requestCount(), 5u) << kept;
    std::vector<std::string> paths;
    for (const auto& request : bounded.requests()) paths.push_back(request.path);
    const std::vector<std::string> latest =
        kept == 0 ? std::vector<std::string>() : std::vector<std::string>{"nowhere/2", "nowhere/3", "nowhere/4"};
    EXPECT_EQ(paths, latest);
    bounded.clearRequests();
    EXPECT_EQ(bounded.requestCount(), 0u);
    EXPECT_TRUE(bounded.requests().empty());
  }
  // Trust goes back to the fixture's server, since the setting outlives this test's own servers.
  ASSERT_TRUE(net::TrustPolicy::setAdditionalCAFile(sandbox().caFile()).ok());
}

TEST_F(SandboxServerTest, UnknownPathsMethodsAndMissingClientIds) {
  const std::string token = issueToken();
  struct Case {
    std::string method;
    std::string path;
    long status;
  };
  // A known path with the wrong method gives 405 and an unknown path 404. An empty client_id
  // counts as a missing one. A valid token goes with every case, so none of these answers is about
  // authorisation.
  const Case cases[] = {
      {"GET", "v2/nowhere?client_id=c", 404},
      {"PUT", "v2/merchants/m/things?client_id=c", 405},
      {"GET", "v2/merchants/m/things", 400},
      {"GET", "v2/merchants/m/things?client_id=", 400},
  };
  for (const auto& c : cases) {
    net::Request request(baseURL() + c.path, c.method);
    request.setHeader("Authorization", "OAuth " + token);
    EXPECT_EQ(send(request).status, c.status) << c.method << " " << c.path;
  }
}

// A fault scripted with query values waits for the request that holds them (decoded, in any
// order, among others): the path's other requests pass it by, and take a fault without one.
TEST_F(SandboxServerTest, AFaultWithAQueryIsTakenOnlyByARequestThatHoldsIt) {
  sandbox().script("GET", "nowhere", sandbox::Fault::withStatus(503).withQuery({{"day", "2"}, {"kind", "a b"}}));
  // Scripted second, so the first request below has to pass over the waiting 503 to reach it. Once
  // it is taken, a request with only half of the 503's query finds nothing and gets the 404 of an
  // unrouted path.
  sandbox().script("GET", "nowhere", sandbox::Fault::withStatus(502));
  const struct {
    const char* query;
    long status;
  } requests[] = {
      {"?day=1&kind=a%20b", 502},         // another day: the fault without a query
      {"?kind=a%20b", 404},               // half of it
      {"?x=1&kind=a%20b&day=2", 503},     // all of it, among others
      {"?day=2&kind=a%20b", 404},         // taken already
  };
  for (const auto& r : requests) {
    EXPECT_EQ(send(net::Request(baseURL() + "nowhere" + r.query)).status, r.status) << r.query;
  }
}

TEST_F(SandboxServerTest, ResetForgetsRequestsFaultsTokensAndTestRoutes) {
  const std::string token = issueToken();
  sandbox().script("GET", "x", sandbox::Fault::withStatus(500), -1);
  sandbox().reset();
  EXPECT_EQ(sandbox().requestCount(), 0u);
  // The token was good before the reset, so a missing grant here means that the reset withdrew it.
  EXPECT_FALSE(sandbox().grantForToken(token));
  net::Request request(baseURL() + "v2/merchants/m/things?client_id=c");
  request.setHeader("Authorization", "OAuth " + token);
  // The token is void as well, yet the answer is 404 and not 401: a path without a route is
  // reported before any token is looked at.
  EXPECT_EQ(send(request).status, 404);  // the test's route is gone with the reset
}

TEST_F(SandboxServerTest, DealPicturesAreServedByTheSandboxAndBrokenOnesOnRequest) {
  const std::string token = issueToken();
  net::Request dealRequest(baseURL() + "v2/deals/a1f4c2d0-5b7e-4c11-9d3a-000000000101.json?client_id=c");
  dealRequest.setHeader("Authorization", "OAuth " + token);
  const auto deal = send(dealRequest);
  ASSERT_EQ(deal.status, 200);
  const std::string picture = (*deal.object)["deal"]["largeImageUrl"].get<std::string>();
  // The picture's address is built on the server's own base URL, so it leads to the port this run
  // happens to use.
  EXPECT_EQ(picture, baseURL() + "images/deals/blue-door-pastry-box.jpg");

  struct Case {
    std::string path;
    long status;
    std::string contentType;
    std::string starts;
  };
  // The broken pictures answer 200 all the same: one is labelled and begins as a PNG, the other is
  // an HTML page under a .jpg name. For the 404 the expected start isn't compared.
  const Case cases[] = {
      {"images/deals/blue-door-pastry-box.jpg", 200, "image/jpeg", "\xff\xd8\xff"},
      {"images/deals/harbour-kayak-tour.png", 200, "image/png", "\x89PNG"},
      {"images/deals/readme.txt", 404, "application/json", "{"},
      {"images/broken/garbage.png", 200, "image/png", "\x89PNG"},
      {"images/broken/page.jpg", 200, "text/html", "<!DOCTYPE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto answer = send(net::Request(baseURL() + c.path));  // no token, no client id
    EXPECT_EQ(answer.status, c.status);
    ASSERT_TRUE(answer.response);
    // rfind with position 0 looks only at the start, so a type followed by parameters such as a
    // charset passes too. A missing header becomes empty text and fails.
    EXPECT_EQ(answer.response->headerValue("Content-Type").value_or("").rfind(c.contentType, 0), 0u);
    if (c.status == 200) {
      EXPECT_EQ(answer.body.rfind(c.starts, 0), 0u);
    }
  }
  // The same name gives the same bytes.
  EXPECT_EQ(send(net::Request(picture)).body, send(net::Request(picture)).body);
}

TEST(SandboxDataTest, DataFilesMergeAtTheTopLevelInNameOrder) {
  // The process id keeps test runs on the same machine out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("mc-sandbox-data-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the folder is read.
  std::ofstream(folder / "a.json") << R"({"users": [{"username": "a"}], "settings": {"x": 1, "y": 1}})";
  std::ofstream(folder / "b.json") << R"({"users": [{"username": "b"}], "settings": {"y": 2}, "deals": []})";
  std::ofstream(folder / "notes.txt") << "ignored";
  // Lists under the same key are joined, a.json's entries first. Objects are merged key by key and
  // the later file wins: y is 1 in a.json and 2 in b.json, so settings ends as x 1 and y 2. A file
  // without the .json ending is passed over.
  auto data = sandbox::DemoData::readFolder(folder);
  ASSERT_TRUE(data.ok()) << data.error().message;
  EXPECT_EQ((*data)["users"].size(), 2u);
  EXPECT_EQ((*data)["users"][1]["username"], "b");
  EXPECT_EQ((*data)["settings"], (Json{{"x", 1}, {"y", 2}}));
  EXPECT_TRUE((*data)["deals"].is_array());
  std::ofstream(folder / "c.json") << "{ broken";
  // One unreadable file fails the whole folder; the good files are not returned without it.
  EXPECT_FALSE(sandbox::DemoData::readFolder(folder).ok());
  std::filesystem::remove_all(folder);

  // The repository's demo data loads.
  auto demo = sandbox::DemoData::readFolder(sandbox::DemoData::defaultFolder());
  ASSERT_TRUE(demo.ok()) << demo.error().message;
  EXPECT_FALSE((*demo)["users"].empty());
}

TEST(SandboxStartTest, GivenPortAndCAFile) {
  // Started only to learn a port that is free. It has to stop before the real server can listen
  // there.
  sandbox::Server probe;
  ASSERT_TRUE(probe.start().ok());
  const int port = probe.port();
  probe.stop();
  sandbox::Server::Options options;
  options.port = port;
  // Naming the file lets the test know beforehand where the certificate will be written.
  options.caFile = std::filesystem::temp_directory_path() / ("mc-sandbox-ca-" + std::to_string(::getpid()) + ".pem");
  sandbox::Server server(options);
  ASSERT_TRUE(server.start().ok());
  EXPECT_EQ(server.port(), port);
  EXPECT_EQ(server.baseURL(), "https://127.0.0.1:" + std::to_string(port) + "/");
  std::ifstream in(options.caFile);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file must hold exactly what the server reports as its certificate, since clients are given
  // one or the other.
  EXPECT_EQ(text, server.caCertificatePem());
  EXPECT_NE(text.find("BEGIN CERTIFICATE"), std::string::npos);
  // The port is taken: a second server on it fails to start, and says why.
  sandbox::Server second(options);
  const auto refused = second.start();
  ASSERT_FALSE(refused.ok());
  // The message is put together from the system's own text for EADDRINUSE, so the test doesn't
  // depend on how the platform words it.
  EXPECT_EQ(refused.error().message,
            "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(EADDRINUSE));
  server.stop();
  std::filesystem::remove(options.caFile);
}

TEST(SandboxStartTest, ItsOwnCAFolderIsPrivateAndGoneWhenItStops) {
  // Declared outside the block so that the path is still at hand once the folder is gone.
  std::filesystem::path folder;
  {
    sandbox::Server server;
    ASSERT_TRUE(server.start().ok());
    folder = server.caFile().parent_path();
    struct stat info {};
    // lstat doesn't follow links, so a link to a directory would fail the check that follows.
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits and leaves the permissions: everything for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_TRUE(std::filesystem::is_regular_file(server.caFile()));
    server.stop();
    // Checked while the server object still exists, so it is stop that removes the folder and not
    // the destructor.
    EXPECT_FALSE(std::filesystem::exists(folder));
  }
  // Two servers never share a folder.
  sandbox::Server a;
  sandbox::Server b;
  ASSERT_TRUE(a.start().ok());
  ASSERT_TRUE(b.start().ok());
  EXPECT_NE(a.caFile().parent_path(), b.caFile().parent_path());
}

TEST(SandboxStartTest, AGivenCAFileThatIsALinkIsReplacedNotFollowed) {
  const auto folder = std::filesystem::temp_directory_path() / ("mc-sandbox-link-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto victim = folder / "victim.txt";
  std::ofstream(victim) << "keep me";
  const auto link = folder / "ca.pem";
  // The link stands where the server is told to write. Opening that path for writing in the
  // ordinary way would follow the link and overwrite the file behind it.
  std::filesystem::create_symlink(victim, link);
  sandbox::Server::Options options;
  options.caFile = link;
  sandbox::Server server(options);
  ASSERT_TRUE(server.start().ok());
  std::ifstream in(victim);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep me");
  // The path now holds an entry of its own in the link's place, and the text read above shows that
  // the link's target was left as it was.
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  server.stop();
  std::filesystem::remove_all(folder);
}

}  // namespace

// A stand-in started at a fixed date answers as on that day, whatever day the machine has: its
// clock, the anchor of the demo data's relative times and the dates of its answers.
TEST(SandboxStartTest, TheDemoClockStartsAtTheGivenDate) {
  // A day without a time means noon UTC. A time given with the day is kept: 08:30 is three and a
  // half hours earlier, and 1773144000 less 12600 is 1773131400. Text that is neither gives
  // nothing.
  const auto start = sandbox::parseClockStart("2026-03-10");
  ASSERT_TRUE(start);
  EXPECT_EQ(*start, 1773144000);  // 2026-03-10T12:00:00Z
  EXPECT_EQ(sandbox::parseClockStart("2026-03-10T08:30:00Z"), 1773131400);
  EXPECT_FALSE(sandbox::parseClockStart("10 March"));
  sandbox::Server::Options options;
  options.clockStart = *start;
  sandbox::Server server(options);
  // From the start on the clock counts whole seconds of the machine's: as many as went by.
  const auto started = std::chrono::system_clock::now();
  ASSERT_TRUE(server.start().ok());
  const std::int64_t now = sandbox::nowSeconds();
  const double went = std::chrono::duration<double>(std::chrono::system_clock::now() - started).count();
  EXPECT_GE(now, *start);
  // The span is rounded up, with one second more for the clock's whole-second steps: after 0.2 s
  // the limit is two seconds past the start.
  EXPECT_LE(now, *start + static_cast<std::int64_t>(std::ceil(went)) + 1);
  // The anchor is rounded down to the hour. Noon is already a full hour, so here it equals the
  // start.
  EXPECT_EQ(sandbox::anchorSeconds(), *start);  // the start of its hour
  EXPECT_EQ(sandbox::formatDay(sandbox::nowSeconds()), "2026-03-10");
  server.stop();
  // The clock is shared by the process and is set back explicitly here; tests that run later would
  // otherwise go on at the fixed date.
  sandbox::useSystemClock();
  EXPECT_NE(sandbox::formatDay(sandbox::nowSeconds()), "2026-03-10");
}
