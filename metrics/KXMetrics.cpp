/*
 * Holds the one process-wide object that wires the tracking library together and owns its parts.
 * initInstance builds the tracking manager first, then the facade, and hands both to the two
 * producers, with this object as the source of the event-name prefix. The static calls reach the
 * parts through the parts' own shared instances, so shutDown has to clear those as well as the
 * members here. One mutex guards the members, and the getters return copies taken under it, so
 * what a caller received outlives a concurrent shutDown.
 */
#include "metrics/KXMetrics.h"

#include "metrics/KXMetricsDebug.h"
#include "metrics/KXNetworkPerformance.h"
#include "metrics/KXSplunk.h"
#include "metrics/KXSpoorix.h"
#include "metrics/KXSpoorixDefaultIDGenerator.h"
#include "metrics/KXSpoorixDependencyInjector.h"
#include "metrics/KXTrackingManager.h"
#include "platform/foundation/NotificationCenter.h"

std::shared_ptr<KXMetrics> KXMetrics::sharedInstance() {
  // The objects of the library stop observing the default notification centre when they go:
  // the centre is made first so that it is released last.
  static const std::shared_ptr<KXMetrics> instance = [] {
    (void)foundation::NotificationCenter::defaultCenter();
    // Has to be owned by a shared_ptr: initInstance passes out weak_from_this(), which is empty
    // for an object that no shared_ptr owns.
    return std::make_shared<KXMetrics>();
  }();
  return instance;
}

void KXMetrics::initMetricsLibrary() { sharedInstance()->initInstance(); }

void KXMetrics::initInstance() {
  auto manager = KXTrackingManager::create();
  std::shared_ptr<KXMetricsIDGeneratorProtocol> ids;
  {
    // A generator set earlier through setSporixIDGenerator is kept; the default is made only when
    // there is none. The lock ends before the parts are built, because the mutex is not recursive
    // and a part that asked for eventNamePrefix() meanwhile would deadlock.
    std::lock_guard lock(mutex_);
    if (!idGenerator_) idGenerator_ = std::make_shared<KXSpoorixDefaultIDGenerator>();
    ids = idGenerator_;
  }
  KXSpoorixDependencyInjector injector(weak_from_this(), weak_from_this(), ids, manager);
  auto facade = KXSpoorix::initWithInjetor(injector);
  auto network = KXNetworkPerformance::initWithFileManager(manager, facade, ids, weak_from_this());
  auto splunk = KXSplunk::initWithFileManager(manager, facade, ids, weak_from_this());
  std::lock_guard lock(mutex_);
  trackingManager_ = std::move(manager);
  spoorixSingleton_ = std::move(facade);
  networkPerformanceSingleton_ = std::move(network);
  splunkSingleton_ = std::move(splunk);
}

void KXMetrics::updatePrefix(const std::optional<std::string>& prefix) {
  auto metrics = sharedInstance();
  std::lock_guard lock(metrics->mutex_);
  metrics->eventNamePrefix_ = prefix;
}

void KXMetrics::setDebugEnabled(bool enabled) {
  KXMetricsDebug::setEnabled(enabled);
  if (enabled) KXMetricsDebug::log("KXSpoorix -> Debug Enabled");
}

bool KXMetrics::isDebugEnabled() { return KXMetricsDebug::isEnabled(); }

void KXMetrics::setSporixIDGenerator(std::shared_ptr<KXMetricsIDGeneratorProtocol> generator) {
  auto metrics = sharedInstance();
  {
    std::lock_guard lock(metrics->mutex_);
    // Stored first because the network producer keeps only a weak reference: this member keeps the
    // generator alive once the caller lets go. With a null one, network records are opened without
    // an event ID.
    metrics->idGenerator_ = generator;
  }
  if (auto network = KXNetworkPerformance::sharedInstance()) network->updateIdGenerator(generator);
  if (auto facade = KXSpoorix::sharedInstance()) facade->updateIdGenerator(generator);
  // The log producer's reference is weak: it follows too, rather than keep a released generator.
  if (auto splunk = KXSplunk::sharedInstance()) splunk->updateIdGenerator(generator);
}

std::optional<std::string> KXMetrics::currentSessionID() {
  auto facade = KXSpoorix::sharedInstance();
  return facade ? facade->sessionID() : std::nullopt;
}

std::optional<foundation::Json> KXMetrics::currentSessionObject() {
  auto facade = KXSpoorix::sharedInstance();
  return facade ? facade->sessionObject() : std::nullopt;
}

void KXMetrics::shutDown() {
  auto metrics = sharedInstance();
  std::shared_ptr<KXTrackingManager> manager;
  {
    std::lock_guard lock(metrics->mutex_);
    // Moved out rather than reset, so this reference to the manager is dropped at return, with the
    // mutex free and the shared instances already cleared.
    manager = std::move(metrics->trackingManager_);
    metrics->spoorixSingleton_.reset();
    metrics->networkPerformanceSingleton_.reset();
    metrics->splunkSingleton_.reset();
    metrics->idGenerator_.reset();
    metrics->eventNamePrefix_.reset();
  }
  KXSpoorix::clearSharedInstance();
  KXNetworkPerformance::clearSharedInstance();
  KXSplunk::clearSharedInstance();
  KXTrackingManager::clearShared();
  KXMetricsDebug::setEnabled(false);
}

std::optional<std::string> KXMetrics::eventNamePrefix() const {
  std::lock_guard lock(mutex_);
  return eventNamePrefix_;
}

std::shared_ptr<KXTrackingManager> KXMetrics::trackingManager() const {
  std::lock_guard lock(mutex_);
  return trackingManager_;
}

std::shared_ptr<KXMetricsIDGeneratorProtocol> KXMetrics::idGenerator() const {
  std::lock_guard lock(mutex_);
  return idGenerator_;
}

std::shared_ptr<KXNetworkPerformance> KXMetrics::networkPerformanceSingleton() const {
  std::lock_guard lock(mutex_);
  return networkPerformanceSingleton_;
}

std::shared_ptr<KXSpoorix> KXMetrics::spoorixSingleton() const {
  std::lock_guard lock(mutex_);
  return spoorixSingleton_;
}

std::shared_ptr<KXSplunk> KXMetrics::splunkSingleton() const {
  std::lock_guard lock(mutex_);
  return splunkSingleton_;
}
