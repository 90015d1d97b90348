/*
 * Gives features a last chance to send what they hold when the application quits. flushAll()
 * starts the registered flushes, runs the main loop until their tests hold, only held requests
 * remain or the time is up, and then tells the end callbacks how it went. Both maps are keyed by
 * the same name and are written together.
 */
#include "Source/shell/KVQuitFlush.h"

#include <map>
#include <vector>

#include "Source/backend/KVRequestDoor.h"
#include "platform/foundation/Log.h"
#include "platform/net/DataTask.h"
#include "platform/foundation/RunLoop.h"

namespace {
std::map<std::string, KVQuitFlush::Flush>& flushes() {
  static std::map<std::string, KVQuitFlush::Flush> registered;
  return registered;
}

std::map<std::string, KVQuitFlush::Ended>& ends() {
  static std::map<std::string, KVQuitFlush::Ended> registered;
  return registered;
}
}  // namespace

// The empty end also replaces one that an earlier registration of this name left.
void KVQuitFlush::registerFlush(const std::string& name, Flush flush) { registerFlush(name, std::move(flush), {}); }

void KVQuitFlush::registerFlush(const std::string& name, Flush flush, Ended ended) {
  flushes()[name] = std::move(flush);
  ends()[name] = std::move(ended);
}

bool KVQuitFlush::flushAll(double timeoutSeconds) {
  std::vector<std::function<bool()>> answered;
  for (const auto& [name, flush] : flushes()) {
    if (!flush) continue;
    // A flush may return an empty test, which means there is no answer to wait for.
    if (auto done = flush()) answered.push_back(std::move(done));
  }
  const auto allIn = [&answered] {
    for (const auto& done : answered) {
      if (!done()) return false;
    }
    return true;
  };
  // Under a block what the flushes sent waits at the request door and never leaves: once nothing
  // else is out there is no answer to wait for (what was sent is kept by its sender).
  const auto onlyHeld = [] {
    return KVRequestDoor::heldCount() > 0 && KVRequestDoor::isClosed() && net::DataTask::awaitedTaskCount() == 0;
  };
  const bool in = allIn() || foundation::RunLoop::main().runUntil([&] { return allIn() || onlyHeld(); }, timeoutSeconds);
  // Tested again because the wait also ends when only held requests are left, which is not
  // success.
  const bool allAnswered = in && allIn();
  if (!allAnswered && onlyHeld()) {
    foundation::Log::info("Quit: ", KVRequestDoor::heldCount(), " request(s) held while the block is up are not sent");
  } else if (!allAnswered) {
    foundation::Log::info("Quit: not every answer came within ", timeoutSeconds, " s");
  }
  for (const auto& [name, ended] : ends()) {
    if (ended) ended(allAnswered);
  }
  return allAnswered;
}
