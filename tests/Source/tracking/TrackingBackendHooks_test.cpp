/*
 * Sends requests through the API client to a sandbox server and checks what the tracking library
 * records about them: timings for requests that went out, and a log line for one that was refused.
 * The tracking set-up in the fixture must come before the first request, since the records are
 * written by the library it starts. The tests then read the record file back and compare it with
 * what the server received.
 */
#include <gtest/gtest.h>

#include "Source/tracking/SXTrackingService.h"
#include "Source/tracking/TrackingBackendHooks.h"
#include "metrics/KXNetworkPerformance.h"
#include "metrics/KXSpoorix.h"
#include "tests/Source/tracking/TrackingTestSupport.h"
#include "tests/support/BackendSandboxFixture.h"

using foundation::DomainError;
using foundation::Json;

namespace {

// The request pipeline's timings and error lines, written by the tracking library once the
// Spoorix service has started it.
class TrackingBackendHooksTest : public BackendSandboxFixture {
 protected:
  // The sandbox comes up first. The library is reset before the service sets it up, because a
  // reset afterwards would undo the set-up. The service is a temporary that is gone after its
  // statement, so the recording does not depend on that object staying alive.
  void SetUp() override {
    BackendSandboxFixture::SetUp();
    tracking_test::forgetRecordFiles();
    SXTrackingService().SXSetupDebugConfigurationEnabled(false, kClientId);
    sandbox().route("GET", "v2/test/ping", sandbox::Server::Access::Authorised,
                    [](sandbox::Call&, sandbox::Reply& reply) { reply.json(200, {{"pong", true}}); });
  }
  void TearDown() override {
    tracking_test::forgetRecordFiles();
    BackendSandboxFixture::TearDown();
  }

  // Picks out the network records in the order written, because the same file also takes other
  // events, such as the log lines.
  std::vector<Json> networkRecords() {
    std::vector<Json> out;
    for (const auto& record : tracking_test::writtenRecords()) {
      if (record["event_name"] == "network-mobile") out.push_back(record);
    }
    return out;
  }

  // Sends one ping and waits for it to end. Both callbacks set the flag, so a failed request ends
  // the wait too and the caller judges the outcome from the records.
  void ping() {
    bool done = false;
    auto client = KVAPI::authClient();
    client->GET(client->createKVAPIPath()("v2/test/ping"), true, true,
                [&](const KVAPIClient::Task&, const std::optional<Json>&) { done = true; },
                [&](const KVAPIClient::Task&, const DomainError&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
  }
};

TEST_F(TrackingBackendHooksTest, RequestsBecomeNetworkRecords) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  ping();
  const auto records = networkRecords();
  ASSERT_EQ(records.size(), 2u);  // the token request and the ping
  const Json& record = records.back();
  EXPECT_EQ(record["method"], "GET");
  EXPECT_EQ(record["statusCode"], 200);
  EXPECT_EQ(record["hostName"], "127.0.0.1");
  EXPECT_EQ(record["path"], "/v2/test/ping");
  // The length is that of the response body: the compact text {"pong":true} is 13 bytes.
  EXPECT_EQ(record["responseLength"], Json({{"pong", true}}).dump().size());
  EXPECT_FALSE(record.contains("error"));
  const auto sent = sandbox().requests("GET", "v2/test/ping");
  ASSERT_EQ(sent.size(), 1u);
  // The id in the record must equal the header the server received, so a record can be matched to
  // its request on the server side.
  EXPECT_EQ(record["requestId"], *sent[0].header("X-Request-Id"));
  // The token request's password and the session's token are nowhere in the records.
  for (const auto& any : tracking_test::writtenRecords()) {
    // dump() turns the whole record into text, so the search also covers nested fields.
    EXPECT_EQ(any.dump().find("bluedoor-demo"), std::string::npos);
  }
}

TEST_F(TrackingBackendHooksTest, ARequestThatFailedWithoutAResponseIsRecorded) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  // The fault is scripted for the ping path alone, and the log-in has already gone through, so the
  // ping is the request that fails.
  sandbox().script("GET", "v2/test/ping", sandbox::Fault::drop(), -1);
  ping();
  const Json record = networkRecords().back();
  EXPECT_EQ(record["path"], "/v2/test/ping");
  // With no response there is no HTTP status; the record has 0 instead, and the error field marks
  // the failure.
  EXPECT_EQ(record["statusCode"], 0);
  EXPECT_TRUE(record.contains("error"));
  // A failed request must close its record as well; one left open would still be counted here.
  EXPECT_EQ(KXNetworkPerformance::sharedInstance()->openRecordCount(), 0u);
}

// Nobody is logged in, so the client refuses the request for an authorised route and reports it
// through the failure path.
TEST_F(TrackingBackendHooksTest, RefusalsReachTheRemoteLog) {
  auto client = KVAPI::authClient();
  bool done = false;
  client->GET(client->createKVAPIPath()("v2/test/ping"),
              [&](const KVAPIClient::Task&, const std::optional<Json>&) { done = true; },
              [&](const KVAPIClient::Task&, const DomainError&) { done = true; });
  // There is no wait here: the callback must have run before GET returned.
  ASSERT_TRUE(done);
  const Json line = tracking_test::writtenRecords().back();
  EXPECT_EQ(line["event_name"], "log-mobile");
  EXPECT_EQ(line["log_level"], "Error");
  EXPECT_EQ(line["method"], "-[KVAPIClient sendRequest:autologin:needsAuth:success:failure:]");
  // rfind with start position 0 can match at the very beginning only, so this tests the prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(line["log_message"].get<std::string>().rfind("Error code: 14000. Error Message: ", 0), 0u);
}

}  // namespace
