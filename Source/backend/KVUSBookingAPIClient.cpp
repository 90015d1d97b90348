/*
 * Lists, counts and answers the merchant's booking requests and keeps the stored bookings in step
 * with the answers. Each request in an answer is first mapped to plain attributes and window
 * values, and store objects are made from these only where a booking is to be kept; the two
 * lookups that just need a yes or a date stop at the answer. A reply puts a hold on its booking
 * until its own answer arrives, and a listing that comes meanwhile neither deletes nor overwrites
 * that booking.
 */
#include "Source/backend/KVUSBookingAPIClient.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVJSON.h"
#include "Source/backend/model/KVBooking.h"
#include "Source/backend/model/KVBookingStats.h"
#include "Source/backend/model/KVBookingTimeSegment.h"
#include "Source/shell/KVError.h"
#include "Source/shell/NSDateAddon.h"

using foundation::DomainError;
using foundation::Json;

namespace {

using Attributes = KVBookingAttributes;

std::optional<foundation::Date> zDate(const Json& object, const char* key) {
  return KVJSON::utcDateForKey(object, key, KVJSON::kDateFormatZ);
}

// Gives nothing for a null table as well as for a missing key. Callers that do not need titles and
// names rely on this and pass null tables to the mapping.
std::optional<std::string> lookUp(const KVUSBookingAPIClient::Lookup* table, const std::optional<std::string>& key) {
  if (!table || !key) return std::nullopt;
  auto it = table->find(*key);
  if (it == table->end()) return std::nullopt;
  return it->second;
}

// Both parts must be present, so a request with deal "12" but no option gives no key at all
// instead of the half key "12-".
std::optional<std::string> joined(const std::optional<std::string>& first, const std::string& separator,
                                  const std::optional<std::string>& second) {
  if (!first || !second) return std::nullopt;
  return *first + separator + *second;
}

// A request of the US back end for the merchant: "v2/merchants/<U>/booking/reservation_requests".
std::shared_ptr<KVPathMaker> requestsPath(const KVAPIClient& client) {
  auto maker = client.createKVAPIPath()("v2/merchants");
  maker->appendRequiredPathComponent(client.merchantUUID(), "merchant UUID");
  maker->appendPathSegments("booking/reservation_requests");
  return maker;
}

// The requests of a period, by status and whether the merchant has seen them.
std::shared_ptr<KVPathMaker> listingPath(const KVAPIClient& client, foundation::Date from, foundation::Date until,
                                         const std::vector<std::string>& statuses, std::optional<bool> merchantSeen) {
  auto maker = requestsPath(client);
  maker->addQueryParam("from", Json(NSDateAddon::strFromZ(from)));
  maker->addQueryParam("until", Json(NSDateAddon::strFromZ(until)));
  // An empty status list and an unset merchantSeen each leave their parameter out, so they do not
  // narrow the listing. Unset differs from false, which is sent as "0".
  if (!statuses.empty()) maker->addQueryParam("statuses[]", Json(statuses));
  if (merchantSeen) maker->addQueryParam("merchant_seen", *merchantSeen ? "1" : "0");
  maker->addQueryParam("payload_version", Json(3));
  return maker;
}

// Deletes the windows of a stored booking before it gets those of a new answer.
void deleteSegmentsOf(const std::shared_ptr<KVBooking>& booking) {
  // A listing makes separate objects for the chosen, the previous and the proposed windows, even
  // when their times are equal, so all three places have to be cleared.
  if (auto selected = booking->selectedTimeSegment()) selected->deleteEntity();
  if (auto previous = booking->previousTimeSegment()) previous->deleteEntity();
  for (const auto& segment : booking->timeSegments()) {
    if (!segment->isDeleted()) segment->deleteEntity();
  }
}

// The stored bookings of a period that the answer no longer lists go; so do their windows, which
// nothing would reach any more. One it still lists stays the same object, filled again from the
// answer: whoever holds it (the merchant's bookings, which the pending list reads, or a screen)
// keeps it, however many listings of the period come meanwhile.
void deleteBookingsOfPeriod(foundation::Date from, foundation::Date until, const std::set<std::string>& listed) {
  for (const auto& booking : KVBooking::findAll()) {
    const auto date = booking->sortingDate();
    // Both ends belong to the period: a booking that sorts exactly at from or until can be
    // deleted. One without a sorting date cannot be placed in a period and stays.
    if (!date || *date < from || *date > until) continue;
    const std::string identifier = booking->identifier().value_or("");
    if (listed.count(identifier)) continue;
    // A booking whose reply is still open is newer here than in the answer: it stays until the
    // reply's answer settles it.
    if (KVBookingAPIClient::isBookingHeld(identifier)) continue;
    // The windows go first, while the booking still leads to them.
    deleteSegmentsOf(booking);
    booking->deleteEntity();
  }
}

// The stored booking of an answer's request when a reply of the merchant holds it.
std::shared_ptr<KVBooking> heldBooking(const store::Dictionary& attributes) {
  const auto it = attributes.find(Attributes::identifier());
  const std::string* identifier = it == attributes.end() ? nullptr : it->second.asString();
  if (!identifier || !KVBookingAPIClient::isBookingHeld(*identifier)) return nullptr;
  // A hold alone is not enough. If the held booking is not in the store, or is deleted there, the
  // result is null and the listing stores the request like the others.
  auto stored = KVBooking::fetchWithIdentifier(*identifier);
  return stored && !stored->isDeleted() ? stored : nullptr;
}

}  // namespace

// MARK: Requests

KVAPIClient::Task KVUSBookingAPIClient::getBookingsStatsWithOnCompletion(StatsCompletion completion) {
  auto maker = requestsPath(*this);
  maker->appendPathComponent(std::string("stats"));
  return GET(
      maker,
      KVClientSupport::onObjectAnswer(completion, [](const Json& answer, const StatsCompletion& completion) {
        // No identifier: every answer makes new counters, which replace the earlier ones (they
        // would otherwise stay in the store for the process life).
        KVBookingStats::deleteAll();
        completion(KVBookingStats::persistManagedObjectWithDictionary(bookingStatsDictFromBookingResponse(answer), true),
                   std::nullopt);
      }),
      KVClientSupport::onFailure(shared_from_this(), completion));
}

// Goes through the answer twice. The first pass collects the identifiers, so that the deletion can
// spare the bookings still listed; the second maps and stores each request. The completion gets
// the bookings in answer order, held ones included, so the result can show a state that differs
// from the answer.
KVAPIClient::Task KVUSBookingAPIClient::getBookingsFrom(foundation::Date from, foundation::Date until,
                                                        const std::vector<std::string>& statuses,
                                                        std::optional<bool> merchantSeen,
                                                        BookingsCompletion completion) {
  auto maker = listingPath(*this, from, until, statuses, merchantSeen);
  return GET(
      maker,
      KVClientSupport::onObjectAnswer(completion, [from, until](const Json& answer, const BookingsCompletion& completion) {
        // The answer is the whole period: what it no longer holds is gone.
        std::set<std::string> listed;
        for (const auto& request : KVClientSupport::arrayForKey(answer, "reservation_requests")) {
          if (auto identifier = KVClientSupport::nonEmptyString(request, "id")) listed.insert(*identifier);
        }
        deleteBookingsOfPeriod(from, until, listed);
        // Deal titles and customer names stand beside the requests in the answer, not inside them.
        // Both tables are built once and then serve the mapping of each request.
        const Lookup titles = bookingComposedDealDataFromBookingResponse(answer);
        const Lookup names = bookingComposedConsumerDataFromBookingResponse(answer);
        Bookings bookings;
        for (const auto& request : KVClientSupport::arrayForKey(answer, "reservation_requests")) {
          // Without an identifier a request could not be answered nor told from the others.
          if (!KVClientSupport::nonEmptyString(request, "id")) continue;
          const BookingMapping mapping = bookingDictFromBookingResponse(request, &titles, &names);
          if (auto held = heldBooking(mapping.attributes)) {
            // The merchant's reply is newer than this answer: the stored booking stays as it is.
            if (std::find(bookings.begin(), bookings.end(), held) == bookings.end()) bookings.push_back(held);
            continue;
          }
          auto booking = KVBooking::persistManagedObjectWithDictionary(mapping.attributes, false);
          // A booking that was already stored still has the windows of an earlier answer. They are
          // deleted before the setters below replace the links, because afterwards nothing would
          // lead to them.
          deleteSegmentsOf(booking);
          std::vector<std::shared_ptr<KVBookingTimeSegment>> segments;
          for (const auto& values : mapping.timeSegments) segments.push_back(makeSegment(values));
          booking->setTimeSegments(segments);
          // When the request has no chosen window the link is set to null, so that it does not
          // keep pointing to the window just deleted. The same holds for the previous window
          // below.
          booking->setSelectedTimeSegment(mapping.selectedTimeSegment ? makeSegment(*mapping.selectedTimeSegment)
                                                                      : nullptr);
          booking->setPreviousTimeSegment(mapping.previousTimeSegment ? makeSegment(*mapping.previousTimeSegment)
                                                                      : nullptr);
          // If the answer lists the same request twice and both lead to one stored object, the
          // result still holds it once.
          if (std::find(bookings.begin(), bookings.end(), booking) == bookings.end()) bookings.push_back(booking);
        }
        // makeSegment saves as it goes, but the last links are set after its last call, and an
        // answer without windows never reaches it. This save covers both cases, and the deletions
        // too.
        KVManagedObject::persistContext();
        completion(std::move(bookings), std::nullopt);
      }),
      KVClientSupport::onFailure(shared_from_this(), completion));
}

// Asks for the same listing as getBookingsFrom but leaves the store alone, so stored bookings
// outside the answer are not removed. A booking that is not listed completes with false and no
// error; a failed request takes the failure path, so the two can be told apart.
KVAPIClient::Task KVUSBookingAPIClient::findBookingFrom(foundation::Date from, foundation::Date until,
                                                        const std::vector<std::string>& statuses,
                                                        std::optional<bool> merchantSeen, const std::string& bookingId,
                                                        FoundCompletion completion) {
  auto maker = listingPath(*this, from, until, statuses, merchantSeen);
  return GET(
      maker,
      KVClientSupport::onObjectAnswer(completion, [bookingId](const Json& answer, const FoundCompletion& completion) {
        bool listed = false;
        for (const auto& request : KVClientSupport::arrayForKey(answer, "reservation_requests")) {
          if (KVClientSupport::nonEmptyString(request, "id") == bookingId) listed = true;
        }
        completion(listed, std::nullopt);
      }),
      KVClientSupport::onFailure(shared_from_this(), completion));
}

// The period starts now and runs 90 days ahead. Only requests the merchant has not seen are asked
// for, and the task is not handed back, so the caller cannot cancel the request through it.
void KVUSBookingAPIClient::getPendingBookingsLast90DaysWithOnCompletion(BookingsCompletion completion) {
  const auto now = foundation::Date::now();
  getBookingsFrom(now, NSDateAddon::dateByAddingCalendarDays(now, 90),
                  {KVBooking::kStatusRequested, KVBooking::kStatusUserDeclined}, false, std::move(completion));
}

// Covers one calendar day from the given date. The unset merchantSeen asks for seen and unseen
// bookings alike, and requests that still wait for an answer are not among the statuses.
KVAPIClient::Task KVUSBookingAPIClient::getCalendarBookings24HoursFrom(foundation::Date date,
                                                                       BookingsCompletion completion) {
  return getBookingsFrom(date, NSDateAddon::dateByAddingCalendarDays(date, 1),
                         {KVBooking::kStatusUserDeclined, KVBooking::kStatusMerchantDeclined, KVBooking::kStatusConfirmed},
                         std::nullopt, std::move(completion));
}

// Finds the earliest start among the calendar's bookings without storing them. If no booking
// starts within the period, the completion gets no date and no error.
KVAPIClient::Task KVUSBookingAPIClient::getFirstCalendarReservationFrom(foundation::Date from, foundation::Date until,
                                                                        FirstCompletion completion) {
  auto maker = listingPath(*this, from, until,
                           {KVBooking::kStatusUserDeclined, KVBooking::kStatusMerchantDeclined, KVBooking::kStatusConfirmed},
                           std::nullopt);
  return GET(
      maker,
      KVClientSupport::onObjectAnswer(completion, [from, until](const Json& answer, const FirstCompletion& completion) {
        std::optional<foundation::Date> first;
        for (const auto& request : KVClientSupport::arrayForKey(answer, "reservation_requests")) {
          // Only the dates matter here, so the lookup tables are left out.
          const BookingMapping mapping = bookingDictFromBookingResponse(request, nullptr, nullptr);
          // As a stored booking sorts: the chosen window's start, else the earliest one.
          std::optional<foundation::Date> start;
          if (mapping.selectedTimeSegment) start = mapping.selectedTimeSegment->startDate;
          if (!start) {
            const auto earliest = mapping.attributes.find(Attributes::earliestDate());
            if (earliest != mapping.attributes.end() && earliest->second.asDate()) start = *earliest->second.asDate();
          }
          // The period is checked again on the start itself, both ends included. With a period
          // from 9:00 to 18:00 and starts at 8:00, 11:00 and 10:00, the first is skipped, 11:00 is
          // taken and 10:00 then replaces it.
          if (!start || *start < from || *start > until) continue;
          if (!first || *start < *first) first = start;
        }
        completion(first, std::nullopt);
      }),
      KVClientSupport::onFailure(shared_from_this(), completion));
}

// Sends the merchant's reply and merges the answer into the stored booking. The stored booking is
// not changed beforehand, so a failed reply leaves nothing to undo here.
void KVUSBookingAPIClient::modifyBooking(const std::shared_ptr<KVBooking>& booking, int action,
                                         const std::optional<Json>& params, BookingCompletion completion) {
  // The caller's parameters are copied first and the action writes its key afterwards, so the
  // action wins over a "status" or "merchant_seen" among them. An action outside the three sends
  // the parameters as they are.
  Json body = params && params->is_object() ? *params : Json::object();
  switch (action) {
    case kActionConfirm: body["status"] = KVBooking::kStatusConfirmed; break;
    case kActionDecline: body["status"] = KVBooking::kStatusMerchantDeclined; break;
    // The back end reads the text, not a boolean.
    case kActionMarkAsSeen: body["merchant_seen"] = "true"; break;
    default: break;
  }
  auto maker = requestsPath(*this);
  const std::optional<std::string> identifier = booking ? booking->identifier() : std::nullopt;
  maker->appendRequiredPathComponent(identifier, "booking identifier");
  auto self = shared_from_this();
  // While the reply is on its way a listing must not put the old state back; the answer settles
  // it. The hold ends before the caller hears the answer (who may hold it on).
  const std::string held = identifier.value_or("");
  // The hold has to be in place before the PUT is sent, since a listing may be answered at any
  // moment while the reply is open.
  holdBooking(held);
  auto answered =
      KVClientSupport::onObjectAnswer(completion, [](const Json& answer, const BookingCompletion& completion) {
        // Attributes only, merged: the windows and the looked-up names stay as they were.
        const BookingMapping mapping = bookingDictFromBookingResponse(answer, nullptr, nullptr);
        completion(KVBooking::persistManagedObjectWithDictionary(mapping.attributes, false, 1), std::nullopt);
      });
  // Both handlers release the hold as their first step. A path that left it out would keep later
  // listings from updating or deleting this booking.
  PUT(
      maker, JSONparameters{body},
      [held, answered](const Task& task, const std::optional<Json>& response) {
        releaseBooking(held);
        answered(task, response);
      },
      [self, completion, held](const Task& task, const DomainError& error) {
        // The failure handler releases the hold even without a completion; the check for one comes
        // only afterwards.
        releaseBooking(held);
        self->logError(error, task);
        if (!completion) return;
        const long status = statusCodeOfTask(task);
        // The status decides which error the caller sees: 503 gives 11000, a conflict (409) gives
        // 12000, and another status below 500, such as 404, gives 13000. The original error is
        // passed along with the code.
        const long code = status >= 500 ? 11000 : status == 409 ? 12000 : 13000;
        completion(nullptr, KVError::errorWithCode(code, error));
      });
}

// MARK: Mappings

std::optional<KVUSBookingAPIClient::SegmentValues> KVUSBookingAPIClient::segmentValuesFromResponse(const Json& response) {
  // Something that is not an object counts as no window at all. An object without dates is still a
  // window, with empty dates and, if the duration is missing too, a duration of 0.
  if (!response.is_object()) return std::nullopt;
  return SegmentValues{zDate(response, "start_datetime"), zDate(response, "end_datetime"),
                       KVJSON::longLongForKey(response, "duration", 0)};
}

// Each call makes a new stored object, even for values seen before, so the caller has to delete
// the windows it replaces.
std::shared_ptr<KVBookingTimeSegment> KVUSBookingAPIClient::makeSegment(const SegmentValues& values) {
  auto segment = KVBookingTimeSegment::createEntity();
  segment->setStartDate(values.startDate);
  segment->setEndDate(values.endDate);
  segment->setDuration(values.duration);
  KVManagedObject::persistContext();
  return segment;
}

std::shared_ptr<KVBookingTimeSegment> KVUSBookingAPIClient::bookingTimeSegmentFromResponse(const Json& response) {
  const auto values = segmentValuesFromResponse(response);
  return values ? makeSegment(*values) : nullptr;
}

// Turns one request into attributes and window values without touching the store. That lets the
// listing, the reply and the search for the first reservation share it, and lets the listing drop
// a request after mapping when its booking is held.
KVUSBookingAPIClient::BookingMapping KVUSBookingAPIClient::bookingDictFromBookingResponse(
    const Json& response, const Lookup* composedDealDict, const Lookup* composedConsumerDict) {
  BookingMapping mapping;

  // Status: a new request replacing an unseen confirmed or customer-cancelled one is a
  // reschedule; one that expires soon is urgent whatever it was.
  std::optional<std::string> status = KVClientSupport::nonEmptyString(response, "status");
  const auto previous = KVJSON::dictionaryForKey(response, "previous_request");
  // For example, a "requested" one whose previous request was confirmed and not yet seen becomes a
  // reschedule. If the merchant has seen the previous one, the status stays as the back end sent
  // it.
  if (previous && status == KVBooking::kStatusRequested && !KVJSON::boolForKey(*previous, "merchant_seen", false)) {
    const auto previousStatus = KVJSON::stringForKey(*previous, "status");
    if (previousStatus == KVBooking::kStatusConfirmed || previousStatus == KVBooking::kStatusUserDeclined) {
      status = KVBooking::kStatusReschedule;
      // The previous window is kept only for a reschedule, where the old time can be set against
      // the new one.
      if (previous->contains("selected_segment")) {
        mapping.previousTimeSegment = segmentValuesFromResponse((*previous)["selected_segment"]);
      }
    }
  }
  // This check comes last so that it wins. A reschedule that expires soon ends up urgent, but its
  // previous window stays in the mapping.
  if (KVJSON::boolForKey(response, "expires_soon", false)) status = KVBooking::kStatusUrgent;

  // The earliest proposed start; a missing start never wins, equal starts keep the first.
  std::optional<foundation::Date> earliest;
  for (const auto& element : KVClientSupport::arrayForKey(response, "possible_segments")) {
    const auto values = segmentValuesFromResponse(element);
    if (!values) continue;
    // Starts of 14:00, none and 10:00 give 10:00. The window without a start is still added to the
    // list below; it just has no say in the earliest date.
    if (values->startDate && (!earliest || *values->startDate < *earliest)) earliest = values->startDate;
    mapping.timeSegments.push_back(*values);
  }
  if (response.is_object() && response.contains("selected_segment")) {
    mapping.selectedTimeSegment = segmentValuesFromResponse(response["selected_segment"]);
  }

  // The merchant's question: the first additional attribute of type "question".
  std::optional<std::string> questionTitle;
  std::optional<std::string> questionAnswer;
  // The question's text is the attribute's "label", while the answer stands in the request itself,
  // under the key that the attribute's "name" gives. With the name "allergies", the answer is read
  // from the request's own "allergies" entry. Further questions are ignored.
  for (const auto& attribute : KVClientSupport::arrayForKey(response, "additional_attributes")) {
    if (KVJSON::stringForKey(attribute, "type") != std::optional<std::string>("question")) continue;
    questionTitle = KVJSON::stringForKey(attribute, "label");
    if (const auto name = KVJSON::stringForKey(attribute, "name")) questionAnswer = KVJSON::stringForKey(response, *name);
    break;
  }

  const auto userId = KVJSON::stringForKey(response, "user_id");
  // Either flag alone is enough to make the booking tentative.
  const bool tentative =
      KVJSON::boolForKey(response, "multi_window", false) || KVJSON::boolForKey(response, "tentative_window", false);
  // The keys joined here must match those the two lookup builders below make: deal "12" with
  // option "7" is looked up as "12-7", and user "55" as "55-first" and "55-last". Party size,
  // status and the two flags have defaults, so they are present even when the answer lacks them.
  store::Dictionary values{
      {Attributes::identifier(), NullIfNil(KVJSON::stringForKey(response, "id"))},
      {Attributes::dealTitle(),
       NullIfNil(lookUp(composedDealDict, joined(KVJSON::stringForKey(response, "deal_id"), "-",
                                                 KVJSON::stringForKey(response, "option_id"))))},
      {Attributes::firstName(), NullIfNil(lookUp(composedConsumerDict, joined(userId, "", std::string("-first"))))},
      {Attributes::lastName(), NullIfNil(lookUp(composedConsumerDict, joined(userId, "", std::string("-last"))))},
      {Attributes::expirationDate(), NullIfNil(zDate(response, "expires_at"))},
      {Attributes::merchantSeen(), store::Value(KVJSON::boolForKey(response, "merchant_seen", false))},
      {Attributes::partySize(), KVJSON::numberForKey(response, "party_size", store::Value(0)).value()},
      {Attributes::phoneNumber(), NullIfNil(KVJSON::stringForKey(response, "phone_number"))},
      {Attributes::status(), status.value_or(KVBooking::kStatusUnknown)},
      {Attributes::duration(), NullIfNil(KVJSON::numberForKey(response, "service_duration"))},
      {Attributes::isTentative(), store::Value(tentative)},
      {Attributes::question1Answer(), NullIfNil(questionAnswer)},
      {Attributes::question1Title(), NullIfNil(questionTitle)},
      {Attributes::earliestDate(), NullIfNil(earliest)},
  };
  // Values the answer lacks are taken out instead of being stored as null. The merge after a reply
  // needs this: its mapping has no title or names, and the stored ones must survive.
  mapping.attributes = KVJSON::dictionaryRemovingEmptyEntries(values);
  return mapping;
}

// Makes one entry for each option that has both an identifier and a title, since a request names a
// deal together with an option. If a pair occurs twice, the later title wins.
KVUSBookingAPIClient::Lookup KVUSBookingAPIClient::bookingComposedDealDataFromBookingResponse(const Json& response) {
  Lookup titles;
  const Json& entities = KVClientSupport::objectForKey(response, "external_entities");
  for (const auto& deal : KVClientSupport::arrayForKey(entities, "deals")) {
    const auto dealId = KVJSON::stringForKey(deal, "id");
    if (!dealId) continue;
    for (const auto& option : KVClientSupport::arrayForKey(deal, "options")) {
      const auto optionId = KVJSON::stringForKey(option, "id");
      const auto title = KVJSON::stringForKey(option, "title");
      if (optionId && title) titles[*dealId + "-" + *optionId] = *title;
    }
  }
  return titles;
}

// First and last name get separate entries, so a customer with only one of them still shows that
// one. The "consumer_id" here is what a request calls "user_id".
KVUSBookingAPIClient::Lookup KVUSBookingAPIClient::bookingComposedConsumerDataFromBookingResponse(const Json& response) {
  Lookup names;
  const Json& entities = KVClientSupport::objectForKey(response, "external_entities");
  for (const auto& user : KVClientSupport::arrayForKey(entities, "users")) {
    const auto consumerId = KVJSON::stringForKey(user, "consumer_id");
    if (!consumerId) continue;
    if (const auto first = KVJSON::stringForKey(user, "first_name")) names[*consumerId + "-first"] = *first;
    if (const auto last = KVJSON::stringForKey(user, "last_name")) names[*consumerId + "-last"] = *last;
  }
  return names;
}

// A counter missing from the answer is left out instead of being set to 0, so a missing figure is
// not passed off as a count of none.
store::Dictionary KVUSBookingAPIClient::bookingStatsDictFromBookingResponse(const Json& response) {
  store::Dictionary values{
      {KVBookingStatsAttributes::canceled(), NullIfNil(KVJSON::numberForKey(response, "canceled"))},
      {KVBookingStatsAttributes::urgent(), NullIfNil(KVJSON::numberForKey(response, "urgent"))},
      // The back end's "pending" requests are the ones waiting for an answer.
      {KVBookingStatsAttributes::requested(), NullIfNil(KVJSON::numberForKey(response, "pending"))},
      {KVBookingStatsAttributes::confirmed(), NullIfNil(KVJSON::numberForKey(response, "confirmed"))},
  };
  return KVJSON::dictionaryRemovingEmptyEntries(values);
}
