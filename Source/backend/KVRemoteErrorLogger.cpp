/*
 * Holds the one error logger the whole process shares, and an in-memory logger that records
 * entries in the order they are logged. The holder is created on first use, by whichever of shared
 * and setShared is called first.
 */
#include "Source/backend/KVRemoteErrorLogger.h"

namespace {

std::shared_ptr<KVRemoteErrorLogger>& currentRemoteErrorLogger() {
  static std::shared_ptr<KVRemoteErrorLogger> logger = std::make_shared<KVInMemoryRemoteErrorLogger>();
  return logger;
}

}  // namespace

std::shared_ptr<KVRemoteErrorLogger> KVRemoteErrorLogger::shared() { return currentRemoteErrorLogger(); }

void KVRemoteErrorLogger::setShared(std::shared_ptr<KVRemoteErrorLogger> logger) {
  // Null installs a fresh, empty in-memory logger, so shared never returns null.
  currentRemoteErrorLogger() = logger ? std::move(logger) : std::make_shared<KVInMemoryRemoteErrorLogger>();
}

void KVInMemoryRemoteErrorLogger::logError(const foundation::DomainError& error,
                                           const std::optional<std::string>& message, const std::string& file,
                                           const std::string& method) {
  entries_.push_back(Entry{error.domain(), error.code(), message, file, method});
}
