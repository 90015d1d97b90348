/*
 * Builds log records and passes log and error records to the file manager through one process-wide
 * instance. A message becomes a record in recordLogWithMessage, goes through recordLog, is merged
 * with the session, page and user, and ends at trackLog; errors take the same way from recordError
 * to trackError. The global mutex guards the shared pointer, and each instance's mutex_ guards its
 * weak references. Both are held only while a pointer is copied or swapped, so collaborators are
 * called without a lock.
 */
#include "metrics/KXSplunk.h"

#include "metrics/KXMetricsDebug.h"
#include "metrics/KXRecordPrivacy.h"
#include "metrics/KXSpoorixDictionary.h"
#include "metrics/KXSpoorixRecordGeneratorDelegate.h"
#include "metrics/Pod/Categories/NSDate+RFC339Representation.h"

namespace {
std::mutex gSharedSplunkMutex;
std::shared_ptr<KXSplunk> gSharedSplunk;
}  // namespace

// A second call replaces the shared instance; code still holding the earlier one can go on using
// it. The collaborators are held weakly, so the caller must keep them alive.
std::shared_ptr<KXSplunk> KXSplunk::initWithFileManager(std::weak_ptr<KXFileManagerProtocol> fileManager,
                                                        std::weak_ptr<KXCommonParametersProtocol> commonParametersDelegate,
                                                        std::weak_ptr<KXMetricsIDGeneratorProtocol> idGenerator,
                                                        std::weak_ptr<KXEventNamePrefixProtocol> eventNamePrefixProtocol) {
  auto splunk = std::make_shared<KXSplunk>(std::move(fileManager), std::move(commonParametersDelegate),
                                           std::move(idGenerator), std::move(eventNamePrefixProtocol));
  std::lock_guard lock(gSharedSplunkMutex);
  gSharedSplunk = splunk;
  return splunk;
}

KXSplunk::KXSplunk(std::weak_ptr<KXFileManagerProtocol> fileManager, std::weak_ptr<KXCommonParametersProtocol> delegate,
                   std::weak_ptr<KXMetricsIDGeneratorProtocol> idGenerator,
                   std::weak_ptr<KXEventNamePrefixProtocol> eventNamePrefixDelegate)
    : delegate_(std::move(delegate)),
      fileManager_(std::move(fileManager)),
      idGenerator_(std::move(idGenerator)),
      eventNamePrefixDelegate_(std::move(eventNamePrefixDelegate)) {}

// Returns null, after a debug message, before initialisation or after clearSharedInstance, so
// callers have to test the result. The copy is taken under the lock and keeps the instance alive
// even if it is cleared meanwhile.
std::shared_ptr<KXSplunk> KXSplunk::sharedInstance() {
  std::shared_ptr<KXSplunk> splunk;
  {
    std::lock_guard lock(gSharedSplunkMutex);
    splunk = gSharedSplunk;
  }
  if (!splunk) KXMetricsDebug::log("KXSpoorix -> Warning - KXMetrics needs to be initializated");
  return splunk;
}

void KXSplunk::clearSharedInstance() {
  std::lock_guard lock(gSharedSplunkMutex);
  gSharedSplunk.reset();
}

// Does nothing without a shared instance. If the id generator is gone the record has no event_id,
// and without a prefix delegate the event name is built with no prefix.
void KXSplunk::recordLogWithMessage(const std::optional<std::string>& message, const std::optional<std::string>& logLevel,
                                    const std::optional<std::string>& file, const std::optional<std::string>& methodName) {
  auto splunk = sharedInstance();
  if (!splunk) return;
  std::shared_ptr<KXMetricsIDGeneratorProtocol> ids;
  std::shared_ptr<KXEventNamePrefixProtocol> prefix;
  {
    // Turning the weak references into owning ones here keeps both objects alive for the calls
    // below, which run after the lock is released.
    std::lock_guard lock(splunk->mutex_);
    ids = splunk->idGenerator_.lock();
    prefix = splunk->eventNamePrefixDelegate_.lock();
  }
  KXSpoorixDictionary record;
  record.setObject(KXEventNameWithPrefix("log-mobile", prefix ? prefix->eventNamePrefix() : std::nullopt), "event_name");
  if (ids) record.setObject(ids->eventID(), "event_id");
  record.setObject(NSDateRFC339Representation::RFC3339DateStringFromDate(foundation::Date::now()),
                   "event_client_timestamp");
  // The message is free text that may quote URLs or credentials, so it is redacted before it
  // enters the record.
  if (message) record.setObject(KXRecordPrivacy::redactedText(*message), "log_message");
  record.setObject(logLevel, "log_level");
  record.setObject(file, "file");
  record.setObject(methodName, "method");
  recordLog(record.unmutableCopy(), true);
}

// Drops the record if it is empty, if there is no shared instance, or if the file manager no
// longer exists.
void KXSplunk::recordLog(const std::optional<foundation::Json>& record, bool addCommonParametersDictionary) {
  auto splunk = sharedInstance();
  if (!splunk || !record) return;
  KXMetricsDebug::log("KXSpoorix -> Splunk will record LOG");
  // Must run before mutex_ is taken below: commonDictionary locks the same mutex, and locking it
  // twice on one thread is not allowed.
  foundation::Json finished = addCommonParametersDictionary ? splunk->addDefaultKeysToDictionary(*record) : *record;
  std::shared_ptr<KXFileManagerProtocol> files;
  {
    std::lock_guard lock(splunk->mutex_);
    files = splunk->fileManager_.lock();
  }
  if (files) files->trackLog(std::move(finished));
}

void KXSplunk::recordError(const std::optional<foundation::Json>& record, bool addCommonParametersDictionary) {
  auto splunk = sharedInstance();
  if (!splunk || !record) return;
  KXMetricsDebug::log("KXSpoorix -> Splunk will record ERROR");
  foundation::Json finished = addCommonParametersDictionary ? splunk->addDefaultKeysToDictionary(*record) : *record;
  std::shared_ptr<KXFileManagerProtocol> files;
  {
    std::lock_guard lock(splunk->mutex_);
    files = splunk->fileManager_.lock();
  }
  if (files) files->trackError(std::move(finished));
}

// Starts from the common members and lays the record over them, so on a shared key the record
// wins: its own "page" replaces the common one. Anything but an object adds nothing, leaving just
// the common members.
foundation::Json KXSplunk::addDefaultKeysToDictionary(const foundation::Json& dictionary) {
  foundation::Json merged = commonDictionary();
  if (dictionary.is_object()) {
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) merged[it.key()] = *it;
  }
  return merged;
}

foundation::Json KXSplunk::commonDictionary() {
  std::shared_ptr<KXCommonParametersProtocol> common;
  {
    std::lock_guard lock(mutex_);
    common = delegate_.lock();
  }
  KXSpoorixDictionary out;
  // Without the delegate the result has no session, page or user, and the record goes out with its
  // own members only.
  if (common) {
    out.setObject(common->sessionObject(), "session");
    out.setObject(common->pageObject(), "page");
    out.setObject(common->userObject(), "user");
  }
  return out.unmutableCopy();
}

// A log record that has already fetched the previous generator finishes with it; later ones use
// the new one.
void KXSplunk::updateIdGenerator(std::weak_ptr<KXMetricsIDGeneratorProtocol> generator) {
  std::lock_guard lock(mutex_);
  idGenerator_ = std::move(generator);
}
