/*
 * Checks the analytics service against the in-process client: settings per build, the content of
 * queued hits, the version text and use before set-up. Client and run loop are process-wide, so
 * the fixture resets both. With the manual clock no time passes by itself, so hits stay in the
 * tracker's pending list, where the tests read them.
 */
#include <gtest/gtest.h>

#include "Source/tracking/GATrackingService.h"
#include "Source/tracking/Tracking.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/AnalyticsClient.h"

namespace {

using services::AnalyticsClient;
using services::AnalyticsHit;

class GATrackingServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::RunLoop::main().reset();
    foundation::RunLoop::main().useManualClock();
    AnalyticsClient::shared().resetForTesting();
  }
  void TearDown() override {
    AnalyticsClient::shared().resetForTesting();
    Tracking::setSharedInstance(nullptr);
    foundation::RunLoop::main().reset();
  }
  // Built anew for each test, and before SetUp resets the client.
  GATrackingService service_;
};

TEST_F(GATrackingServiceTest, SettingsPerBuildConfiguration) {
  const struct {
    bool debug;
    std::string propertyId;
    double interval;
    unsigned level;
  } cases[] = {{false, service_.kGAReleaseID(), 20.0, 0}, {true, service_.kGADebugID(), 1.0, 1}};
  // If both ids were equal, the rows below could not show that the flag selects the property.
  EXPECT_NE(service_.kGAReleaseID(), service_.kGADebugID());
  for (const auto& c : cases) {
    // The client is not reset between rows, so the second set-up has to replace the tracker,
    // interval and log level of the first.
    service_.GASetupDebugConfigurationEnabled(c.debug);
    auto& client = AnalyticsClient::shared();
    ASSERT_TRUE(client.defaultTracker());
    EXPECT_EQ(client.defaultTracker()->trackingId(), c.propertyId);
    EXPECT_EQ(client.dispatchInterval(), c.interval);
    EXPECT_FALSE(client.dryRun());
    EXPECT_EQ(client.logLevel(), c.level);
  }
}

TEST_F(GATrackingServiceTest, ScreenViewsAndEventsWithAbsentLabelsAndValues) {
  service_.GASetupDebugConfigurationEnabled(false);
  // Sent before the events because the screen name sticks to the tracker and is attached to the
  // hits that follow.
  service_.GASendAndSetScreenName("KVDashboardViewController");
  service_.GASendEventWithCategory("PUSH", "RECEIVED", std::nullopt, std::nullopt);
  service_.GASendEventWithCategory("DEALS", "OPEN", std::string("list"), 12);
  const auto hits = AnalyticsClient::shared().defaultTracker()->pendingHits();
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].type, AnalyticsHit::Type::AppView);
  EXPECT_EQ(hits[0].fields.at("&cd"), "KVDashboardViewController");
  EXPECT_EQ(hits[1].type, AnalyticsHit::Type::Event);
  EXPECT_EQ(hits[1].category, "PUSH");
  EXPECT_EQ(hits[1].action, "RECEIVED");
  EXPECT_EQ(hits[1].label, std::nullopt);
  EXPECT_EQ(hits[1].value, std::nullopt);
  // Absent values are left out of the payload altogether, not written as null or empty text.
  EXPECT_FALSE(hits[1].json().contains("el"));
  EXPECT_FALSE(hits[1].json().contains("ev"));
  EXPECT_EQ(hits[2].label, std::string("list"));
  EXPECT_EQ(hits[2].value, 12);
  // Events carry the screen on which they happened.
  EXPECT_EQ(hits[2].json()["cd"], "KVDashboardViewController");
}

TEST_F(GATrackingServiceTest, VersionInfoIsProductAndVersion) {
  EXPECT_EQ(service_.GAVersionInfo(), AnalyticsClient::productName() + " " + AnalyticsClient::version());
  // The hub gets an instance of its own that was never set up, so the version text cannot depend
  // on set-up.
  Tracking::configure(std::make_shared<GATrackingService>(), nullptr);
  EXPECT_EQ(Tracking::GAVersionInfo(), service_.GAVersionInfo());
}

TEST_F(GATrackingServiceTest, UsedBeforeTheTrackerStartedDropsTheHit) {
  service_.GASendEventWithCategory("A", "B", std::nullopt, std::nullopt);
  // Sending does not start a tracker on demand, so there is no queue in which the hit could wait.
  EXPECT_EQ(AnalyticsClient::shared().defaultTracker(), nullptr);
}

}  // namespace
