#include "Source/backend/KVRequestDoor.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Source/backend/KVTokenRenewal.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVCountryBlocker.h"
#include "Source/shell/KVGroundControlManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

struct KVRequestDoor::Deadline::State {
  // On the door's clock.
  double dueAt = 0;
  std::function<void()> work;
  foundation::WorkHandle timer;
};

namespace {

using DeadlineState = KVRequestDoor::Deadline::State;

struct Waiting {
  std::uint64_t login;
  std::function<void()> start;
  std::function<void()> dropped;
};

struct Door {
  std::vector<Waiting> waiting;
  // Since when the door has been closed (the run loop's monotonic clock), while it is.
  std::optional<double> closedSince;
  // Seconds it was closed before that.
  double closedBefore = 0;
  // Deadlines that came due while the door was closed: they wait for it to open.
  std::vector<std::shared_ptr<DeadlineState>> parked;
};

Door& door() {
  static Door state;
  // From the door's first use on, before it can close: a kept required update holds whatever
  // else is on screen, and whoever writes or drops it (or replaces the settings) need not know
  // of the door.
  static const bool watched = [] {
    foundation::UserDefaults::addChangeObserver([](const std::string&, const std::optional<std::string>& key) {
      if (!key || *key == kRequiredUpdateBlock) KVRequestDoor::blockMayHaveChanged();
    });
    return true;
  }();
  (void)watched;
  return state;
}

double uptime() { return foundation::RunLoop::main().uptime(); }

// A kept required update holds before its alert is up (at a start, behind a screen on its way
// out) and when no window shows it: the settings say it, whatever is on screen. So does the
// country block from the moment it is decided for the login of now, until that login ends.
bool blockHolds() {
  return KVApplicationBlock::isUp() || KVGroundControlManager::keptBlockApplies() || KVCountryBlocker::applies();
}

void arm(const std::shared_ptr<DeadlineState>& state);

void fire(const std::shared_ptr<DeadlineState>& state) {
  if (!state->work) return;
  KVRequestDoor::blockChanged();
  if (door().closedSince) {
    door().parked.push_back(state);
    return;
  }
  // The door was closed for a while since it was armed: the time it was closed is owed.
  if (KVRequestDoor::openSeconds() < state->dueAt) {
    arm(state);
    return;
  }
  auto work = std::exchange(state->work, nullptr);
  work();
}

void arm(const std::shared_ptr<DeadlineState>& state) {
  if (door().closedSince) {
    door().parked.push_back(state);
    return;
  }
  const double left = std::max(0.0, state->dueAt - KVRequestDoor::openSeconds());
  state->timer = foundation::RunLoop::main().postAfter(left, [state] { fire(state); });
}

}  // namespace

bool KVRequestDoor::isClosed() {
  const bool closed = blockHolds();
  // A block that came this very turn (the door's look at it still to come) stops the clock from
  // now; one that went opens the door by itself, never inside a caller's question.
  if (auto& state = door(); closed && !state.closedSince) state.closedSince = uptime();
  return closed;
}

void KVRequestDoor::pass(std::uint64_t login, std::function<void()> start, std::function<void()> dropped) {
  blockChanged();
  auto& state = door();
  if (state.closedSince) {
    if (state.waiting.empty()) foundation::Log::info("Requests to the marketplace wait while the block is up");
    state.waiting.push_back(Waiting{login, std::move(start), std::move(dropped)});
    return;
  }
  if (start) start();
}

void KVRequestDoor::blockChanged() {
  auto& state = door();
  if (blockHolds()) {
    if (!state.closedSince) state.closedSince = uptime();
    return;
  }
  if (state.closedSince) {
    state.closedBefore += uptime() - *state.closedSince;
    state.closedSince.reset();
  }
  if (!state.waiting.empty()) {
    auto requests = std::exchange(state.waiting, {});
    foundation::Log::info("The block is lifted: ", requests.size(), " waiting request(s) go now");
    const std::uint64_t current = KVTokenRenewal::shared().login();
    for (auto& request : requests) {
      if (request.login != kAnyLogin && request.login != current) {
        if (request.dropped) request.dropped();
      } else if (request.start) {
        request.start();
      }
    }
  }
  // A block that came meanwhile parks them again.
  for (auto& deadline : std::exchange(state.parked, {})) arm(deadline);
}

void KVRequestDoor::blockMayHaveChanged() {
  // The change may be one step of several (a window replaced, an alert on its way back in line),
  // and what waits does not go out inside another part's step.
  foundation::RunLoop::main().post([] { blockChanged(); });
}

double KVRequestDoor::openSeconds() {
  const auto& state = door();
  const double now = uptime();
  return now - state.closedBefore - (state.closedSince ? now - *state.closedSince : 0.0);
}

KVRequestDoor::Deadline KVRequestDoor::after(double seconds, std::function<void()> work) {
  auto state = std::make_shared<Deadline::State>();
  state->work = std::move(work);
  // The clock is read as the door stands now.
  (void)isClosed();
  state->dueAt = openSeconds() + std::max(0.0, seconds);
  arm(state);
  return Deadline(state);
}

void KVRequestDoor::Deadline::cancel() {
  if (!state_) return;
  state_->work = nullptr;
  state_->timer.cancel();
  std::erase(door().parked, state_);
}

bool KVRequestDoor::Deadline::isPending() const { return state_ && state_->work; }

std::size_t KVRequestDoor::heldCount() { return door().waiting.size(); }

void KVRequestDoor::reset() {
  auto& state = door();
  for (auto& deadline : state.parked) deadline->work = nullptr;
  state = Door{};
}
