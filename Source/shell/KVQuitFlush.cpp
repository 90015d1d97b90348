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

std::map<std::string, KVQuitFlush::Ended>& ends() {
  static std::map<std::string, KVQuitFlush::Ended> registered;
  return registered;
}
}  // namespace

void KVQuitFlush::registerFlush(const std::string& name, Flush flush) { registerFlush(name, std::move(flush), {}); }

void KVQuitFlush::registerFlush(const std::string& name, Flush flush, Ended ended) {
  flushes()[name] = std::move(flush);
  ends()[name] = std::move(ended);
}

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
  const bool in = allIn() || foundation::RunLoop::main().runUntil(allIn, timeoutSeconds);
  if (!in) foundation::Log::info("Quit: not every answer came within ", timeoutSeconds, " s");
  for (const auto& [name, ended] : ends()) {
    if (ended) ended(in);
  }
  return in;
}
