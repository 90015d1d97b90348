/*
 * Builds tracking records from shared application state and hands them to the file manager. The
 * static operations fetch the one shared facade, take its mutex, change state or ask a generator
 * for a record, then release the mutex before writeRecord passes the record on. The generators
 * read that state back through the facade's delegate methods while the mutex is held, so it has to
 * be recursive. Page views, events, goals and experiments are written at once, whereas an
 * impression gathers widgets and contents in the open impressions helper until it is closed.
 * initWithInjetor has to run first; until then the static operations return without effect.
 */
#include "metrics/KXSpoorix.h"

#include "metrics/KXDeviceFacts.h"
#include "metrics/KXMetricsDebug.h"
#include "metrics/KXSpoorixDependencyInjector.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// The spelling is part of the stored data: under any other key the launch count would start again
// at 1 on devices that already hold one.
constexpr const char* kFirstInstallKey = "fisrtInstallKeyForUserDefaults_v1.0";

// Guards only the shared pointer below. The state inside the facade has its own mutex_, and
// shared() has let go of this one before a caller takes that one.
std::mutex gSharedSpoorixMutex;
std::shared_ptr<KXSpoorix> gSharedSpoorix;

// Hands out a copy of the pointer, so a facade in use stays alive even if another thread clears or
// replaces the shared one meanwhile.
std::shared_ptr<KXSpoorix> shared() {
  std::lock_guard lock(gSharedSpoorixMutex);
  return gSharedSpoorix;
}

}  // namespace

// A second call builds a new facade with empty state, replaces the shared one and raises the
// launch count again.
std::shared_ptr<KXSpoorix> KXSpoorix::initWithInjetor(KXSpoorixDependencyInjector& injector) {
  auto facade = std::make_shared<KXSpoorix>();
  // The facade owns the generators through shared pointers, so they get only a weak one back; a
  // strong one would form a cycle and neither side would be freed. They receive it while the
  // facade's members are still being filled in.
  std::weak_ptr<KXSpoorixRecordGeneratorDelegate> delegate = facade;
  facade->trackingInitGenerator_ = injector.trackingInitGeneratorWitdRecordsDelegate(delegate);
  facade->sessionGenerator_ = injector.sessionGenerator();
  facade->impressionGenerator_ = injector.impressionGeneratorWitdRecordsDelegate(delegate);
  facade->widgetContentGenerator_ = injector.widgetContentGenerator();
  facade->widgetGenerator_ = injector.widgetGenerator();
  facade->eventGenerator_ = injector.eventGeneratorWitdRecordsDelegate(delegate);
  facade->userGenerator_ = injector.userGeneratorWithDelegate(delegate);
  // Takes a strong reference from the injector's weak one. If the generator is already gone this
  // is null, and then no session or impression ids are made until updateIdGenerator supplies
  // another.
  facade->idGenerator_ = injector.idGenerator().lock();
  facade->versionDelegate_ = injector.libraryVersionProtocol();
  facade->eventPrefixDelegate_ = injector.eventNamePrefixProtocol();
  facade->fileManager_ = injector.fileManager();
  facade->openImpressionsHelper_ = injector.openImpressionsHelper();
  facade->sessionReferralSource_ = "direct";
  // Runs before the facade is published, so the count can be changed without holding mutex_.
  facade->checkFirstInstall();
  {
    // Publishing comes last, so other threads never obtain a facade that lacks its generators or
    // its launch count.
    std::lock_guard lock(gSharedSpoorixMutex);
    gSharedSpoorix = facade;
  }
  return facade;
}

std::shared_ptr<KXSpoorix> KXSpoorix::sharedInstance() {
  auto facade = shared();
  if (!facade) KXMetricsDebug::log("KXSpoorix -> Warning - KXMetrics needs to be initializated");
  return facade;
}

// Drops only the global reference; a caller still holding the pointer keeps a working facade.
void KXSpoorix::clearSharedInstance() {
  std::lock_guard lock(gSharedSpoorixMutex);
  gSharedSpoorix.reset();
}

// Counts how often a facade has been built, across launches, by reading the stored number and
// writing back the next one. A failed write is ignored, so the same number would come up again
// next time.
void KXSpoorix::checkFirstInstall() {
  auto& defaults = foundation::UserDefaults::standard();
  const auto stored = defaults.number(kFirstInstallKey);
  // Nothing stored gives 1, the first install; a stored 1 gives 2, from which point firstInstall()
  // answers 0.
  isThisFirstInstall_ = stored ? static_cast<std::int32_t>(*stored) + 1 : 1;
  (void)defaults.setInteger(kFirstInstallKey, isThisFirstInstall_);
}

// MARK: - Class operations

void KXSpoorix::startSpoorixWithAppName(const std::string& appName, const std::string& appVersion,
                                        const std::string& clientId, const std::string& platform) {
  // The local pointer is declared before the lock guard, so the guard releases mutex_ before the
  // reference that keeps the facade alive is dropped.
  auto facade = sharedInstance();
  if (!facade) return;
  std::lock_guard lock(facade->mutex_);
  facade->appName_ = appName;
  facade->appVersion_ = appVersion;
  facade->platform_ = platform;
  facade->clientId_ = clientId;
  // The user object is built with the application name, so both cached forms are dropped here and
  // made again on the next read.
  facade->cachedUser_.reset();
  facade->sharedUser_.reset();
  // Starting always asks for a new session id, even when one is already set.
  facade->newSession();
}

// Stores the id as given, and an absent value clears it. The cached user objects are built from
// it, so both must go in the same locked step or records would still carry the former user. The
// permalink and merchant id setters follow the same rule.
void KXSpoorix::updateUserStatusWithUserID(const std::optional<std::string>& userID) {
  if (auto facade = sharedInstance()) {
    std::lock_guard lock(facade->mutex_);
    facade->currentUserID_ = userID;
    facade->cachedUser_.reset();
    facade->sharedUser_.reset();
  }
}

void KXSpoorix::updateUserStatusWithUserPermalink(const std::optional<std::string>& permalink) {
  if (auto facade = sharedInstance()) {
    std::lock_guard lock(facade->mutex_);
    facade->currentUserPermalink_ = permalink;
    facade->cachedUser_.reset();
    facade->sharedUser_.reset();
  }
}

void KXSpoorix::updateUserStatusWithMerchantID(const std::optional<std::string>& merchantID) {
  if (auto facade = sharedInstance()) {
    std::lock_guard lock(facade->mutex_);
    facade->currentMerchantID_ = merchantID;
    facade->cachedUser_.reset();
    facade->sharedUser_.reset();
  }
}

// Both parts are replaced together under one lock, so passing only a country clears the former
// division instead of leaving a mismatched pair.
void KXSpoorix::locationDidUpdateWithCountry(const std::optional<std::string>& country,
                                             const std::optional<std::string>& division) {
  if (auto facade = sharedInstance()) {
    std::lock_guard lock(facade->mutex_);
    facade->locationCountry_ = country;
    facade->locationDivision_ = division;
  }
}

void KXSpoorix::updateCurrentChannel(const std::optional<std::string>& channel) {
  if (auto facade = sharedInstance()) {
    std::lock_guard lock(facade->mutex_);
    facade->currentChannel_ = channel;
  }
}

// Changes the session id alone; the referral source and url stay as they were and go into the new
// session's object too.
void KXSpoorix::configureNewSession() {
  if (auto facade = sharedInstance()) {
    std::lock_guard lock(facade->mutex_);
    facade->newSession();
  }
}

// A value of 0 or less turns automatic renewal off.
void KXSpoorix::updateSessionAutoRenewal(double seconds) {
  if (auto facade = sharedInstance()) {
    std::lock_guard lock(facade->mutex_);
    facade->sessionRenewalTimeOut_ = seconds;
    // Forgetting the last page view makes the next one start a new session whenever the timeout is
    // positive, however recent the previous page was.
    facade->lastPageTrackTime_ = foundation::Date::fromTimeIntervalSince1970(0);
    facade->lastPageTrackUptime_.reset();
  }
}

// No cache needs dropping here: sharedSessionObject compares the source and url it was built with
// against the current ones.
void KXSpoorix::updateSessionReferralSource(const std::optional<std::string>& source) {
  if (auto facade = sharedInstance()) {
    std::lock_guard lock(facade->mutex_);
    facade->sessionReferralSource_ = source;
  }
}

void KXSpoorix::updateSessionReferralUrl(const std::optional<std::string>& url) {
  if (auto facade = sharedInstance()) {
    std::lock_guard lock(facade->mutex_);
    facade->sessionReferralUrl_ = url;
  }
}

void KXSpoorix::createTrackingInitWithPageType(const std::optional<std::string>& pageType,
                                               const std::optional<std::string>& pageURL) {
  // Both values are required, and the check comes before the facade lookup, so this error is
  // logged even when no facade exists.
  if (!pageType || !pageURL) {
    KXMetricsDebug::log("KXSpoorix -> Error: Page has not pageType(" + KXMetricsDebug::text(pageType) +
                        ") or pageURL(" + KXMetricsDebug::text(pageURL) + ")");
    return;
  }
  if (auto facade = sharedInstance()) facade->trackPageWithType(pageType, pageURL);
}

// Reads the type and url from the page object at the time of the call; the page is not kept, and
// missing values are caught by the check in the call below.
void KXSpoorix::createTrackingInitWithTrackeablePage(const KXSpoorixTrackeablePageProtocol& page) {
  createTrackingInitWithPageType(page.pageTypeForTrackingInit(), page.pageURLForTrackingInit());
}

// The other overloads end up here. Unlike page views and purchase goals, nothing is checked: an
// absent type or name is passed on to the event generator.
void KXSpoorix::createEventWithEventType(const std::optional<std::string>& eventType,
                                         const std::optional<std::string>& widgetName,
                                         const std::optional<std::string>& contentName,
                                         const std::optional<foundation::Json>& contentData,
                                         std::uint64_t contentPosition,
                                         const std::optional<std::string>& contentType) {
  if (auto facade = sharedInstance()) {
    facade->trackEvent(eventType, widgetName, contentName, contentData, contentPosition, contentType);
  }
}

// Unpacks both objects into plain values and forwards to the six-argument form, so neither needs
// to outlive the call.
void KXSpoorix::createEventWithEventType(const std::optional<std::string>& eventType,
                                         const KXSpoorixWidgetProtocol& widget,
                                         const KXSpoorixWidgetContentProtocol& content) {
  createEventWithEventType(eventType, std::optional<std::string>(widget.widgetName()),
                           content.widgetContentName(), content.widgetContentDataDictionary(),
                           content.widgetContentPosition(), content.widgetContentType());
}

void KXSpoorix::createEventWithEventType(const std::optional<std::string>& eventType,
                                         const KXSpoorixWidgetProtocol& widget,
                                         const std::optional<std::string>& contentName,
                                         const std::optional<foundation::Json>& contentData,
                                         std::uint64_t contentPosition,
                                         const std::optional<std::string>& contentType) {
  createEventWithEventType(eventType, std::optional<std::string>(widget.widgetName()), contentName,
                           contentData, contentPosition, contentType);
}

void KXSpoorix::createEventWithEventType(const std::optional<std::string>& eventType,
                                         const std::optional<std::string>& widgetName,
                                         const KXSpoorixWidgetContentProtocol& content) {
  createEventWithEventType(eventType, widgetName, content.widgetContentName(),
                           content.widgetContentDataDictionary(), content.widgetContentPosition(),
                           content.widgetContentType());
}

// The goal is written directly and leaves previusEventID_ alone, so it does not become the parent
// of later events.
void KXSpoorix::createPurchaseGoalWithDealID(const std::optional<std::string>& dealID,
                                             const std::optional<std::string>& dealPermalink,
                                             const std::optional<foundation::Json>& orderID,
                                             const std::optional<std::string>& parentOrderID,
                                             const std::optional<std::string>& optionID,
                                             const std::optional<foundation::Json>& quantity,
                                             const std::optional<foundation::Json>& value) {
  auto facade = sharedInstance();
  if (!facade) return;
  // A JSON null counts as missing just like an empty optional, but zero is a value: a quantity of
  // 0 passes, a quantity of null is refused.
  const auto present = [](const std::optional<foundation::Json>& v) { return v && !v->is_null(); };
  // Only these four are demanded; permalink, order id and parent order id may be absent and reach
  // the generator as they are.
  if (!dealID || !optionID || !present(quantity) || !present(value)) {
    KXMetricsDebug::log("KXSpoorix -> Error while tracking Purchase Goal: dealID, optionID, quantity, value");
    return;
  }
  KXSpoorixDictionary record;
  {
    // The generator runs under the lock because it may read facade state through its delegate. The
    // scope ends before writeRecord, so the file manager is not called with mutex_ held.
    std::lock_guard lock(facade->mutex_);
    if (!facade->eventGenerator_) return;
    record = facade->eventGenerator_->createPurchaseGoalWithDealID(dealID, dealPermalink, orderID,
                                                                   parentOrderID, optionID, quantity, value);
  }
  KXMetricsDebug::log("KXSpoorix -> Purchase goal is going to be recorded");
  facade->writeRecord(std::move(record));
}

// Takes the same path as a purchase goal but checks none of its arguments, and also leaves the
// parent event id unchanged.
void KXSpoorix::createVelloxExperimentEvent(const std::optional<std::string>& experiment,
                                            const std::optional<std::string>& layer,
                                            const std::optional<std::string>& variant, std::uint64_t bucket) {
  auto facade = sharedInstance();
  if (!facade) return;
  KXSpoorixDictionary record;
  {
    std::lock_guard lock(facade->mutex_);
    if (!facade->eventGenerator_) return;
    record = facade->eventGenerator_->createVelloxExperimentEvent(experiment, layer, variant, bucket);
  }
  KXMetricsDebug::log("KXSpoorix -> Event vellox-experiment is going to be recorded fo experiment: " +
                      KXMetricsDebug::text(experiment) + ", layer: " + KXMetricsDebug::text(layer) +
                      ", variant: " + KXMetricsDebug::text(variant) + ", bucket: " + std::to_string(bucket));
  facade->writeRecord(std::move(record));
}

// MARK: - Impressions

std::optional<std::string> KXSpoorix::createImpression() {
  auto facade = sharedInstance();
  if (!facade) return std::nullopt;
  std::lock_guard lock(facade->mutex_);
  // All three parts are needed for an impression that can be found again, so a missing one yields
  // no id and stores nothing.
  if (!facade->impressionGenerator_ || !facade->idGenerator_ || !facade->openImpressionsHelper_) {
    return std::nullopt;
  }
  // The id is the key under which the open impression is kept. The caller needs it to add widgets
  // and to close the impression.
  const std::string impressionID = facade->idGenerator_->randomID();
  facade->openImpressionsHelper_->addImpression(facade->impressionGenerator_->createImpression(), impressionID);
  KXMetricsDebug::log("KXSpoorix -> Impression created - " + impressionID);
  return impressionID;
}

std::optional<std::string> KXSpoorix::addWidgetWithWidgetName(const std::string& widgetName,
                                                              const std::string& impressionID) {
  auto facade = sharedInstance();
  if (!facade) return std::nullopt;
  std::lock_guard lock(facade->mutex_);
  auto helper = facade->openImpressionsHelper_;
  if (!helper || !facade->widgetGenerator_ || !facade->idGenerator_) return std::nullopt;
  // A widget can only join an impression that is still open. For an unknown id the caller gets
  // nothing, and no widget id is drawn.
  if (!helper->impressions().count(impressionID)) return std::nullopt;
  const std::string widgetID = facade->idGenerator_->randomID();
  // The helper is given both ids, which lets closeImpressionWithID find this widget through its
  // impression.
  helper->addWidget(facade->widgetGenerator_->createWidgetWithName(widgetName), widgetID, impressionID);
  KXMetricsDebug::log("KXSpoorix -> Widget with ID: " + widgetID + " create in impression: " + impressionID);
  return widgetID;
}

std::optional<std::string> KXSpoorix::addWidgetWithWidgetObject(const KXSpoorixWidgetProtocol& widget,
                                                                const std::string& impressionID) {
  return addWidgetWithWidgetName(widget.widgetName(), impressionID);
}

// Adds one content entry to a widget of an open impression. An unknown widget id is ignored
// without a message.
void KXSpoorix::addContentToWidgetID(const std::string& widgetID, const std::optional<std::string>& contentName,
                                     const std::optional<foundation::Json>& contentData,
                                     std::uint64_t contentPosition, std::uint64_t contentTypePosition,
                                     const std::optional<std::string>& contentType) {
  auto facade = sharedInstance();
  if (!facade) return;
  std::lock_guard lock(facade->mutex_);
  auto helper = facade->openImpressionsHelper_;
  if (!helper || !facade->widgetGenerator_ || !facade->widgetContentGenerator_) return;
  auto widget = helper->widgets().find(widgetID);
  if (widget == helper->widgets().end()) return;
  // The generator changes the stored widget itself, so the content is there when the impression is
  // closed and its widgets are gathered.
  facade->widgetGenerator_->addContent(
      facade->widgetContentGenerator_->createWidgetContentWithContentName(contentName, contentData, contentPosition,
                                                                          contentTypePosition, contentType),
      widget->second);
}

void KXSpoorix::addContentToWidgetID(const std::string& widgetID, const std::optional<std::string>& contentName,
                                     const std::optional<foundation::Json>& contentData,
                                     std::uint64_t contentPosition, const std::optional<std::string>& contentType) {
  KXMetricsDebug::log(
      "KXSpoorix -> Deprecated: You're still using "
      "addContentToWidgetID:withContentName:contentData:contentPosition:contentType. This method has been "
      "deprecated. Please update to the new "
      "addContentToWidgetID:withContentName:contentData:contentPosition:contentTypePosition:contentType method "
      "specifying a type position. If you don't wish to use type position, pass 0.");
  // The added 0 stands for the type position and selects the six-argument form, which does the
  // work.
  addContentToWidgetID(widgetID, contentName, contentData, contentPosition, 0, contentType);
}

void KXSpoorix::addContentToWidgetID(const std::string& widgetID, const KXSpoorixWidgetContentProtocol& content) {
  // The content object may have no type position; 0 is then used, the same as in the deprecated
  // form.
  addContentToWidgetID(widgetID, content.widgetContentName(), content.widgetContentDataDictionary(),
                       content.widgetContentPosition(), content.widgetContentTypePosition().value_or(0),
                       content.widgetContentType());
}

// Assembles the impression from its parts, removes it from the helper and writes it. The message
// is logged before the lookup, so it also appears for an id that turns out to be unknown, for
// which no record is written.
void KXSpoorix::closeImpressionWithID(const std::optional<std::string>& impressionID) {
  auto facade = sharedInstance();
  if (!facade) return;
  KXMetricsDebug::log("KXSpoorix -> Impression closed and is going to be recorded - " +
                      KXMetricsDebug::text(impressionID));
  std::optional<KXSpoorixDictionary> record;
  {
    std::lock_guard lock(facade->mutex_);
    auto helper = facade->openImpressionsHelper_;
    if (!helper) return;
    if (impressionID) {
      auto open = helper->impressions().find(*impressionID);
      if (open != helper->impressions().end()) {
        // A copy, because the stored impression is removed below while this record is still to be
        // written.
        record = open->second;
        // Starts from an empty list, so an impression without widgets still carries "widgets" as
        // an empty array.
        record->setObject(foundation::Json::array(), "widgets");
        auto related = helper->relation().find(*impressionID);
        if (related != helper->relation().end() && facade->impressionGenerator_) {
          // Widgets go in following the order of the helper's relation. An id without a stored
          // widget is skipped and the others are still added.
          for (const auto& widgetID : related->second) {
            auto widget = helper->widgets().find(widgetID);
            if (widget != helper->widgets().end()) facade->impressionGenerator_->addWidget(widget->second, *record);
          }
        }
      }
    }
    // Also reached when the id is absent or unknown; the helper decides what that means.
    helper->removeImpressionWithID(impressionID);
  }
  if (record) facade->writeRecord(std::move(*record));
}

// MARK: - Instance operations

void KXSpoorix::newSession() {
  // Callers hold mutex_. Without an id generator the former session id, if there is one, stays in
  // force.
  if (!idGenerator_) return;
  sessionID_ = idGenerator_->sessionID();
  KXMetricsDebug::log("KXSpoorix -> New sessionID generated: " + *sessionID_);
}

// Called for each page view before its record is built, so a page that starts a new session
// already carries the new id. Only page views count as activity here; events do not extend a
// session.
void KXSpoorix::sessionAutoRenewal() {
  std::lock_guard lock(mutex_);
  // The negated comparison turns away NaN as well as zero and negative values. With renewal off
  // the last page time is not recorded either.
  if (!(sessionRenewalTimeOut_ > 0)) return;
  const double now = foundation::RunLoop::main().uptime();
  // The gap runs from the previous page view, not from the start of the session, and must exceed
  // the timeout. With 1800 seconds and a last page at uptime 100, a page at 1900 keeps the session
  // and one at 1901 renews it.
  const bool renew = !lastPageTrackUptime_ || now - *lastPageTrackUptime_ > sessionRenewalTimeOut_;
  // Both clocks are stamped whether or not the session is renewed, so steady page views keep one
  // session going indefinitely.
  lastPageTrackTime_ = foundation::Date::now();
  lastPageTrackUptime_ = now;
  if (renew) newSession();
}

void KXSpoorix::trackPageWithType(const std::optional<std::string>& pageType,
                                  const std::optional<std::string>& pageURL) {
  // Checked again because this method is public and can be reached without the static operation;
  // the values are dereferenced below.
  if (!pageType || !pageURL) {
    KXMetricsDebug::log("KXSpoorix -> Error while tracking Page: pageType or PageURL is null");
    return;
  }
  KXSpoorixDictionary record;
  {
    // One lock covers renewal, building the record and storing the page, so no other thread can
    // change the session between these steps. sessionAutoRenewal locks again, which the recursive
    // mutex permits.
    std::lock_guard lock(mutex_);
    sessionAutoRenewal();
    if (!trackingInitGenerator_) return;
    record = trackingInitGenerator_->createTrackingInitWithPageType(*pageType, *pageURL);
    // Set only after the record is built: while the generator runs, currentPageDictionary() still
    // answers the previous page. Later records see this one.
    currentPageObject_ = record.dictionaryForKey("page");
    // The shared copy was made from the former page; sharedPageObject makes a new one when next
    // asked.
    sharedPage_.reset();
  }
  if (KXMetricsDebug::isEnabled()) KXMetricsDebug::log("KXSpoorix -> Page is going to be recorded - " + *pageURL);
  writeRecord(std::move(record));
}

void KXSpoorix::trackEvent(const std::optional<std::string>& eventType, const std::optional<std::string>& widgetName,
                           const std::optional<std::string>& contentName,
                           const std::optional<foundation::Json>& contentData, std::uint64_t contentPosition,
                           const std::optional<std::string>& contentType) {
  KXSpoorixDictionary record;
  {
    std::lock_guard lock(mutex_);
    if (!eventGenerator_) return;
    // While this runs, parentEventID() still answers the previous event's id, which is how an
    // event can refer to the one before it.
    record = eventGenerator_->createEventWithEventType(eventType, widgetName, contentName, contentData,
                                                       contentPosition, contentType);
    auto eventID = record.objectForKey("event_id");
    // Events thus form a chain: after A and then B, the parent id is that of B. A record whose id
    // is missing or not text breaks the chain, and the next event has no parent.
    previusEventID_ = eventID && eventID->is_string() ? std::optional<std::string>(eventID->get<std::string>())
                                                      : std::nullopt;
  }
  // The check avoids building the long message when debugging is off.
  if (KXMetricsDebug::isEnabled()) {
    KXMetricsDebug::log("KXSpoorix -> Event with type: " + KXMetricsDebug::text(eventType) +
                        " is going to be recorded on widgetName: " + KXMetricsDebug::text(widgetName) +
                        " with contentName:" + KXMetricsDebug::text(contentName) +
                        " and position: " + std::to_string(contentPosition));
  }
  writeRecord(std::move(record));
}

// The single way out for finished records. Callers have released mutex_ by now, so records from
// different threads may arrive in another order than they were built.
void KXSpoorix::writeRecord(KXSpoorixDictionary record) {
  // The facade does not own the file manager; once that is gone, records are dropped silently.
  if (auto files = fileManager_.lock()) files->trackMetricsRecord(std::move(record).unmutableCopy());
}

// The current session id is kept; only ids drawn from now on come from the new generator. The user
// object is dropped with the old generator and built afresh on the next read.
void KXSpoorix::updateIdGenerator(std::shared_ptr<KXMetricsIDGeneratorProtocol> generator) {
  std::lock_guard lock(mutex_);
  idGenerator_ = std::move(generator);
  cachedUser_.reset();
  sharedUser_.reset();
}

// Passes the value through unchanged; the warning is only a debug aid, and callers still have to
// handle an absent value. It is called with mutex_ held, so the member behind the reference cannot
// change meanwhile.
std::optional<std::string> KXSpoorix::warnIfUnset(const std::optional<std::string>& value, const char* warning) {
  if (!value) KXMetricsDebug::log(warning);
  return value;
}

std::optional<std::string> KXSpoorix::appName() {
  std::lock_guard lock(mutex_);
  return warnIfUnset(appName_, "KXSpoorix -> WARNING - > App Name is not setted up into KXSpoorix");
}

std::optional<std::string> KXSpoorix::appVersion() {
  std::lock_guard lock(mutex_);
  return warnIfUnset(appVersion_, "KXSpoorix -> WARNING - > App Version is not setted up into KXSpoorix");
}

std::optional<std::string> KXSpoorix::platform() {
  std::lock_guard lock(mutex_);
  return warnIfUnset(platform_, "KXSpoorix -> WARNING - > Platform is not setted up into KXSpoorix");
}

std::optional<std::string> KXSpoorix::clientId() {
  std::lock_guard lock(mutex_);
  return warnIfUnset(clientId_, "KXSpoorix -> WARNING - > ClientId is not setted up into KXSpoorix");
}

std::optional<std::string> KXSpoorix::locationCountry() {
  std::lock_guard lock(mutex_);
  return warnIfUnset(locationCountry_, "KXSpoorix -> WARNING - > Location Country is not setted up into KXSpoorix");
}

std::optional<std::string> KXSpoorix::locationDivision() {
  std::lock_guard lock(mutex_);
  return warnIfUnset(locationDivision_,
                     "KXSpoorix -> WARNING - > Location Division is not setted up into KXSpoorix");
}

std::optional<std::string> KXSpoorix::currentChannel() {
  std::lock_guard lock(mutex_);
  return warnIfUnset(currentChannel_, "KXSpoorix -> WARNING - > Current channel is not setted up into KXSpoorix");
}

// sessionDictionary reads the id through this getter, so building a session object before any
// session exists also logs the warning.
std::optional<std::string> KXSpoorix::sessionID() {
  std::lock_guard lock(mutex_);
  return warnIfUnset(sessionID_, "KXSpoorix -> WARNING - > A new session has never been configured");
}

// Being signed out is an ordinary state, so the user getters return an absent value without a
// warning.
std::optional<std::string> KXSpoorix::currentUserID() {
  std::lock_guard lock(mutex_);
  return currentUserID_;
}

std::optional<std::string> KXSpoorix::currentUserPermalink() {
  std::lock_guard lock(mutex_);
  return currentUserPermalink_;
}

std::optional<std::string> KXSpoorix::currentMerchantID() {
  std::lock_guard lock(mutex_);
  return currentMerchantID_;
}

std::optional<std::string> KXSpoorix::sessionReferralSource() {
  std::lock_guard lock(mutex_);
  return sessionReferralSource_;
}

std::optional<std::string> KXSpoorix::sessionReferralUrl() {
  std::lock_guard lock(mutex_);
  return sessionReferralUrl_;
}

double KXSpoorix::sessionRenewalTimeOut() {
  std::lock_guard lock(mutex_);
  return sessionRenewalTimeOut_;
}

// Wall-clock time for reporting; the renewal decision uses the uptime instead. It moves only while
// the timeout is positive, and goes back to the 1970 epoch when the timeout is set.
foundation::Date KXSpoorix::lastPageTrackTime() {
  std::lock_guard lock(mutex_);
  return lastPageTrackTime_;
}

std::int32_t KXSpoorix::isThisFirstInstall() {
  std::lock_guard lock(mutex_);
  return isThisFirstInstall_;
}

std::optional<std::string> KXSpoorix::parentEventID() {
  std::lock_guard lock(mutex_);
  return previusEventID_;
}

std::shared_ptr<KXMetricsIDGeneratorProtocol> KXSpoorix::idGenerator() {
  std::lock_guard lock(mutex_);
  return idGenerator_;
}

// Needs no lock, as the weak pointer is set only while the facade is being built. An empty string
// means the version provider is gone.
std::string KXSpoorix::suiteVersion() {
  auto version = versionDelegate_.lock();
  return version ? version->libraryVersion() : std::string();
}

// A missing provider and a provider without a prefix look the same to the caller: no value.
std::optional<std::string> KXSpoorix::prefixForEventName() {
  auto prefix = eventPrefixDelegate_.lock();
  return prefix ? prefix->eventNamePrefix() : std::nullopt;
}

// Gives 1 for a launch count of 1 and 0 from 2 upwards, as a number and not a boolean.
int KXSpoorix::firstInstall() {
  std::lock_guard lock(mutex_);
  return isThisFirstInstall_ < 2 ? 1 : 0;
}

int KXSpoorix::numberOfAppHasBeenStartedUp() {
  std::lock_guard lock(mutex_);
  return isThisFirstInstall_;
}

// Returns a copy of the cached object, built again when a setter has dropped it or the device
// facts have moved on. Without a user generator the result is an empty dictionary, and nothing is
// cached.
KXSpoorixDictionary KXSpoorix::userDictionary() {
  std::lock_guard lock(mutex_);
  if (!userGenerator_) return KXSpoorixDictionary();
  // Read before building, so if the facts change during the build the cache keeps the older number
  // and the next call builds again.
  const std::uint64_t facts = KXDeviceFacts::generation();
  if (!cachedUser_ || cachedUserFacts_ != facts) {
    cachedUser_ = userGenerator_->createUserObjectWithUserID(currentUserID_, currentUserPermalink_,
                                                             currentMerchantID_, appName_);
    cachedUserFacts_ = facts;
  }
  return *cachedUser_;
}

KXSpoorixDictionary KXSpoorix::sessionDictionary() {
  std::lock_guard lock(mutex_);
  if (!sessionGenerator_) return KXSpoorixDictionary();
  // sessionID() locks mutex_ a second time on this thread, which works only because the mutex is
  // recursive. Nothing is cached here; sharedSessionObject does that.
  return sessionGenerator_->createSessionWithSessionID(sessionID(), sessionReferralSource_, sessionReferralUrl_);
}

std::optional<KXSpoorixDictionary> KXSpoorix::currentPageDictionary() {
  std::lock_guard lock(mutex_);
  return currentPageObject_;
}

// The conversion to JSON happens on the returned copy, after the lock has been released, and
// yields an object the caller owns.
std::optional<foundation::Json> KXSpoorix::userObject() { return userDictionary().unmutableCopy(); }

std::optional<foundation::Json> KXSpoorix::sessionObject() { return sessionDictionary().unmutableCopy(); }

// Gives records one read-only JSON object to share instead of a copy each. A replaced object stays
// valid for those who still hold it.
std::shared_ptr<const foundation::Json> KXSpoorix::sharedUserObject() {
  std::lock_guard lock(mutex_);
  if (!sharedUser_ || !cachedUser_ || cachedUserFacts_ != KXDeviceFacts::generation()) {
    // userDictionary() locks again and refreshes cachedUser_ and its facts number along the way.
    // Without a user generator cachedUser_ stays empty, so the object is made on each call.
    sharedUser_ = std::make_shared<const foundation::Json>(userDictionary().unmutableCopy());
  }
  return sharedUser_;
}

std::shared_ptr<const foundation::Json> KXSpoorix::sharedSessionObject() {
  std::lock_guard lock(mutex_);
  // Without a session the warning is given each time, as the object is made each time.
  if (!sharedSession_ || !sessionID_ || sharedSessionID_ != sessionID_ ||
      sharedSessionSource_ != sessionReferralSource_ || sharedSessionUrl_ != sessionReferralUrl_) {
    // The object and the three values it was made from are stored under one lock, so the
    // comparison above matches the object it guards. For example, changing the source from
    // "direct" makes the next call build a new one.
    sharedSession_ = std::make_shared<const foundation::Json>(sessionDictionary().unmutableCopy());
    sharedSessionID_ = sessionID_;
    sharedSessionSource_ = sessionReferralSource_;
    sharedSessionUrl_ = sessionReferralUrl_;
  }
  return sharedSession_;
}

// Null until a page view has been tracked, so callers have to check before reading through it.
std::shared_ptr<const foundation::Json> KXSpoorix::sharedPageObject() {
  std::lock_guard lock(mutex_);
  if (!currentPageObject_) return nullptr;
  // Made on first demand and then shared until trackPageWithType drops it, however many records
  // ask in between.
  if (!sharedPage_) sharedPage_ = std::make_shared<const foundation::Json>(currentPageObject_->unmutableCopy());
  return sharedPage_;
}

std::optional<foundation::Json> KXSpoorix::pageObject() {
  // The getter locks and returns a copy, so the conversion below needs no lock.
  auto page = currentPageDictionary();
  if (!page) return std::nullopt;
  return page->unmutableCopy();
}
