/*
 * Builds impression records and appends widgets to them. createImpression reads page, user and
 * session afresh through a weakly held delegate and starts an empty "widgets" array, which
 * addWidget then grows in a record the caller holds.
 */
#include "metrics/KXSpoorixImpressionGenerator.h"

#include "metrics/Pod/Categories/NSDate+RFC339Representation.h"

std::shared_ptr<KXSpoorixImpressionGenerator> KXSpoorixImpressionGenerator::initWithDelegate(
    const std::weak_ptr<KXSpoorixRecordGeneratorDelegate>& delegate) {
  // This test covers creation only. The delegate can still go away later, so createImpression
  // locks it again.
  if (delegate.expired()) return nullptr;
  return std::make_shared<KXSpoorixImpressionGenerator>(delegate);
}

KXSpoorixImpressionGenerator::KXSpoorixImpressionGenerator(
    std::weak_ptr<KXSpoorixRecordGeneratorDelegate> delegate)
    : delegate_(std::move(delegate)) {}

KXSpoorixDictionary KXSpoorixImpressionGenerator::createImpression() {
  KXSpoorixDictionary record;
  auto delegate = delegate_.lock();
  // Without a delegate the caller gets an empty dictionary, not a partly filled record.
  if (!delegate) return record;
  auto ids = delegate->idGenerator();
  record.setObject(NSDateRFC339Representation::RFC3339DateStringFromDate(foundation::Date::now()),
                   "event_client_timestamp");
  if (ids) record.setObject(ids->eventID(), "event_id");
  // With the prefix "shop" the name becomes "shop-spoorix".
  record.setObject(KXEventNameWithPrefix("spoorix", delegate->prefixForEventName()), "event_name");
  record.setObject("impression", "type");
  record.setObject(foundation::Json::array(), "widgets");
  record.setObject(delegate->currentPageDictionary(), "page");
  record.setObject(delegate->userDictionary(), "user");
  record.setObject(delegate->sessionDictionary(), "session");
  return record;
}

void KXSpoorixImpressionGenerator::addWidget(const KXSpoorixDictionary& widget,
                                             KXSpoorixDictionary& impression) {
  foundation::Json widgets = impression.objectForKey("widgets").value_or(foundation::Json::array());
  // Anything but an array under the key is replaced, so push_back has an array to work on.
  if (!widgets.is_array()) widgets = foundation::Json::array();
  widgets.push_back(widget.unmutableCopy());
  // The list was changed in a local value, so it has to be written back.
  impression.setObject(widgets, "widgets");
}
