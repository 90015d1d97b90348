#pragma once

// A block that comes up while a merchant action's request is on its way, so that the look-up of
// the action's record is asked under it (tests/support/UnsureOutcome.h, kHeldLookUpCases).
// Header only: suites that use it list `backend`, `shell`, `uikit` and `sandbox` in their DEPS.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Source/backend/KVNetworkPerformanceRecorder.h"
#include "Source/backend/KVRequestDoor.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/DataTask.h"
#include "platform/ui/Interaction.h"
#include "sandbox/Server.h"
#include "tests/support/RaiseBlock.h"

namespace feature_testing {

// The block put up as soon as the request `method` on a URL holding `path` has left through the
// door. Looked at after each pass's posted work and before the loop waits on its sockets again:
// the request's answer, read only in that wait, comes under the block. From then on alerts come
// over the top of what the key window shows.
inline std::shared_ptr<Alert> raiseBlockOnItsWay(KVApplicationBlock::Kind kind,
                                                 const KVInMemoryNetworkPerformanceRecorder& left,
                                                 const std::string& method, const std::string& path,
                                                 double timeoutSeconds = 60) {
  const auto onItsWay = [&] {
    const auto pending = left.pendingRecords();
    return std::any_of(pending.begin(), pending.end(), [&](const auto& record) {
      return record.method == method && record.url.find(path) != std::string::npos;
    });
  };
  if (!foundation::RunLoop::main().runUntil(onItsWay, timeoutSeconds)) {
    ADD_FAILURE() << "the " << method << " of " << path << " never left";
    return nullptr;
  }
  EXPECT_EQ(KVRequestDoor::heldCount(), 0u) << "nothing of the action waits at the door";
  // Over the top of what the key window shows, as the application's router puts it: the router a
  // screen made once in the process presents on a root that no test window shows.
  Alert::setActiveModalViewControllerProvider({});
  return raiseBlock(kind);
}

// The title of the alert on screen, for a failure's message (empty: none).
inline std::string shownAlertTitle() {
  auto alert = ui::Interaction::visibleAlert();
  return alert && alert->alertTitle() ? *alert->alertTitle() : std::string();
}

// An alert on screen that is not the block's (on its way out after the lift).
inline bool toldBesides(const std::shared_ptr<Alert>& block) {
  auto alert = ui::Interaction::visibleAlert();
  return alert && (!block || alert != block->controller());
}

// Under `block`: the action's answer read and the look-up of its record asked, waiting at the
// door; then the clock runs `seconds` on, a few seconds a step with what falls due run, and
// nothing more reaches the back end, nor is anything told but the block.
inline void holdTheLookUpAtTheDoor(sandbox::Server& server, const std::shared_ptr<Alert>& block, double seconds,
                                   double timeoutSeconds = 60) {
  ASSERT_TRUE(block);
  ASSERT_TRUE(foundation::RunLoop::main().runUntil(
      [] { return KVRequestDoor::heldCount() > 0 && net::DataTask::awaitedTaskCount() == 0; }, timeoutSeconds))
      << "the action's answer read and its look-up asked under the block";
  const std::size_t sent = server.requestCount();
  for (double held = 0; held < seconds; held += 5) {
    foundation::RunLoop::main().advance(std::min(5.0, seconds - held));
    foundation::RunLoop::main().drain();
    ui::Interaction::layout();
  }
  EXPECT_TRUE(KVApplicationBlock::isUp());
  EXPECT_EQ(server.requestCount(), sent) << "no look-up sent while the block holds";
  EXPECT_GT(KVRequestDoor::heldCount(), 0u) << "the look-up still waits at the door";
  EXPECT_EQ(ui::Interaction::visibleAlert(), block->controller()) << "the block alone on screen";
  EXPECT_EQ(Alert::numberOfWaitingAlerts(), 0u) << "nothing told while the block holds";
}

}  // namespace feature_testing
