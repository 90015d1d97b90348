#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "metrics/KXMetricsProtocols.h"

class KXTrackingManager;
class KXSpoorix;
class KXNetworkPerformance;
class KXSplunk;

// The tracking library's entry: one object per process that creates and owns the library's
// objects, supplies the event-name prefix and the library version, and switches its debug output.
class KXMetrics : public KXEventNamePrefixProtocol,
                  public KXMetricsLibraryVersionProtocol,
                  public std::enable_shared_from_this<KXMetrics> {
 public:
  static constexpr const char* kLibraryVersion = "2.0.2";

  // Created once, on first use, also under concurrent first calls.
  static std::shared_ptr<KXMetrics> sharedInstance();
  // Builds the tracking manager, the facade and the two producers; again builds a new set.
  static void initMetricsLibrary();
  static void updatePrefix(const std::optional<std::string>& prefix);
  static void setDebugEnabled(bool enabled);
  static bool isDebugEnabled();
  static void setSporixIDGenerator(std::shared_ptr<KXMetricsIDGeneratorProtocol> generator);
  static std::optional<std::string> currentSessionID();
  static std::optional<foundation::Json> currentSessionObject();
  // Test hook: forgets every object of the library, as before initMetricsLibrary.
  // Writes what is pending and ends the library's tracking manager and facades, while the
  // process's statics still exist (the end of main()).
  static void shutDown();
  static void resetLibraryForTesting() { shutDown(); }

  KXMetrics() = default;
  void initInstance();

  std::optional<std::string> eventNamePrefix() const override;
  std::string libraryVersion() const override { return kLibraryVersion; }

  std::shared_ptr<KXTrackingManager> trackingManager() const;
  std::shared_ptr<KXMetricsIDGeneratorProtocol> idGenerator() const;
  std::shared_ptr<KXNetworkPerformance> networkPerformanceSingleton() const;
  std::shared_ptr<KXSpoorix> spoorixSingleton() const;
  std::shared_ptr<KXSplunk> splunkSingleton() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<KXTrackingManager> trackingManager_;
  std::shared_ptr<KXMetricsIDGeneratorProtocol> idGenerator_;
  std::shared_ptr<KXNetworkPerformance> networkPerformanceSingleton_;
  std::shared_ptr<KXSpoorix> spoorixSingleton_;
  std::shared_ptr<KXSplunk> splunkSingleton_;
  std::optional<std::string> eventNamePrefix_;
};
