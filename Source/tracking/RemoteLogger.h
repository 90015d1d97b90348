#pragma once

#include <optional>
#include <string>

#include "platform/foundation/DomainError.h"

// Reports errors and notable conditions off the device: errors go to the crash reporter as
// recorded errors, lines go to the remote log service as log records. `file` carries the caller's
// source line as decimal text ("265"), `method` the calling function's name. Lines never carry a
// token or a password, nor personal values of a request URL's query.
class RemoteLogger {
 public:
  // Neither: nothing. Message only: an error (code -1, user info {"message": message}) is recorded
  // and the message logged. Error (and message): the error is recorded and
  // "Error code: <code>. Error Message: <message or the error's user info>" logged.
  static void logError(const std::optional<foundation::DomainError>& error, const std::optional<std::string>& message,
                       const std::optional<std::string>& file, const std::optional<std::string>& method);
  // The same operation under the name the newer code uses.
  static void logErrorWithCode(const std::optional<foundation::DomainError>& error,
                               const std::optional<std::string>& message, const std::optional<std::string>& file,
                               const std::optional<std::string>& method) {
    logError(error, message, file, method);
  }
  // The application error of the code, logged as above without a message.
  static void logKVErrorWithCode(long code, const std::optional<std::string>& file,
                                 const std::optional<std::string>& method);
  static void logSplunkMessageWithMessage(const std::string& message, const std::string& logLevel,
                                          const std::optional<std::string>& file,
                                          const std::optional<std::string>& method);
  static void logSplunkErrorMesageWithMessage(const std::string& message, const std::optional<std::string>& file,
                                              const std::optional<std::string>& method);
  // Records the error with the crash reporter; nothing is logged.
  static void logCrashReportErrorWithError(const foundation::DomainError& error);

  // The error's user info as a log line shows it: "[key: value, ...]", "[:]" when empty. The
  // description, the failure reason and the underlying error count as entries of it.
  static std::string renderedUserInfo(const foundation::DomainError& error);
};
