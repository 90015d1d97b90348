#include "Source/shell/KVQuitFlush.h"

#include <map>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace {
std::map<std::string, KVQuitFlush::Flush>& flushes() {
  static std::map<std::string, KVQuitFlush::Flush> registered;
  return registered;
}
}  // namespace

void KVQuitFlush::registerFlush(const std::string& name, Flush flush) { flushes()[name] = std::move(flush); }

bool KVQuitFlush::flushAll(double timeoutSeconds) {
  std::vector<std::function<bool()>> answered;
  for (const auto& [name, flush] : flushes()) {
    if (!flush) continue;
    if (auto done = flush()) answered.push_back(std::move(done));
  }
  const auto allIn = [&answered] {
    for (const auto& done : answered) {
      if (!done()) return false;
    }
    return true;
  };
  if (allIn()) return true;
  const bool in = foundation::RunLoop::main().runUntil(allIn, timeoutSeconds);
  if (!in) foundation::Log::info("Quit: not every answer came within ", timeoutSeconds, " s");
  return in;
}
