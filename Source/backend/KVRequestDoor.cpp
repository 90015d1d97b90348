#include "Source/backend/KVRequestDoor.h"

#include <utility>
#include <vector>

#include "Source/backend/KVTokenRenewal.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVGroundControlManager.h"
#include "platform/foundation/Log.h"

namespace {

struct Waiting {
  std::uint64_t login;
  std::function<void()> start;
  std::function<void()> dropped;
};

std::vector<Waiting>& waiting() {
  static std::vector<Waiting> requests;
  return requests;
}

}  // namespace

bool KVRequestDoor::isClosed() {
  // A kept required update holds before its alert is up (at a start, behind a screen on its way
  // out) and when no window shows it: the settings say it, whatever is on screen.
  return KVApplicationBlock::isUp() || KVGroundControlManager::keptBlockApplies();
}

void KVRequestDoor::pass(std::uint64_t login, std::function<void()> start, std::function<void()> dropped) {
  if (isClosed()) {
    if (waiting().empty()) foundation::Log::info("Requests to the marketplace wait while the block is up");
    waiting().push_back(Waiting{login, std::move(start), std::move(dropped)});
    return;
  }
  // What waited goes first, in the order it was asked.
  reopen();
  if (start) start();
}

void KVRequestDoor::reopen() {
  if (waiting().empty() || isClosed()) return;
  auto requests = std::exchange(waiting(), {});
  foundation::Log::info("The block is lifted: ", requests.size(), " waiting request(s) go now");
  const std::uint64_t login = KVTokenRenewal::shared().login();
  for (auto& request : requests) {
    if (request.login != login) {
      if (request.dropped) request.dropped();
    } else if (request.start) {
      request.start();
    }
  }
}

std::size_t KVRequestDoor::heldCount() { return waiting().size(); }

void KVRequestDoor::reset() { waiting().clear(); }
