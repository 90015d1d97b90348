/*
 * Creates the generators that build tracking records and hands them back as shared pointers. Some
 * get the caller's delegate through an initWithDelegate factory; the others are made with no
 * arguments and so depend on nothing from the injector. The four collaborators given to the
 * constructor take no part in creation: they are stored and given back by the accessors.
 */
#include "metrics/KXSpoorixDependencyInjector.h"

#include "metrics/KXSpoorixEventGenerator.h"
#include "metrics/KXSpoorixImpressionGenerator.h"
#include "metrics/KXSpoorixSessionGenerator.h"
#include "metrics/KXSpoorixUserGenerator.h"
#include "metrics/KXSpoorixWidgetContentGenerator.h"
#include "metrics/KXSpoorixWidgetGenerator.h"
#include "metrics/KXSpoorxTrackingInitGenerator.h"

// Only weak references are stored, so the injector keeps none of the four alive; they must be
// owned elsewhere for as long as they are needed.
KXSpoorixDependencyInjector::KXSpoorixDependencyInjector(
    std::weak_ptr<KXEventNamePrefixProtocol> eventNamePrefixProtocol,
    std::weak_ptr<KXMetricsLibraryVersionProtocol> libraryVersionProtocol,
    std::weak_ptr<KXMetricsIDGeneratorProtocol> idGenerator, std::weak_ptr<KXFileManagerProtocol> fileManager)
    : prefix_(std::move(eventNamePrefixProtocol)),
      version_(std::move(libraryVersionProtocol)),
      idGenerator_(std::move(idGenerator)),
      fileManager_(std::move(fileManager)) {}

std::shared_ptr<KXSpoorixTrackingInitGeneratorProtocol>
KXSpoorixDependencyInjector::trackingInitGeneratorWitdRecordsDelegate(
    const std::weak_ptr<KXSpoorixRecordGeneratorDelegate>& delegate) {
  return KXSpoorxTrackingInitGenerator::initWithDelegate(delegate);
}

std::shared_ptr<KXSpoorixSessionGeneratorProtocol> KXSpoorixDependencyInjector::sessionGenerator() {
  return std::make_shared<KXSpoorixSessionGenerator>();
}

std::shared_ptr<KXSpoorixImpressionGeneratorProtocol>
KXSpoorixDependencyInjector::impressionGeneratorWitdRecordsDelegate(
    const std::weak_ptr<KXSpoorixRecordGeneratorDelegate>& delegate) {
  return KXSpoorixImpressionGenerator::initWithDelegate(delegate);
}

std::shared_ptr<KXSpoorixWidgetContentGeneratorProtocol> KXSpoorixDependencyInjector::widgetContentGenerator() {
  return std::make_shared<KXSpoorixWidgetContentGenerator>();
}

std::shared_ptr<KXSpoorixWidgetGeneratorProtocol> KXSpoorixDependencyInjector::widgetGenerator() {
  return std::make_shared<KXSpoorixWidgetGenerator>();
}

std::shared_ptr<KXOpenImpressionsHelper> KXSpoorixDependencyInjector::openImpressionsHelper() {
  return std::make_shared<KXOpenImpressionsHelper>();
}

std::shared_ptr<KXSpoorixEventGeneratorProtocol> KXSpoorixDependencyInjector::eventGeneratorWitdRecordsDelegate(
    const std::weak_ptr<KXSpoorixRecordGeneratorDelegate>& delegate) {
  // The result is null when the delegate has already expired, so check it before use. The delegate
  // must be owned by a shared_ptr by now: inside its own constructor weak_from_this() still gives
  // an empty pointer, which counts as expired.
  return KXSpoorixEventGenerator::initWithDelegate(delegate);
}

std::shared_ptr<KXSpoorixUserGeneratorProtocol> KXSpoorixDependencyInjector::userGeneratorWithDelegate(
    const std::weak_ptr<KXSpoorixRecordGeneratorDelegate>& delegate) {
  return KXSpoorixUserGenerator::initWithDelegate(delegate);
}
