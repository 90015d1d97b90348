// The sandbox's status service and its hand control for a running stand-in: what it says of
// updates changed, and its next answers held as a status service that does not answer in time.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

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

// The next answers scripted as a status service that says nothing: the status and the body as
// given (empty when not given), then the data's answer again.
TEST_F(GroundControlRoutesTest, TheNextStatusAnswersSayWhatTheyAreGiven) {
  struct Case {
    Json change;
    int status;
    std::optional<Json> object;  // the body read as JSON; nothing for an empty one
  };
  const Case cases[] = {
      {Json{{"body", ""}}, 200, std::nullopt},
      {Json{{"body", "null"}, {"times", 2}}, 200, Json(nullptr)},
      {Json{{"status", 204}}, 204, std::nullopt},
      {Json{{"status", 200}, {"body", "[]"}}, 200, Json::array()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change.dump());
    ASSERT_EQ(send("POST", "sandbox/groundcontrol", c.change).status, 200);
    const unsigned times = c.change.value("times", 1u);
    for (unsigned i = 0; i < times; ++i) {
      const auto said = send("GET", kStatus);
      EXPECT_EQ(said.status, c.status);
      EXPECT_EQ(said.object, c.object);
    }
    const auto after = send("GET", kStatus);
    EXPECT_EQ(after.status, 200);
    ASSERT_TRUE(after.object);
    EXPECT_TRUE(after.object->contains("update")) << "then the data's answer";
  }
  const Json refused[] = {Json{{"status", 99}},  Json{{"status", 600}}, Json{{"status", "204"}},
                          Json{{"body", 7}},     Json{{"body", ""}, {"hold_seconds", 1}}};
  for (const auto& body : refused) {
    SCOPED_TRACE(body.dump());
    EXPECT_EQ(send("POST", "sandbox/groundcontrol", body).status, 400);
  }
  EXPECT_EQ(send("GET", kStatus).status, 200) << "a refused change scripts nothing";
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
