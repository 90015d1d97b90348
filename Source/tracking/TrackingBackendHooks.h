#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Source/backend/KVNetworkPerformanceRecorder.h"
#include "Source/backend/KVRemoteErrorLogger.h"

// The request pipeline's network-performance records, written as "network-mobile" records of the
// tracking library.
class TrackingNetworkPerformanceRecorder : public KVNetworkPerformanceRecorder {
 public:
  void openNetworkPerformaceLog(const net::Request& request, const std::string& requestID) override;
  void closeNetworkPerformanceLog(const std::string& requestID, long statusCode, std::size_t responseLength,
                                  const std::optional<std::string>& errorMessage) override;
};

// The back end's remote error log, written through the remote logger.
class TrackingRemoteErrorLogger : public KVRemoteErrorLogger {
 public:
  void logError(const foundation::DomainError& error, const std::optional<std::string>& message,
                const std::string& file, const std::string& method) override;
};

// Puts the two above in place of the back end's in-memory stand-ins. The Spoorix service does
// this when it starts the tracking library.
class TrackingBackendHooks {
 public:
  static void install();
};
