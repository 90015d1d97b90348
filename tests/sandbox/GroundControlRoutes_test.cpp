// The sandbox's status service and its hand control for a running stand-in: what it says of
// updates changed, and its next answers held as a status service that does not answer in time.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/foundation/RunLoop.h"
#include "platform/net/Session.h"
#include "tests/sandbox/SandboxRouteTest.h"

namespace {

using foundation::Json;

constexpr const char* kStatus = "mx/v1/mobile/groundcontrol?client_id=c&country=US&device_id=d&environment=ios-merchant";

using GroundControlRoutesTest = SandboxRouteTest;

TEST_F(GroundControlRoutesTest, WhatTheStatusServiceSaysOfUpdatesChangesWhileRunning) {
  const Json updates[] = {Json{{"force_version", "99.0.0"}, {"latest_link", "https://apps.example.invalid/x"}},
                          Json::object()};
  for (const auto& update : updates) {
    SCOPED_TRACE(update.dump());
    const auto changed = send("POST", "sandbox/groundcontrol", Json{{"update", update}});
    EXPECT_EQ(changed.status, 200);
    ASSERT_TRUE(changed.object);
    EXPECT_EQ((*changed.object)["update"], update);
    const auto status = send("GET", kStatus);
    EXPECT_EQ(status.status, 200);
    ASSERT_TRUE(status.object);
    EXPECT_EQ((*status.object)["update"], update);
    EXPECT_TRUE(status.object->contains("experiments")) << "the rest stays";
  }

  const Json refused[] = {Json::array(), Json{{"update", "none"}},  Json{{"hold_seconds", 0}},
                          Json{{"hold_seconds", 601}}, Json{{"hold_seconds", "5"}}, Json{{"hold_seconds", 1}, {"times", 0}}};
  for (const auto& body : refused) {
    SCOPED_TRACE(body.dump());
    EXPECT_EQ(send("POST", "sandbox/groundcontrol", body).status, 400);
  }
  EXPECT_EQ((*send("GET", kStatus).object)["update"], Json::object()) << "a refused change changes nothing";
}

TEST_F(GroundControlRoutesTest, TheNextStatusAnswersAreHeld) {
  ASSERT_EQ(send("POST", "sandbox/groundcontrol", Json{{"hold_seconds", 0.4}, {"times", 2}}).status, 200);
  // Measured, not waited for: each held answer takes at least the time asked; the third is not held.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(send("GET", kStatus).status, 200);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (i < 2) {
      EXPECT_GE(took.count(), 0.4);
    }
  }
  EXPECT_EQ(sandbox().requests("GET", "mx/v1/mobile/groundcontrol").size(), 3u);
}

}  // namespace
