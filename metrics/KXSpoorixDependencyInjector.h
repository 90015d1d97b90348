/*
 * Keeps the choice of concrete generator classes in one place, so that calling code sees
 * interfaces, apart from the open-impressions helper, which is a concrete class. A caller passes
 * its weak delegate to the methods that take one and keeps the returned pointer, since the
 * injector holds no copy of what it makes.
 */
#pragma once

#include <memory>

#include "metrics/KXMetricsProtocols.h"
#include "metrics/KXOpenImpressionsHelper.h"
#include "metrics/KXSpoorixGeneratorProtocols.h"
#include "metrics/KXSpoorixRecordGeneratorDelegate.h"

// Builds the record generators of the Spoorix facade; each call makes a new object.
class KXSpoorixDependencyInjector {
 public:
  KXSpoorixDependencyInjector(std::weak_ptr<KXEventNamePrefixProtocol> eventNamePrefixProtocol,
                              std::weak_ptr<KXMetricsLibraryVersionProtocol> libraryVersionProtocol,
                              std::weak_ptr<KXMetricsIDGeneratorProtocol> idGenerator,
                              std::weak_ptr<KXFileManagerProtocol> fileManager);

  std::shared_ptr<KXSpoorixTrackingInitGeneratorProtocol> trackingInitGeneratorWitdRecordsDelegate(
      const std::weak_ptr<KXSpoorixRecordGeneratorDelegate>& delegate);
  std::shared_ptr<KXSpoorixSessionGeneratorProtocol> sessionGenerator();
  std::shared_ptr<KXSpoorixImpressionGeneratorProtocol> impressionGeneratorWitdRecordsDelegate(
      const std::weak_ptr<KXSpoorixRecordGeneratorDelegate>& delegate);
  std::shared_ptr<KXSpoorixWidgetContentGeneratorProtocol> widgetContentGenerator();
  std::shared_ptr<KXSpoorixWidgetGeneratorProtocol> widgetGenerator();
  // Two calls give two separate helpers; to go on working with the same one, keep the pointer.
  std::shared_ptr<KXOpenImpressionsHelper> openImpressionsHelper();
  // The event generator stores the delegate weakly, so a delegate may own the generator without
  // the two keeping each other alive.
  std::shared_ptr<KXSpoorixEventGeneratorProtocol> eventGeneratorWitdRecordsDelegate(
      const std::weak_ptr<KXSpoorixRecordGeneratorDelegate>& delegate);
  std::shared_ptr<KXSpoorixUserGeneratorProtocol> userGeneratorWithDelegate(
      const std::weak_ptr<KXSpoorixRecordGeneratorDelegate>& delegate);

  // These accessors return references to members, valid only while the injector lives. Call lock()
  // on the result and test it, as the target may already be gone.
  const std::weak_ptr<KXEventNamePrefixProtocol>& eventNamePrefixProtocol() const { return prefix_; }
  const std::weak_ptr<KXMetricsLibraryVersionProtocol>& libraryVersionProtocol() const { return version_; }
  const std::weak_ptr<KXMetricsIDGeneratorProtocol>& idGenerator() const { return idGenerator_; }
  const std::weak_ptr<KXFileManagerProtocol>& fileManager() const { return fileManager_; }

 private:
  std::weak_ptr<KXEventNamePrefixProtocol> prefix_;
  std::weak_ptr<KXMetricsLibraryVersionProtocol> version_;
  std::weak_ptr<KXMetricsIDGeneratorProtocol> idGenerator_;
  std::weak_ptr<KXFileManagerProtocol> fileManager_;
};
