#include "platform/foundation/Log.h"

#include <iostream>
#include <mutex>

namespace foundation {

namespace {

struct LogState {
  std::mutex mutex;
  LogLevel level = LogLevel::Info;
  Log::Sink sink;
};

LogState& state() {
  static LogState s;
  return s;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARN";
    case LogLevel::Error: return "ERROR";
    case LogLevel::Off: return "OFF";
  }
  return "INFO";
}

}  // namespace

void Log::setLevel(LogLevel level) {
  std::lock_guard lock(state().mutex);
  state().level = level;
}

LogLevel Log::level() {
  std::lock_guard lock(state().mutex);
  return state().level;
}

void Log::setSink(Sink sink) {
  std::lock_guard lock(state().mutex);
  state().sink = std::move(sink);
}

void Log::resetSink() { setSink(nullptr); }

void Log::write(LogLevel level, std::string_view message) {
  Sink sink;
  {
    std::lock_guard lock(state().mutex);
    if (level < state().level) return;
    sink = state().sink;
  }
  if (sink) {
    sink(level, std::string(message));
    return;
  }
  std::lock_guard lock(state().mutex);
  std::cerr << levelName(level) << ' ' << message << '\n';
}

}  // namespace foundation
