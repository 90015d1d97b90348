#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "sandbox/Server.h"

// A test fixture with the local marketplace stand-in running over HTTPS on 127.0.0.1.
//
// One sandbox serves the whole test process (started on first use, on a free port); before each
// test it is reset (no recorded requests, faults, tokens or test routes; demo data reloaded), the
// run loop is reset, and the HTTP client trusts the sandbox's CA file.
//
//   class MyClientTest : public SandboxFixture {};
//   TEST_F(MyClientTest, SendsTheMerchant) {
//     sandbox().script("GET", "v2/merchants/x/places", sandbox::Fault::withStatus(503));
//     ... start the request against baseURL() ...
//     ASSERT_TRUE(waitFor([&] { return done; }));
//     EXPECT_EQ(sandbox().requests("GET", "v2/merchants/x/places").size(), 1u);
//   }
class SandboxFixture : public ::testing::Test {
 public:
  // Stops the process's shared server, before static destruction begins (its threads would
  // otherwise answer with the libraries' statics already gone).
  static void stopShared();

 protected:
  void SetUp() override;
  void TearDown() override;

  static sandbox::Server& sandbox();
  // "https://127.0.0.1:<port>/"
  static std::string baseURL();
  // Runs the main run loop until `done` holds (real I/O with the sandbox); false after `timeout`
  // seconds of real time. The default is what a loaded 2-CPU machine may take for an answer that
  // comes at once on a quiet one: a wait that ends by its condition costs nothing more, and only a
  // test that fails waits it out.
  static constexpr double kAnswerWait = 60.0;
  static bool waitFor(const std::function<bool()>& done, double timeoutSeconds = kAnswerWait);
  // Lets the requests still in flight be answered and handled. A fixture calls it before it
  // resets the run loop: that drops the answers, and their tasks would count as running for the
  // rest of the process (or an answer would land in the next test).
  static void finishRequestsInFlight();
  // Runs the sandbox's clock `seconds` from the test's (the loop's, manual when it runs on it;
  // negative: behind), as a back end whose clock differs: its answers' "Date" and the times it
  // records. From the moment it is set: a manual clock moved on later leaves it behind. Back to
  // the system clock after the test.
  static void setBackEndClockOffset(double seconds);
};
