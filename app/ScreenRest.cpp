/*
 * Looks at the animator and the network tasks from the main run loop, again and again, until both
 * are idle or time is up.
 */
#include "app/ScreenRest.h"

#include <memory>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/net/DataTask.h"
#include "platform/ui/Animator.h"

bool screenAtRest() { return ui::Animator::shared().isAtRest() && net::DataTask::awaitedTaskCount() == 0; }

void whenScreenAtRest(double bound, std::function<void(bool)> done, std::function<bool()> alsoStill) {
  constexpr double kLookInterval = 0.1;
  auto& loop = foundation::RunLoop::main();
  const double giveUp = loop.uptime() + bound;
  auto look = std::make_shared<std::function<void()>>();
  auto restBefore = std::make_shared<bool>(false);
  // The pending look holds the function; the function holds itself only weakly.
  *look = [giveUp, restBefore, done = std::move(done), alsoStill = std::move(alsoStill),
           weak = std::weak_ptr<std::function<void()>>(look)] {
    auto& loop = foundation::RunLoop::main();
    const bool atRest = screenAtRest() && (!alsoStill || alsoStill());
    // At rest from the start, the look at 0 s only sets the flag; the one at about 0.1 s reports
    // true.
    if (atRest && *restBefore) return done(true);
    *restBefore = atRest;
    // Tested after rest, so a second quiet look past the deadline still reports true.
    if (loop.uptime() >= giveUp) return done(false);
    if (auto again = weak.lock()) loop.postAfter(kLookInterval, [again] { (*again)(); });
  };
  (*look)();
}
