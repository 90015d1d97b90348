#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/DomainError.h"

// Where the back end writes errors to the remote log (level "Error"). The tracking subsystem
// installs the real remote logger; until then the shared one is an in-memory stand-in.
class KVRemoteErrorLogger {
 public:
  virtual ~KVRemoteErrorLogger() = default;

  // `file` is the source location ("KVAPIClient.cpp:123"), `method` the operation's full name.
  virtual void logError(const foundation::DomainError& error, const std::optional<std::string>& message,
                        const std::string& file, const std::string& method) = 0;

  static std::shared_ptr<KVRemoteErrorLogger> shared();
  // Nothing puts the in-memory stand-in back.
  static void setShared(std::shared_ptr<KVRemoteErrorLogger> logger);
};

class KVInMemoryRemoteErrorLogger : public KVRemoteErrorLogger {
 public:
  struct Entry {
    std::string domain;
    long code = 0;
    std::optional<std::string> message;
    std::string file;
    std::string method;
  };

  void logError(const foundation::DomainError& error, const std::optional<std::string>& message,
                const std::string& file, const std::string& method) override;
  const std::vector<Entry>& entries() const { return entries_; }
  void clear() { entries_.clear(); }

 private:
  std::vector<Entry> entries_;
};
