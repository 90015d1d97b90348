/*
 * Builds page-view records and links each to the one before. The generator remembers the last
 * page's ID and type and a running number; a record is filled with the old values first, and only
 * then are they replaced. It also defines the event name helper that the impression records use.
 */
#include "metrics/KXSpoorxTrackingInitGenerator.h"

#include "metrics/Pod/Categories/NSDate+RFC339Representation.h"

std::string KXEventNameWithPrefix(const std::string& kind, const std::optional<std::string>& prefix) {
  // "shop" and "tracking-init" give "shop-tracking-init"; an empty prefix gives "-tracking-init".
  return prefix ? *prefix + "-" + kind : kind;
}

std::shared_ptr<KXSpoorxTrackingInitGenerator> KXSpoorxTrackingInitGenerator::initWithDelegate(
    const std::weak_ptr<KXSpoorixRecordGeneratorDelegate>& delegate) {
  if (delegate.expired()) return nullptr;
  return std::make_shared<KXSpoorxTrackingInitGenerator>(delegate);
}

KXSpoorxTrackingInitGenerator::KXSpoorxTrackingInitGenerator(
    std::weak_ptr<KXSpoorixRecordGeneratorDelegate> delegate)
    : delegate_(std::move(delegate)) {}

KXSpoorixDictionary KXSpoorxTrackingInitGenerator::createTrackingInitWithPageType(
    const std::string& pageType, const std::string& pageURL) {
  KXSpoorixDictionary record;
  auto delegate = delegate_.lock();
  // Returns before any state changes, so a call without a delegate uses up no sequence number.
  if (!delegate) return record;
  auto ids = delegate->idGenerator();

  record.setObject(NSDateRFC339Representation::RFC3339DateStringFromDate(foundation::Date::now()),
                   "event_client_timestamp");
  if (ids) record.setObject(ids->eventID(), "event_id");
  record.setObject(KXEventNameWithPrefix("tracking-init", delegate->prefixForEventName()), "event_name");

  // Kept in a variable because the same ID goes into this page and, through previusPageID_, into
  // the next page's parentPageId.
  const std::optional<std::string> pageID =
      ids ? std::optional<std::string>(ids->trackingInitPageId()) : std::nullopt;
  // Raised before use, so the first record carries 1.
  internalSequence_ += 1;

  KXSpoorixDictionary page;
  page.setObject(delegate->appName(), "app");
  page.setObject(delegate->currentChannel(), "channel");
  page.setObject(delegate->locationCountry(), "country");
  page.setObject(delegate->locationDivision(), "division");
  page.setObject(pageID, "id");
  page.setObject(previusPageID_, "parentPageId");
  page.setObject(previusPageType_, "parentPageUrl");
  page.setObject(delegate->parentEventID(), "parentEventId");
  page.setObject(delegate->suiteVersion(), "suiteVersion");
  page.setObject(pageType, "type");
  page.setObject(pageURL, "url");
  page.setObject(foundation::Json(delegate->firstInstall()), "firstInstall");
  page.setObject(foundation::Json(internalSequence_), "pageSequence");

  record.setObject(page, "page");
  record.setObject(delegate->userDictionary(), "user");
  record.setObject(delegate->sessionDictionary(), "session");

  // Must follow the filling of page, or the page would name itself as its parent. Without an ID
  // generator this clears the link for the next page.
  previusPageID_ = pageID;
  previusPageType_ = pageType;
  return record;
}
