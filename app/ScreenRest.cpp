#include "app/ScreenRest.h"

#include <memory>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/net/DataTask.h"
#include "platform/ui/Animator.h"

bool screenAtRest() { return ui::Animator::shared().isAtRest() && net::DataTask::awaitedTaskCount() == 0; }

void whenScreenAtRest(double bound, std::function<void(bool)> done) {
  constexpr double kLookInterval = 0.1;
  auto& loop = foundation::RunLoop::main();
  const double giveUp = loop.uptime() + bound;
  auto look = std::make_shared<std::function<void()>>();
  // The pending look holds the function; the function holds itself only weakly.
  *look = [giveUp, done = std::move(done), weak = std::weak_ptr<std::function<void()>>(look)] {
    auto& loop = foundation::RunLoop::main();
    if (screenAtRest()) return done(true);
    if (loop.uptime() >= giveUp) return done(false);
    if (auto again = weak.lock()) loop.postAfter(kLookInterval, [again] { (*again)(); });
  };
  (*look)();
}
