/*
 * Builds three kinds of record: events, purchase goals and experiments. Each create method locks
 * the weak delegate, asks it for the id generator, the event name prefix and the page, session and
 * user maps, and writes these next to its own arguments into a new builder. No state is kept
 * between calls, so a record reflects what the delegate answers at that moment. Arguments that are
 * absent leave their key out of the record.
 */
#include "metrics/KXSpoorixEventGenerator.h"

#include "metrics/Pod/Categories/NSDate+RFC339Representation.h"

namespace {
// Read at each call, so the stamp is the time the record is built and not the time it is sent.
std::string nowStamp() {
  return NSDateRFC339Representation::RFC3339DateStringFromDate(foundation::Date::now());
}
}  // namespace

std::shared_ptr<KXSpoorixEventGenerator> KXSpoorixEventGenerator::initWithDelegate(
    const std::weak_ptr<KXSpoorixRecordGeneratorDelegate>& delegate) {
  // Refuses to build a generator that could only give empty records. An empty weak pointer also
  // counts as expired.
  if (delegate.expired()) return nullptr;
  return std::make_shared<KXSpoorixEventGenerator>(delegate);
}

KXSpoorixEventGenerator::KXSpoorixEventGenerator(std::weak_ptr<KXSpoorixRecordGeneratorDelegate> delegate)
    : delegate_(std::move(delegate)) {}

// Takes the delegate as a reference, so the caller must hold the locked shared_ptr for the whole
// call.
void KXSpoorixEventGenerator::addCommonObjects(KXSpoorixDictionary& record,
                                               KXSpoorixRecordGeneratorDelegate& delegate) {
  record.setObject(delegate.currentPageDictionary(), "page");
  record.setObject(delegate.sessionDictionary(), "session");
  record.setObject(delegate.userDictionary(), "user");
}

KXSpoorixDictionary KXSpoorixEventGenerator::createEventWithEventType(
    const std::optional<std::string>& eventType, const std::optional<std::string>& widgetName,
    const std::optional<std::string>& contentName, const std::optional<foundation::Json>& contentData,
    std::uint64_t contentPosition, const std::optional<std::string>& contentType) {
  KXSpoorixDictionary record;
  // The locked pointer keeps the delegate alive until the method returns. If it is already gone,
  // the record comes back empty, which a caller can detect with empty().
  auto delegate = delegate_.lock();
  if (!delegate) return record;
  auto ids = delegate->idGenerator();
  // Fetched once and used twice, as "event_id" of the record and "id" of the nested event. A
  // second call to eventID() could give a different value, and the two would no longer match.
  const std::optional<std::string> eventID =
      ids ? std::optional<std::string>(ids->eventID()) : std::nullopt;

  addCommonObjects(record, *delegate);
  record.setObject(KXEventNameWithPrefix("spoorix", delegate->prefixForEventName()), "event_name");
  record.setObject(eventID, "event_id");
  record.setObject(nowStamp(), "event_client_timestamp");
  record.setObject("event", "type");

  KXSpoorixDictionary content;
  content.setObject(contentName, "name");
  content.setObject(contentData, "data");
  content.setObject(foundation::Json(contentPosition), "position");
  content.setObject(contentType, "type");
  // Always 0 here, as this method has no argument for it; only "position" varies.
  content.setObject(foundation::Json(0), "typePosition");
  KXSpoorixDictionary widget;
  widget.setObject(widgetName, "name");

  KXSpoorixDictionary event;
  event.setObject(eventID, "id");
  event.setObject(eventType, "type");
  std::vector<KXSpoorixDictionary> widgets;
  widgets.reserve(2);
  // The list holds the content first and the widget second, as two flat entries. Content name
  // "banner" at position 2 in widget "row", with no data or type, gives
  // [{"name":"banner","position":2,"typePosition":0},{"name":"row"}]. With no widget name the
  // second entry is still there, as an empty map.
  widgets.push_back(std::move(content));
  widgets.push_back(std::move(widget));
  event.setObject(std::move(widgets), "widgets");
  record.setObject(std::move(event), "event");
  return record;
}

KXSpoorixDictionary KXSpoorixEventGenerator::createPurchaseGoalWithDealID(
    const std::optional<std::string>& dealID, const std::optional<std::string>& dealPermalink,
    const std::optional<foundation::Json>& orderID, const std::optional<std::string>& parentOrderID,
    const std::optional<std::string>& optionID, const std::optional<foundation::Json>& quantity,
    const std::optional<foundation::Json>& value) {
  KXSpoorixDictionary record;
  auto delegate = delegate_.lock();
  if (!delegate) return record;
  auto ids = delegate->idGenerator();

  record.setObject(nowStamp(), "event_client_timestamp");
  record.setObject(delegate->currentChannel(), "channel");
  record.setObject(delegate->locationCountry(), "country");
  record.setObject(delegate->locationDivision(), "division");
  record.setObject(KXEventNameWithPrefix("interaction-goal-purchase", delegate->prefixForEventName()),
                   "event_name");
  // Without an id generator the record is still built, just without "event_id".
  if (ids) record.setObject(ids->eventID(), "event_id");
  record.setObject(dealPermalink, "permalink");
  record.setObject(dealID, "dealUuid");
  // A numeric order id is written as text, so 1234 becomes "1234". Other values are stored as they
  // are; calling dump() on an id that is already text would put an extra pair of quotes inside it.
  if (orderID && orderID->is_number()) {
    record.setObject(orderID->dump(), "orderId");
  } else {
    record.setObject(orderID, "orderId");
  }
  record.setObject(parentOrderID, "parentOrderUuid");
  record.setObject(optionID, "pledgeId");
  record.setObject(quantity, "quantity");
  record.setObject("purchase", "type");
  record.setObject(value, "value");
  // Added last here but first in the other two methods. The order does not matter, because "page",
  // "session" and "user" are not among the keys written above.
  addCommonObjects(record, *delegate);
  return record;
}

KXSpoorixDictionary KXSpoorixEventGenerator::createVelloxExperimentEvent(
    const std::optional<std::string>& experiment, const std::optional<std::string>& layer,
    const std::optional<std::string>& variant, std::uint64_t bucket) {
  KXSpoorixDictionary record;
  auto delegate = delegate_.lock();
  if (!delegate) return record;
  auto ids = delegate->idGenerator();

  addCommonObjects(record, *delegate);
  record.setObject(KXEventNameWithPrefix("vellox-experiment", delegate->prefixForEventName()),
                   "event_name");
  if (ids) record.setObject(ids->eventID(), "event_id");
  record.setObject(nowStamp(), "event_client_timestamp");
  record.setObject(experiment, "experiment");
  record.setObject(layer, "layer");
  record.setObject(variant, "variant");
  // Not optional, so the key is written even for bucket 0. Unlike the other two kinds, this record
  // has no "type" key.
  record.setObject(foundation::Json(bucket), "bucket");
  return record;
}
