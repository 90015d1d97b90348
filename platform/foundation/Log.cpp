/*
 * Drops messages below a process-wide level and passes the rest to the installed sink, or to
 * standard error when there is none. Level and sink share one mutex, which is not recursive, so no
 * path here may take it twice.
 */
#include "platform/foundation/Log.h"

#include <iostream>
#include <mutex>
#include <string>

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
  // The sink is copied under the lock and called after its release, so a sink may itself log or
  // replace the sink without deadlocking.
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
  // One write per line: the standard error stream is unbuffered, and each piece streamed to it
  // would be a system call of its own.
  std::string line;
  // Eight covers the longest level name (five), the space and the newline.
  line.reserve(message.size() + 8);
  line.append(levelName(level)).append(1, ' ').append(message).append(1, '\n');
  std::lock_guard lock(state().mutex);
  std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace foundation
