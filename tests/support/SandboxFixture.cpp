/*
 * Starts one sandbox server on first need and hands the same one to later calls. SetUp clears the
 * loop and server before a test; TearDown drains open requests first, then resets the loop, faults
 * and clock.
 */
#include "tests/support/SandboxFixture.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/net/DataTask.h"
#include "platform/net/TrustPolicy.h"
#include "sandbox/routes/MerchantScope.h"

namespace {

std::unique_ptr<sandbox::Server>& shared() {
  static std::unique_ptr<sandbox::Server> server;
  return server;
}

}  // namespace

sandbox::Server& SandboxFixture::sandbox() {
  auto& server = shared();
  if (!server) {
    server = std::make_unique<sandbox::Server>();
    if (auto started = server->start(); !started.ok()) {
      ADD_FAILURE() << "the sandbox did not start: " << started.error().message;
      // The function must return a reference, and without a started server there is none to give,
      // so the process ends here.
      std::abort();
    }
  }
  return *server;
}

void SandboxFixture::stopShared() {
  auto& server = shared();
  // Asks shared() rather than sandbox(), which would start a server just to stop it.
  if (!server) return;
  server->stop();
  server.reset();
}

std::string SandboxFixture::baseURL() { return sandbox().baseURL(); }

void SandboxFixture::SetUp() {
  foundation::RunLoop::main().reset();
  sandbox().reset();
  auto trusted = net::TrustPolicy::setAdditionalCAFile(sandbox().caFile());
  ASSERT_TRUE(trusted.ok()) << trusted.error().message;
}

void SandboxFixture::finishRequestsInFlight() {
  if (net::DataTask::awaitedTaskCount() == 0) return;
  // EXPECT, not ASSERT: a timeout is reported and TearDown's resets still run.
  EXPECT_TRUE(waitFor([] { return net::DataTask::awaitedTaskCount() == 0; }))
      << net::DataTask::awaitedTaskCount() << " requests still unanswered at the end of the test";
}

void SandboxFixture::TearDown() {
  finishRequestsInFlight();
  foundation::RunLoop::main().reset();
  sandbox().clearFaults();
  sandbox::useSystemClock();
}

void SandboxFixture::setBackEndClockOffset(double seconds) {
  // Rounded down to whole seconds: a loop time of 1000.4 with offset -2 gives 998.
  sandbox::setClockStart(static_cast<std::int64_t>(std::floor(foundation::RunLoop::main().unixNow() + seconds)));
}

bool SandboxFixture::waitFor(const std::function<bool()>& done, double timeoutSeconds) {
  return foundation::RunLoop::main().runUntil(done, timeoutSeconds);
}
