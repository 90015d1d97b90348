/*
 * Keeps recent log lines, custom values, a user identifier and errors, and leaves them on disk for
 * after a crash. Once started, a change renders everything as JSON twice over: into report.json
 * and into a memory buffer. On a fatal signal the handler writes that buffer with the signal
 * number to crash.json, without building any JSON. Methods ending in "Locked" expect mutex_ to be
 * held; the handler takes no lock and relies on the atomic buffer index instead.
 */
#include "platform/services/CrashReporter.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Redaction.h"

namespace services {

namespace {

// What the fatal-signal handler writes, prepared ahead of time: the handler may only copy bytes.
// Two buffers: the report is rendered into the one not in use, then published.
struct PreparedCrash {
  std::string buffers[2];
  // Index of the published buffer; -1 means nothing has been rendered, and then no crash file is
  // written.
  std::atomic<int> active{-1};
  // A fixed array, so the handler can open the file without building a string. Empty means no path
  // is set.
  char path[4096] = {};
};

// start() gets here before it installs the handlers, so the object already exists when a signal
// first needs it.
PreparedCrash& prepared() {
  static PreparedCrash crash;
  return crash;
}

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// Entry i holds the earlier action for kFatalSignals[i]; both arrays must keep the same order.
struct sigaction gPrevious[sizeof kFatalSignals / sizeof kFatalSignals[0]];
std::atomic<bool> gHandlersInstalled{false};

// write() may accept only part of the data, so the loop goes on from where it stopped. An error or
// a zero result ends it silently, as a handler has nobody to tell.
void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Puts the file together from fixed pieces around the prepared report, which is already JSON and
// goes in unquoted: signal 11 with a report {} gives {"signal":11,"report":{}}.
void writeCrashFile(int signalNumber) {
  PreparedCrash& crash = prepared();
  const int active = crash.active.load();
  if (active < 0 || crash.path[0] == '\0') return;
  const int fd = ::open(crash.path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char number[16];
  int length = 0;
  int value = signalNumber;
  char reversed[16];
  // Digits come out last first, so 15 is stored as "51" and turned round below. The do-while gives
  // 0 its one digit.
  do {
    reversed[length++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && length < 15);
  for (int i = 0; i < length; ++i) number[i] = reversed[length - 1 - i];
  static const char kHead[] = "{\"signal\":";
  static const char kMiddle[] = ",\"report\":";
  writeAll(fd, kHead, sizeof kHead - 1);
  writeAll(fd, number, static_cast<std::size_t>(length));
  writeAll(fd, kMiddle, sizeof kMiddle - 1);
  const std::string& report = crash.buffers[active];
  writeAll(fd, report.data(), report.size());
  writeAll(fd, "}", 1);
  ::fsync(fd);
  ::close(fd);
}

// The file is written first, because raising the signal again under the earlier action may end the
// process.
void onFatalSignal(int signalNumber) {
  writeCrashFile(signalNumber);
  // Hand the signal on to whoever handled it before (the default action, or a sanitizer).
  for (std::size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    if (kFatalSignals[i] == signalNumber) ::sigaction(signalNumber, &gPrevious[i], nullptr);
  }
  ::raise(signalNumber);
}

bool isValidKey(const std::string& key) {
  if (key.size() != 40) return false;
  for (char c : key) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

CrashReporter& CrashReporter::shared() {
  static CrashReporter reporter;
  return reporter;
}

std::string CrashReporter::productName() { return "CrashReporter"; }

std::string CrashReporter::version() { return "1.0.0"; }

bool CrashReporter::start(const std::string& apiKey) {
  if (!isValidKey(apiKey)) {
    foundation::Log::warning("CrashReporter: not started, the key is not 40 lower-case hexadecimal characters");
    return false;
  }
  // A folder that cannot be made is only logged; the reporter still starts and collects.
  auto created = foundation::Files::createDirectory(reportDirectory(), 0700);
  if (!created.ok()) foundation::Log::warning("CrashReporter: ", created.error().message);
  {
    std::lock_guard lock(mutex_);
    const std::string path = crashFilePath().string();
    std::strncpy(prepared().path, path.c_str(), sizeof prepared().path - 1);
    started_ = true;
    // started_ has to be set first, or this call would return at once. The first rendering
    // includes whatever was logged before the start.
    changedLocked();
  }
  // Installed last, when the path and a first report are ready for the handler.
  installSignalHandlers();
  return true;
}

// A non-empty environment variable decides alone: if its key is malformed the result is false, and
// the bundle's key is not tried.
bool CrashReporter::startWithConfiguredKey() {
  if (const char* key = std::getenv("MC_CRASH_REPORTER_KEY"); key && *key) return start(key);
  auto value = foundation::Bundle::main().infoValue("CrashReporterAPIKey");
  if (value && value->is_string()) return start(value->get<std::string>());
  return false;
}

bool CrashReporter::isStarted() const {
  std::lock_guard lock(mutex_);
  return started_;
}

void CrashReporter::installSignalHandlers() {
  // Installing twice would save onFatalSignal as its own predecessor, and the handler would then
  // pass the signal to itself instead of the earlier action.
  if (gHandlersInstalled.exchange(true)) return;
  for (std::size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND puts the default action back on entry, so the same fault inside the handler
    // does not run it again. SA_ONSTACK uses the thread's alternate stack if it has one, which
    // matters when the normal stack has overflowed.
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    ::sigaction(kFatalSignals[i], &action, &gPrevious[i]);
  }
}

void CrashReporter::log(const std::string& line) {
  std::lock_guard lock(mutex_);
  // Redacted before it is stored, so the in-memory list, the report and the crash file all hold
  // the redacted text.
  breadcrumbs_.push_back(Redaction::redactText(line));
  while (breadcrumbs_.size() > kMaximumBreadcrumbs) breadcrumbs_.pop_front();
  changedLocked();
}

void CrashReporter::log(const std::string& function, int line, const std::string& message) {
  log(function + " line " + std::to_string(line) + " $ " + message);
}

void CrashReporter::setCustomValue(const std::string& name, const std::optional<std::string>& value) {
  std::lock_guard lock(mutex_);
  if (value) {
    customValues_[name] = Redaction::redactValue(name, *value);
  } else {
    customValues_.erase(name);
  }
  changedLocked();
}

void CrashReporter::setUserIdentifier(const std::optional<std::string>& identifier) {
  std::lock_guard lock(mutex_);
  userIdentifier_ = identifier;
  changedLocked();
}

foundation::Json CrashReporter::describe(const foundation::DomainError& error, int depth) {
  foundation::Json entry = {{"domain", error.domain()}, {"code", error.code()}};
  if (error.errorDescription()) entry["description"] = Redaction::redactText(*error.errorDescription());
  if (error.localizedFailureReason()) entry["failureReason"] = Redaction::redactText(*error.localizedFailureReason());
  entry["userInfo"] = Redaction::redactJson(error.userInfo());
  // Follows the chain of causes from depth 0 to depth 8, so at most nine errors are nested however
  // long the chain is.
  if (error.underlyingError() && depth < 8) entry["underlyingError"] = describe(*error.underlyingError(), depth + 1);
  return entry;
}

void CrashReporter::recordError(const foundation::DomainError& error) {
  // Rendered before the lock is taken, so other callers do not wait for it.
  foundation::Json entry = describe(error, 0);
  entry["time"] = foundation::Date::now().timeIntervalSince1970();
  std::lock_guard lock(mutex_);
  errors_.push_back(std::move(entry));
  while (errors_.size() > kMaximumErrors) errors_.pop_front();
  changedLocked();
}

std::vector<std::string> CrashReporter::breadcrumbs() const {
  std::lock_guard lock(mutex_);
  return {breadcrumbs_.begin(), breadcrumbs_.end()};
}

std::map<std::string, std::string> CrashReporter::customValues() const {
  std::lock_guard lock(mutex_);
  return customValues_;
}

std::optional<std::string> CrashReporter::userIdentifier() const {
  std::lock_guard lock(mutex_);
  return userIdentifier_;
}

std::vector<foundation::Json> CrashReporter::recordedErrors() const {
  std::lock_guard lock(mutex_);
  return {errors_.begin(), errors_.end()};
}

std::filesystem::path CrashReporter::reportDirectory() {
  return foundation::Files::dataDirectory() / "CrashReporter";
}

std::filesystem::path CrashReporter::reportFilePath() { return reportDirectory() / "report.json"; }

std::filesystem::path CrashReporter::crashFilePath() { return reportDirectory() / "crash.json"; }

foundation::Json CrashReporter::report() const {
  std::lock_guard lock(mutex_);
  return reportLocked();
}

// Needs mutex_ held by the caller. It does not lock by itself because changedLocked() already
// holds the mutex, which cannot be taken twice.
foundation::Json CrashReporter::reportLocked() const {
  foundation::Json report = foundation::Json::object();
  std::string reporter = productName();
  reporter.append(" ").append(version());
  report["reporter"] = std::move(reporter);
  report["breadcrumbs"] = foundation::Json(std::vector<std::string>(breadcrumbs_.begin(), breadcrumbs_.end()));
  report["customValues"] = foundation::Json(customValues_);
  if (userIdentifier_) report["userIdentifier"] = *userIdentifier_;
  report["errors"] = foundation::Json(std::vector<foundation::Json>(errors_.begin(), errors_.end()));
  return report;
}

void CrashReporter::changedLocked() {
  if (!started_) return;
  std::string text = foundation::compactJson(reportLocked());

  PreparedCrash& crash = prepared();
  // Picks the buffer that is not published: from -1 comes 0, then 1, then 0 again. The index is
  // stored only after the text is complete, so a signal during the assignment still finds the
  // previous report.
  const int next = crash.active.load() == 0 ? 1 : 0;
  crash.buffers[next] = text;
  crash.active.store(next);

  // Written under the mutex, so the file follows the order of the changes. A failure is only
  // logged, and the copy in memory is already published.
  auto written = foundation::Files::writeAtomically(reportFilePath(), text, 0600);
  if (!written.ok()) foundation::Log::warning("CrashReporter: cannot write the report: ", written.error().message);
}

void CrashReporter::writeCrashFileForTesting(int signalNumber) { writeCrashFile(signalNumber); }

void CrashReporter::resetForTesting() {
  std::lock_guard lock(mutex_);
  started_ = false;
  breadcrumbs_.clear();
  customValues_.clear();
  userIdentifier_.reset();
  errors_.clear();
  // With no buffer and no path the installed handlers write nothing and just pass the signal on.
  // They stay installed, and files already on disk are left there.
  prepared().active.store(-1);
  prepared().path[0] = '\0';
}

}  // namespace services
