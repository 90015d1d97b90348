/*
 * Turns errors and messages into crash reports and remote log lines. logError is the central path:
 * it records an error object first and then logs one line, and the variant that takes a code goes
 * through it. The remaining entry points use one channel only, either the log or the crash
 * reporter.
 */
#include "Source/tracking/RemoteLogger.h"

#include <utility>
#include <vector>

#include "Source/shell/KVError.h"
#include "metrics/KXSplunk.h"
#include "platform/services/CrashReporter.h"
#include "platform/services/Redaction.h"

namespace {

constexpr const char* kErrorLevel = "Error";

// Text is taken as it is because dump would put quotes around it; the number 5 becomes "5" and a
// nested object its JSON text.
std::string valueText(const foundation::Json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

void recordWithCrashReporter(const foundation::DomainError& error) {
  services::CrashReporter::shared().recordError(error);
}

}  // namespace

// Entries appear in a fixed order: description, failure reason, user info, underlying error. A
// user info that is not a JSON object is left out.
std::string RemoteLogger::renderedUserInfo(const foundation::DomainError& error) {
  std::vector<std::pair<std::string, std::string>> entries;
  if (error.errorDescription()) entries.emplace_back("description", *error.errorDescription());
  if (error.localizedFailureReason()) entries.emplace_back("failureReason", *error.localizedFailureReason());
  if (error.userInfo().is_object()) {
    for (auto it = error.userInfo().begin(); it != error.userInfo().end(); ++it) {
      entries.emplace_back(it.key(), valueText(*it));
    }
  }
  // Only the domain and code of the underlying error are shown, so a chain of errors is not
  // followed further.
  if (const auto& underlying = error.underlyingError()) {
    entries.emplace_back("underlyingError", "Domain=" + underlying->domain() + " Code=" + std::to_string(underlying->code()));
  }
  if (entries.empty()) return "[:]";
  std::string text = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text += ", ";
    // The key is passed along with the value, so the redaction can depend on the entry's name.
    text += entries[i].first + ": " + services::Redaction::redactValue(entries[i].first, entries[i].second);
  }
  return text + "]";
}

void RemoteLogger::logError(const std::optional<foundation::DomainError>& error,
                            const std::optional<std::string>& message, const std::optional<std::string>& file,
                            const std::optional<std::string>& method) {
  if (!error && !message) return;
  std::string line;
  if (!error) {
    // The crash reporter is given error objects only, so a bare message is wrapped in one.
    recordWithCrashReporter(foundation::DomainError(KVError::errorDomain(), -1, std::nullopt, std::nullopt, nullptr,
                                                    foundation::Json{{"message", *message}}));
    line = *message;
  } else {
    recordWithCrashReporter(*error);
    // A message replaces the rendered user info: code 404 with "Not found" gives "Error code: 404.
    // Error Message: Not found", and the user info then reaches only the crash reporter.
    line = "Error code: " + std::to_string(error->code()) + ". Error Message: " +
           (message ? *message : renderedUserInfo(*error));
  }
  KXSplunk::recordLogWithMessage(line, std::string(kErrorLevel), file, method);
}

void RemoteLogger::logKVErrorWithCode(long code, const std::optional<std::string>& file,
                                      const std::optional<std::string>& method) {
  logError(KVError::errorWithCode(code), std::nullopt, file, method);
}

void RemoteLogger::logSplunkMessageWithMessage(const std::string& message, const std::string& logLevel,
                                               const std::optional<std::string>& file,
                                               const std::optional<std::string>& method) {
  KXSplunk::recordLogWithMessage(message, logLevel, file, method);
}

void RemoteLogger::logSplunkErrorMesageWithMessage(const std::string& message, const std::optional<std::string>& file,
                                                   const std::optional<std::string>& method) {
  KXSplunk::recordLogWithMessage(message, std::string(kErrorLevel), file, method);
}

void RemoteLogger::logCrashReportErrorWithError(const foundation::DomainError& error) {
  recordWithCrashReporter(error);
}
