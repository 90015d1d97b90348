#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/Request.h"

// Where the request pipeline opens and closes its network-performance records. The tracking
// subsystem installs the real recorder (its "network-mobile" records); until then the shared one
// is an in-memory stand-in. Main thread only.
class KVNetworkPerformanceRecorder {
 public:
  virtual ~KVNetworkPerformanceRecorder() = default;

  // A pending record for the request under its identifier.
  virtual void openNetworkPerformaceLog(const net::Request& request, const std::string& requestID) = 0;
  // Closes the pending record of the identifier; an unknown identifier is ignored.
  virtual void closeNetworkPerformanceLog(const std::string& requestID, long statusCode,
                                          std::size_t responseLength,
                                          const std::optional<std::string>& errorMessage) = 0;

  static std::shared_ptr<KVNetworkPerformanceRecorder> shared();
  // Nothing puts the in-memory stand-in back.
  static void setShared(std::shared_ptr<KVNetworkPerformanceRecorder> recorder);
};

// The stand-in: keeps every record in memory (no headers, so nothing secret).
class KVInMemoryNetworkPerformanceRecorder : public KVNetworkPerformanceRecorder {
 public:
  struct Record {
    std::string requestID;
    std::string method;
    std::string url;
    bool closed = false;
    long statusCode = 0;
    std::size_t responseLength = 0;
    std::optional<std::string> errorMessage;
  };

  void openNetworkPerformaceLog(const net::Request& request, const std::string& requestID) override;
  void closeNetworkPerformanceLog(const std::string& requestID, long statusCode, std::size_t responseLength,
                                  const std::optional<std::string>& errorMessage) override;

  const std::vector<Record>& records() const { return records_; }
  std::vector<Record> pendingRecords() const;
  void clear() {
    records_.clear();
    pending_.clear();
  }

 private:
  std::vector<Record> records_;
  std::unordered_map<std::string, std::size_t> pending_;  // identifier to position in records_
};
