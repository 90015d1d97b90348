#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace foundation {

// A value that must never reach a log line (tokens, passwords). It has no stream operator and
// no implicit conversion, so logging one by accident does not compile; `reveal()` is explicit.
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string value) : value_(std::move(value)) {}
  const std::string& reveal() const { return value_; }
  bool empty() const { return value_.empty(); }
  bool operator==(const Secret&) const = default;

 private:
  std::string value_;
};

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

// One process-wide logger writing plain lines ("<level> <message>").
class Log {
 public:
  using Sink = std::function<void(LogLevel, const std::string&)>;

  static void setLevel(LogLevel level);
  static LogLevel level();
  // Replaces where lines go (standard error by default); tests capture lines with it.
  static void setSink(Sink sink);
  static void resetSink();

  static void write(LogLevel level, std::string_view message);

  template <typename... Args>
  static void debug(const Args&... args) { emit(LogLevel::Debug, args...); }
  template <typename... Args>
  static void info(const Args&... args) { emit(LogLevel::Info, args...); }
  template <typename... Args>
  static void warning(const Args&... args) { emit(LogLevel::Warning, args...); }
  template <typename... Args>
  static void error(const Args&... args) { emit(LogLevel::Error, args...); }

 private:
  template <typename... Args>
  static void emit(LogLevel lvl, const Args&... args) {
    static_assert((!std::is_same_v<std::decay_t<Args>, Secret> && ...),
                  "a Secret must never be logged");
    if (lvl < level()) return;
    std::ostringstream out;
    (out << ... << args);
    write(lvl, out.str());
  }
};

}  // namespace foundation
