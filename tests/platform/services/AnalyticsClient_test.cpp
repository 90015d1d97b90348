/*
 * Runs the shared analytics client against a sandbox server. Hits queue on a tracker, a dispatch
 * posts them to the collector URL as one batch per tracker, and the tests read the batch back from
 * the sandbox's tracking inbox. Two kinds of waiting are mixed: advancing the loop moves the
 * manual clock that dispatch intervals and deadlines run on, while waitFor lets the real request
 * and its answer come through. Since the client is one object for the whole process, the fixture
 * resets it around each test.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/services/AnalyticsClient.h"
#include "sandbox/routes/TrackingRoutes.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/ScopedLogSink.h"

using foundation::Json;
using services::AnalyticsClient;
using services::AnalyticsHit;

namespace {

class AnalyticsClientTest : public SandboxFixture {
 protected:
  void SetUp() override {
    SandboxFixture::SetUp();
    sandbox::TrackingInbox::clear(sandbox());
    // On the manual clock a dispatch timer comes due only when a test advances the loop, so the
    // tests can stop just short of a deadline without sleeping.
    foundation::RunLoop::main().useManualClock();
    client().resetForTesting();
    // Set after the reset, so that the client under test posts to this fixture's server.
    client().setCollectorURL(baseURL() + "collect");
  }
  void TearDown() override {
    client().resetForTesting();
    foundation::Log::resetSink();
    SandboxFixture::TearDown();
  }
  static AnalyticsClient& client() { return AnalyticsClient::shared(); }
};

TEST_F(AnalyticsClientTest, BatchesHitsEveryDispatchInterval) {
  auto tracker = client().trackerWithTrackingId("UA-1");
  EXPECT_EQ(client().defaultTracker(), tracker);
  client().setDispatchInterval(20.0);
  tracker->set(services::AnalyticsTracker::kScreenName, std::string("KVDashboardViewController"));
  tracker->send(AnalyticsHit::appView());
  tracker->send(AnalyticsHit::event("PUSH", "RECEIVED", std::nullopt, std::nullopt));
  tracker->send(AnalyticsHit::event("DEALS", "OPEN", std::string("list"), 12));

  // 19.9 s is just short of the 20 s interval, so nothing may be in flight yet; the further 0.1 s
  // reaches it.
  foundation::RunLoop::main().advance(19.9);
  EXPECT_EQ(client().dispatchesInFlight(), 0u);
  foundation::RunLoop::main().advance(0.1);
  // Both conditions are needed: nothing in flight is also true before a dispatch begins, and a
  // batch in the inbox does not yet mean that the client has handled the answer.
  ASSERT_TRUE(waitFor([] { return client().dispatchesInFlight() == 0 &&
                                  !sandbox::TrackingInbox::analyticsBatches(sandbox()).empty(); }));
  const auto batches = sandbox::TrackingInbox::analyticsBatches(sandbox());
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0]["tid"], "UA-1");
  const Json hits = batches[0]["hits"];
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0]["t"], "appview");
  EXPECT_EQ(hits[0]["cd"], "KVDashboardViewController");
  EXPECT_EQ(hits[1]["ec"], "PUSH");
  // A label or value given as nullopt leaves its key out of the hit altogether, rather than
  // sending a null.
  EXPECT_FALSE(hits[1].contains("el"));
  EXPECT_FALSE(hits[1].contains("ev"));
  EXPECT_EQ(hits[2]["el"], "list");
  // Compared with a number: the value must not arrive as the text "12".
  EXPECT_EQ(hits[2]["ev"], 12);
  EXPECT_TRUE(tracker->pendingHits().empty());
}

// An idle application is not woken to dispatch nothing: a dispatch is planned only while hits
// wait, an interval after the first of them.
TEST_F(AnalyticsClientTest, ADispatchIsPlannedOnlyWhileHitsWait) {
  auto& loop = foundation::RunLoop::main();
  auto tracker = client().trackerWithTrackingId("UA-1");
  client().setDispatchInterval(20.0);
  EXPECT_FALSE(loop.nextDeadline());
  // An idle stretch that is no multiple of the interval. A timer repeating since the start would
  // next be due at 60 s, 15 s after the first hit, and the check for 20 s below would catch it.
  loop.advance(45.0);
  const double queuedAt = loop.now();
  tracker->send(AnalyticsHit::appView());
  loop.advance(5.0);
  tracker->send(AnalyticsHit::appView());
  ASSERT_TRUE(loop.nextDeadline());
  // The second hit, 5 s after the first, must not push the dispatch back: it stays due at 20 s,
  // not 25.
  EXPECT_DOUBLE_EQ(*loop.nextDeadline() - queuedAt, 20.0);
  // 5 s have already passed since the first hit, so 15 more reach its deadline and both hits leave
  // together.
  loop.advance(15.0);
  ASSERT_TRUE(waitFor([] { return client().dispatchesInFlight() == 0 &&
                                  !sandbox::TrackingInbox::analyticsBatches(sandbox()).empty(); }));
  EXPECT_EQ(sandbox::TrackingInbox::analyticsBatches(sandbox())[0]["hits"].size(), 2u);
  EXPECT_FALSE(loop.nextDeadline());
}

TEST_F(AnalyticsClientTest, HitsThatCouldNotBeDeliveredWaitForTheNextDispatch) {
  auto tracker = client().trackerWithTrackingId("UA-1");
  tracker->send(AnalyticsHit::event("A", "B", std::nullopt, std::nullopt));
  // The fault answers one post only: the second dispatch below succeeds with no further scripting.
  sandbox().script("POST", "collect", sandbox::Fault::withStatus(503));
  client().dispatch();
  ASSERT_TRUE(waitFor([] { return client().dispatchesInFlight() == 0; }));
  EXPECT_EQ(tracker->pendingHits().size(), 1u);
  EXPECT_TRUE(sandbox::TrackingInbox::analyticsBatches(sandbox()).empty());

  client().dispatch();
  ASSERT_TRUE(waitFor([] { return client().dispatchesInFlight() == 0; }));
  EXPECT_TRUE(tracker->pendingHits().empty());
  // One hit in total: the refused post left nothing in the inbox, and the retry delivered the hit
  // once.
  EXPECT_EQ(sandbox::TrackingInbox::analyticsHits(sandbox()).size(), 1u);
}

// A dispatch whose answer trickles in, a byte now and then, never stands still long enough for the
// idle timeout: its whole deadline (on the loop's clock) ends it, and its hits wait for the next.
TEST_F(AnalyticsClientTest, ADispatchWhoseAnswerTricklesInEndsAtItsDeadline) {
  auto& loop = foundation::RunLoop::main();
  auto tracker = client().trackerWithTrackingId("UA-1");
  tracker->send(AnalyticsHit::event("A", "B", std::nullopt, std::nullopt));
  sandbox().script("POST", "collect", sandbox::Fault::trickleAfterHandling(0.05, 400));
  client().dispatch();
  // The clock may move only once the server has the request; otherwise the deadline could end a
  // dispatch that had not got as far as its answer.
  ASSERT_TRUE(waitFor([] { return sandbox().requests("POST", "collect").size() == 1; }));
  loop.advance(AnalyticsClient::kDispatchDeadline - 1);
  EXPECT_EQ(client().dispatchesInFlight(), 1u) << "ended before its deadline";
  loop.advance(1);
  ASSERT_TRUE(waitFor([] { return client().dispatchesInFlight() == 0; }));
  EXPECT_EQ(tracker->pendingHits().size(), 1u);
  // Still one request: the hit stays pending, and the client does not post it again by itself.
  EXPECT_EQ(sandbox().requests("POST", "collect").size(), 1u);
}

TEST_F(AnalyticsClientTest, DryRunOnlyLogs) {
  std::vector<std::string> lines;
  // The sink writes into the vector by reference, so the vector is declared first and outlives it.
  ScopedLogSink capture([&](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
  auto tracker = client().trackerWithTrackingId("UA-2");
  client().setDryRun(true);
  tracker->send(AnalyticsHit::event("A", "B", std::string("c"), 1));
  client().dispatch();
  // Checked without waiting: a dry run is finished when dispatch returns, its hits gone from the
  // queue as if sent.
  EXPECT_EQ(client().dispatchesInFlight(), 0u);
  EXPECT_TRUE(tracker->pendingHits().empty());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("UA-2"), std::string::npos);
  EXPECT_NE(lines[0].find("\"ea\":\"B\""), std::string::npos);
  EXPECT_EQ(sandbox().requestCount(), 0u);
}

TEST_F(AnalyticsClientTest, TrackersPerPropertyAndNoCollector) {
  auto first = client().trackerWithTrackingId("UA-1");
  auto second = client().trackerWithTrackingId("UA-2");
  // The default is the tracker asked for last, not the first one created.
  EXPECT_EQ(client().defaultTracker(), second);
  // Asking for a known id gives back the same tracker, and this very call makes it the default
  // again, which the next line relies on.
  EXPECT_EQ(client().trackerWithTrackingId("UA-1"), first);
  EXPECT_EQ(client().defaultTracker(), first);

  client().setCollectorURL(std::nullopt);
  first->send(AnalyticsHit::appView());
  client().dispatch();
  EXPECT_EQ(first->pendingHits().size(), 1u);  // kept until a collector is configured
}

}  // namespace
