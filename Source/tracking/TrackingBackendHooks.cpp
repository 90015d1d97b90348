/*
 * Adapters that hand the back end's request timings and error reports to the tracking side's
 * static functions, adding no state of their own. They take effect once install() has registered
 * them as the shared instances.
 */
#include "Source/tracking/TrackingBackendHooks.h"

#include <memory>

#include "Source/tracking/RemoteLogger.h"
#include "metrics/KXNetworkPerformance.h"

void TrackingNetworkPerformanceRecorder::openNetworkPerformaceLog(const net::Request& request,
                                                                  const std::string& requestID) {
  // Only the URL and the method: the headers hold the token.
  KXNetworkPerformance::openNetworkPerformaceLog(request.url(), request.method(), requestID);
}

// Nothing is remembered from the open call, so requestID must be the one given there for the two
// halves to be matched.
void TrackingNetworkPerformanceRecorder::closeNetworkPerformanceLog(const std::string& requestID, long statusCode,
                                                                    std::size_t responseLength,
                                                                    const std::optional<std::string>& errorMessage) {
  // The cast turns the unsigned length into a signed one: 2048 stays 2048, and only values beyond
  // the long long range would change.
  KXNetworkPerformance::closeNetworkPerformanceLogWithRequestID(requestID, statusCode,
                                                                static_cast<long long>(responseLength), errorMessage);
}

void TrackingRemoteErrorLogger::logError(const foundation::DomainError& error,
                                         const std::optional<std::string>& message, const std::string& file,
                                         const std::string& method) {
  RemoteLogger::logError(error, message, file, method);
}

// A repeated call registers fresh objects; the replaced ones hold no record of open requests in
// fields of their own.
void TrackingBackendHooks::install() {
  KVNetworkPerformanceRecorder::setShared(std::make_shared<TrackingNetworkPerformanceRecorder>());
  KVRemoteErrorLogger::setShared(std::make_shared<TrackingRemoteErrorLogger>());
}
