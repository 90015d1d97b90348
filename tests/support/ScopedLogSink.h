#pragma once

#include <utility>

#include "platform/foundation/Log.h"

// Sends the log's lines to `sink` while it lives, and back to where they went before however
// the test ends: an assertion that fails on the way leaves no sink behind that captures what
// the test has already let go of.
//
//   std::vector<std::string> lines;
//   ScopedLogSink capture([&](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
class ScopedLogSink {
 public:
  explicit ScopedLogSink(foundation::Log::Sink sink) { foundation::Log::setSink(std::move(sink)); }
  ~ScopedLogSink() { end(); }
  // Lines from here on go where they went before.
  void end() {
    if (ended_) return;
    ended_ = true;
    foundation::Log::resetSink();
  }
  ScopedLogSink(const ScopedLogSink&) = delete;
  ScopedLogSink& operator=(const ScopedLogSink&) = delete;

 private:
  bool ended_ = false;
};
