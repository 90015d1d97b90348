#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/DomainError.h"
#include "platform/foundation/Json.h"

namespace services {

// The crash reporter: started with the key of the deployment, it keeps breadcrumb lines, named
// custom values, the user identifier and recorded (non-fatal) errors in a report file in the data
// directory, and writes the report out as a crash file when the process dies of a fatal signal.
// Credentials never reach it: values are passed through Redaction before they are kept.
class CrashReporter {
 public:
  static constexpr std::size_t kMaximumBreadcrumbs = 64;
  static constexpr std::size_t kMaximumErrors = 32;

  static CrashReporter& shared();

  // The key is 40 lower-case hexadecimal characters; any other text leaves the reporter stopped.
  bool start(const std::string& apiKey);
  // The key from the environment variable MC_CRASH_REPORTER_KEY, else from the information
  // dictionary's "CrashReporterAPIKey"; false when there is none or it is malformed.
  bool startWithConfiguredKey();
  bool isStarted() const;

  // Product name and version ("CrashReporter", "1.0.0").
  static std::string productName();
  static std::string version();

  // A breadcrumb line as given.
  void log(const std::string& line);
  // "%s line %d $ %@": function, source line, message.
  void log(const std::string& function, int line, const std::string& message);
  // Nothing removes the value.
  void setCustomValue(const std::string& name, const std::optional<std::string>& value);
  void setUserIdentifier(const std::optional<std::string>& identifier);
  // Keeps the error (domain, code, texts, user info, underlying errors) without stopping anything.
  void recordError(const foundation::DomainError& error);

  std::vector<std::string> breadcrumbs() const;
  std::map<std::string, std::string> customValues() const;
  std::optional<std::string> userIdentifier() const;
  std::vector<foundation::Json> recordedErrors() const;

  // "<data dir>/CrashReporter/report.json" and ".../crash.json".
  static std::filesystem::path reportDirectory();
  static std::filesystem::path reportFilePath();
  static std::filesystem::path crashFilePath();
  // The report as it is written.
  foundation::Json report() const;

  // What the fatal-signal handler writes, written on demand (tests).
  void writeCrashFileForTesting(int signalNumber);
  // Forgets everything and stops (between tests); signal handlers stay as installed.
  void resetForTesting();

 private:
  CrashReporter() = default;
  void changedLocked();
  foundation::Json reportLocked() const;
  void installSignalHandlers();
  static foundation::Json describe(const foundation::DomainError& error, int depth);

  mutable std::mutex mutex_;
  bool started_ = false;
  std::deque<std::string> breadcrumbs_;
  std::map<std::string, std::string> customValues_;
  std::optional<std::string> userIdentifier_;
  std::deque<foundation::Json> errors_;
};

}  // namespace services
