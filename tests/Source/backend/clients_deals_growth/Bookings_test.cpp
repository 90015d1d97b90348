#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVBookingAPIClient.h"
#include "Source/backend/KVJSON.h"
#include "Source/backend/KVEMEABookingAPIClient.h"
#include "Source/backend/KVUSBookingAPIClient.h"
#include "Source/backend/model/KVBooking.h"
#include "Source/backend/model/KVBookingStats.h"
#include "Source/backend/model/KVBookingTimeSegment.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/shell/KVError.h"
#include "Source/shell/NSDateAddon.h"
#include "platform/foundation/RunLoop.h"
#include "sandbox/DemoData.h"
#include "tests/Source/backend/clients_deals_growth/ClientTestSupport.h"

namespace {

using foundation::Date;
using foundation::Json;
using Bookings = KVBookingAPIClient::Bookings;

const std::string kRequestsPath = std::string("v2/merchants/") + kUSMerchantUUID + "/booking/reservation_requests";

Json segment(const std::string& start, const std::string& end, int duration = 3600) {
  return {{"start_datetime", start}, {"end_datetime", end}, {"duration", duration}};
}

class BookingClientTest : public ClientFamilyTest {
 protected:
  Outcome<Bookings> bookingsFrom(Date from, Date until, const std::vector<std::string>& statuses,
                                 std::optional<bool> seen) {
    // Shared with the answer: one that comes after the wait gave up writes it, not a finished call.
    auto outcome = std::make_shared<Outcome<Bookings>>();
    auto task = KVAPI::bookingClient()->getBookingsFrom(from, until, statuses, seen, [outcome](const auto& bookings, const auto& error) {
      ++outcome->calls;
      if (bookings) outcome->result = *bookings;
      outcome->error = error;
    });
    EXPECT_TRUE(task);
    EXPECT_TRUE(waitFor([&] { return outcome->done(); }));
    return *outcome;
  }
  Outcome<std::shared_ptr<KVBooking>> modify(const std::shared_ptr<KVBooking>& booking, int action,
                                             const std::optional<Json>& params = std::nullopt) {
    auto outcome = std::make_shared<Outcome<std::shared_ptr<KVBooking>>>();
    KVAPI::bookingClient()->modifyBooking(booking, action, params, [outcome](const auto& changed, const auto& error) {
      ++outcome->calls;
      outcome->result = changed;
      outcome->error = error;
    });
    EXPECT_TRUE(waitFor([&] { return outcome->done(); }));
    return *outcome;
  }
  // The requests of a scripted list answer, for the status and mapping cases.
  Outcome<Bookings> listAnswering(const Json& requests, const Json& entities = Json::object()) {
    answerOnce("GET", kRequestsPath, {{"reservation_requests", requests}, {"external_entities", entities}});
    return bookingsFrom(Date::now(), Date::now().addingTimeInterval(86400), {}, std::nullopt);
  }
  // The wide period that holds every demo request.
  static Date periodStart() { return Date::now().addingTimeInterval(-30 * 86400.0); }
  static Date periodEnd() { return Date::now().addingTimeInterval(60 * 86400.0); }

  static std::shared_ptr<KVBooking> find(const Bookings& bookings, const std::string& identifier) {
    for (const auto& booking : bookings) {
      if (booking->identifier() == identifier) return booking;
    }
    return nullptr;
  }
};

TEST_F(BookingClientTest, StatusDerivation) {
  logInUS();
  const Json selected = segment("2030-05-02T10:00:00Z", "2030-05-02T11:00:00Z");
  auto request = [&](const std::string& id, const Json& fields) {
    Json object = {{"id", id}, {"possible_segments", Json::array({segment("2030-05-01T10:00:00Z", "2030-05-01T11:00:00Z")})}};
    for (const auto& [key, value] : fields.items()) object[key] = value;
    return object;
  };
  const struct {
    const char* name;
    Json fields;
    std::string status;
    bool previousSegment;
  } cases[] = {
      {"requested", {{"status", "requested"}}, "requested", false},
      {"unseen confirmed before",
       {{"status", "requested"},
        {"previous_request", {{"merchant_seen", false}, {"status", "confirmed"}, {"selected_segment", selected}}}},
       "reschedule", true},
      {"unseen cancelled before",
       {{"status", "requested"}, {"previous_request", {{"status", "user_declined"}, {"selected_segment", selected}}}},
       "reschedule", true},
      {"seen confirmed before",
       {{"status", "requested"},
        {"previous_request", {{"merchant_seen", true}, {"status", "confirmed"}, {"selected_segment", selected}}}},
       "requested", false},
      {"declined by the merchant before",
       {{"status", "requested"}, {"previous_request", {{"merchant_seen", false}, {"status", "merchant_declined"}}}},
       "requested", false},
      {"confirmed with a previous request",
       {{"status", "confirmed"}, {"previous_request", {{"merchant_seen", false}, {"status", "confirmed"}}}},
       "confirmed", false},
      {"expires soon", {{"status", "requested"}, {"expires_soon", true}}, "urgent", false},
      {"urgent reschedule",
       {{"status", "requested"},
        {"expires_soon", true},
        {"previous_request", {{"merchant_seen", false}, {"status", "confirmed"}, {"selected_segment", selected}}}},
       "urgent", true},
      {"no status", Json::object(), "unknown", false},
      {"empty status", {{"status", ""}}, "unknown", false},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    const auto outcome = listAnswering(Json::array({request("rr-status", entry.fields)}));
    ASSERT_FALSE(outcome.error);
    ASSERT_EQ(outcome.result.size(), 1u);
    const auto& booking = outcome.result.front();
    EXPECT_EQ(booking->status(), entry.status);
    ASSERT_EQ(booking->previousTimeSegment() != nullptr, entry.previousSegment);
    if (entry.previousSegment) {
      EXPECT_EQ(booking->previousTimeSegment()->startDate()->description(), "2030-05-02 10:00:00 +0000");
      EXPECT_EQ(booking->previousTimeSegment()->duration(), 3600);
    }
  }
}

TEST_F(BookingClientTest, RequestMapping) {
  logInUS();
  const Json request = {
      {"id", "rr-map"},
      {"deal_id", "deal-1"},
      {"option_id", "opt-2"},
      {"user_id", "c-1"},
      {"expires_at", "2030-04-30T18:00:00Z"},
      {"party_size", 3},
      {"phone_number", "+1 555 0100"},
      {"status", "requested"},
      {"service_duration", 5400},
      {"multi_window", false},
      {"tentative_window", true},
      {"additional_attributes", Json::array({{{"type", "notice"}, {"name", "policy"}, {"label", "Policy"}},
                                             {{"type", "question"}, {"name", "allergies"}, {"label", "Any allergies?"}},
                                             {{"type", "question"}, {"name", "other"}, {"label", "Second question"}}})},
      {"allergies", "Nuts"},
      {"policy", "Read it"},
      {"possible_segments", Json::array({segment("2030-05-01T14:00:00Z", "2030-05-01T15:00:00Z"),
                                         segment("2030-05-01T10:00:00Z", "2030-05-01T11:00:00Z"),
                                         segment("2030-05-01T12:00:00Z", "2030-05-01T13:00:00Z")})},
      {"selected_segment", segment("2030-05-01T12:00:00Z", "2030-05-01T13:30:00Z", 5400)},
  };
  const Json entities = {
      {"deals", Json::array({{{"id", "deal-1"},
                              {"options", Json::array({{{"id", "opt-1"}, {"title", "One"}}, {{"id", "opt-2"}, {"title", "Two"}}})}}})},
      {"users", Json::array({{{"consumer_id", "c-1"}, {"first_name", "Dana"}, {"last_name", "Whitfield"}}})},
  };
  const auto outcome = listAnswering(Json::array({request, {{"title", "no identifier"}}}), entities);
  ASSERT_FALSE(outcome.error);
  ASSERT_EQ(outcome.result.size(), 1u);
  const auto& booking = outcome.result.front();
  EXPECT_EQ(booking->dealTitle(), "Two");
  EXPECT_EQ(booking->firstName(), "Dana");
  EXPECT_EQ(booking->lastName(), "Whitfield");
  EXPECT_EQ(booking->oneLineName(), "Dana Whitfield");
  EXPECT_EQ(booking->expirationDate()->description(), "2030-04-30 18:00:00 +0000");
  EXPECT_FALSE(booking->merchantSeenValue());
  EXPECT_EQ(booking->partySize(), 3);
  EXPECT_EQ(booking->phoneNumber(), "+1 555 0100");
  EXPECT_EQ(booking->duration(), 5400);
  EXPECT_TRUE(booking->isTentativeValue());
  EXPECT_EQ(booking->question1Title(), "Any allergies?");
  EXPECT_EQ(booking->question1Answer(), "Nuts");
  // The earliest of 14:00, 10:00 and 12:00.
  EXPECT_EQ(booking->earliestDate()->description(), "2030-05-01 10:00:00 +0000");
  EXPECT_EQ(booking->timeSegments().size(), 3u);
  ASSERT_TRUE(booking->selectedTimeSegment());
  EXPECT_EQ(booking->selectedTimeSegment()->endDate()->description(), "2030-05-01 13:30:00 +0000");
  EXPECT_EQ(booking->sortingDate()->description(), "2030-05-01 12:00:00 +0000");
  EXPECT_FALSE(booking->previousTimeSegment());
}

TEST_F(BookingClientTest, ListQueriesOfEachCaller) {
  logInUS();
  const Date from = Date::now();
  bookingsFrom(from, from.addingTimeInterval(3600), {}, std::nullopt);
  auto request = onlyRequest("GET", kRequestsPath);
  EXPECT_EQ(queryKeys(request), (std::vector<std::string>{"from", "payload_version", "until"}));
  EXPECT_EQ(request.queryValue("from"), NSDateAddon::strFromZ(from));
  EXPECT_EQ(request.queryValue("until"), NSDateAddon::strFromZ(from.addingTimeInterval(3600)));
  EXPECT_EQ(request.queryValue("payload_version"), "3");

  sandbox().clearRequests();
  auto done = std::make_shared<bool>(false);
  KVAPI::bookingClient()->getPendingBookingsLast90DaysWithOnCompletion([done](const auto&, const auto& error) {
    EXPECT_FALSE(error);
    *done = true;
  });
  ASSERT_TRUE(waitFor([&] { return *done; }));
  request = onlyRequest("GET", kRequestsPath);
  EXPECT_EQ(queryKeys(request), (std::vector<std::string>{"from", "merchant_seen", "payload_version", "statuses[]", "until"}));
  EXPECT_EQ(request.queryValues("statuses[]"), (std::vector<std::string>{"requested", "user_declined"}));
  EXPECT_EQ(request.queryValue("merchant_seen"), "0");
  const auto start = NSDateAddon::strFromZ(Date::now());
  EXPECT_EQ(request.queryValue("from")->substr(0, 13), start.substr(0, 13));
  auto wireDate = [](const std::optional<std::string>& text) {
    return KVJSON::utcDateForKey(Json{{"d", text.value_or("")}}, "d", KVJSON::kDateFormatZ).value_or(Date());
  };
  const double span = wireDate(request.queryValue("until")).timeIntervalSince(wireDate(request.queryValue("from")));
  EXPECT_NEAR(span, 90 * 86400.0, 3600.0);  // 90 calendar days (a change of daylight saving time at most)

  sandbox().clearRequests();
  done = std::make_shared<bool>(false);
  const Date day = Date::now();
  auto task = KVAPI::bookingClient()->getCalendarBookings24HoursFrom(day, [done](const auto&, const auto& error) {
    EXPECT_FALSE(error);
    *done = true;
  });
  EXPECT_TRUE(task);
  ASSERT_TRUE(waitFor([&] { return *done; }));
  request = onlyRequest("GET", kRequestsPath);
  EXPECT_EQ(queryKeys(request), (std::vector<std::string>{"from", "payload_version", "statuses[]", "until"}));
  EXPECT_EQ(request.queryValues("statuses[]"),
            (std::vector<std::string>{"user_declined", "merchant_declined", "confirmed"}));
  EXPECT_EQ(request.queryValue("from"), NSDateAddon::strFromZ(day));
  EXPECT_EQ(request.queryValue("until"), NSDateAddon::strFromZ(NSDateAddon::dateByAddingCalendarDays(day, 1)));

  sandbox().clearRequests();
  bookingsFrom(from, from.addingTimeInterval(3600), {"confirmed"}, true);
  EXPECT_EQ(onlyRequest("GET", kRequestsPath).queryValue("merchant_seen"), "1");
}

TEST_F(BookingClientTest, AListReplacesThePeriodItCovers) {
  logInUS();
  const auto first = bookingsFrom(periodStart(), periodEnd(), {}, std::nullopt);
  ASSERT_FALSE(first.error);
  EXPECT_EQ(first.result.size(), 17u);
  EXPECT_EQ(KVBooking::findAll().size(), 17u);
  // Every request of the demo is there, with the derived statuses.
  EXPECT_EQ(find(first.result, "rr-10001-03")->status(), "urgent");
  EXPECT_EQ(find(first.result, "rr-10001-04")->status(), "reschedule");
  EXPECT_EQ(find(first.result, "rr-10001-05")->status(), "requested");
  EXPECT_EQ(find(first.result, "rr-10001-01")->dealTitle(), "Three-hour class for one");
  EXPECT_EQ(find(first.result, "rr-10001-01")->firstName(), "Dana");
  const auto segmentsAfterFirst = KVBookingTimeSegment::findAll().size();

  // A booking outside the next period stays; one the answer no longer holds goes.
  auto outside = KVBooking::createEntity();
  outside->setIdentifier(std::string("rr-outside"));
  outside->setEarliestDate(periodEnd().addingTimeInterval(86400));
  sandbox().data().update([](Json& all) {
    auto& list = all["bookings"];
    for (auto it = list.begin(); it != list.end(); ++it) {
      if ((*it)["id"] == "rr-10001-02") {
        list.erase(it);
        break;
      }
    }
  });
  const auto second = bookingsFrom(periodStart(), periodEnd(), {}, std::nullopt);
  ASSERT_FALSE(second.error);
  EXPECT_EQ(second.result.size(), 16u);
  EXPECT_FALSE(KVBooking::fetchWithIdentifier(std::string("rr-10001-02")));
  EXPECT_TRUE(KVBooking::fetchWithIdentifier(std::string("rr-outside")));
  EXPECT_EQ(KVBooking::findAll().size(), 17u);
  // The windows are made anew: no window of the first answer is left behind.
  EXPECT_EQ(KVBookingTimeSegment::findAll().size(), segmentsAfterFirst - 3);  // rr-10001-02 had three windows
  for (const auto& segment : KVBookingTimeSegment::findAll()) {
    EXPECT_TRUE(segment->booking() || segment->selectedBooking() || segment->previousBooking());
  }
}

// Whoever holds a stored request (the merchant's bookings, which the pending list reads; a
// screen) keeps it across another listing of its period: one the answer still lists stays the
// same object, its values and windows those of the new answer.
TEST_F(BookingClientTest, AListKeepsEachRequestItStillListsAsTheSameStoredObject) {
  logInUS();
  const auto first = bookingsFrom(periodStart(), periodEnd(), {}, std::nullopt);
  ASSERT_FALSE(first.error);
  auto merchant = KVMerchant::createEntity();
  merchant->setBookings(first.result);
  auto kept = find(first.result, "rr-10001-05");
  auto dropped = find(first.result, "rr-10001-02");
  ASSERT_TRUE(kept && dropped);
  const auto windowsBefore = kept->timeSegments();
  ASSERT_FALSE(windowsBefore.empty());
  sandbox().data().update([](Json& all) {
    auto& list = all["bookings"];
    for (auto it = list.begin(); it != list.end();) {
      if ((*it)["id"] == "rr-10001-05") (*it)["phoneNumber"] = "+1 312 555 0199";
      it = (*it)["id"] == "rr-10001-02" ? list.erase(it) : it + 1;
    }
  });
  const auto second = bookingsFrom(periodStart(), periodEnd(), {}, std::nullopt);
  ASSERT_FALSE(second.error);
  EXPECT_EQ(second.result.size(), first.result.size() - 1);
  for (const auto& booking : second.result) {
    SCOPED_TRACE(booking->identifier().value_or(""));
    EXPECT_EQ(find(first.result, booking->identifier().value_or("")), booking);
    EXPECT_FALSE(booking->isDeleted());
    EXPECT_EQ(booking->merchant(), merchant);
  }
  EXPECT_EQ(merchant->bookings().size(), second.result.size());
  EXPECT_EQ(kept->phoneNumber(), "+1 312 555 0199");
  // Its windows are the new answer's.
  ASSERT_EQ(kept->timeSegments().size(), windowsBefore.size());
  for (const auto& window : windowsBefore) EXPECT_TRUE(window->isDeleted());
  EXPECT_TRUE(dropped->isDeleted());
  EXPECT_FALSE(KVBooking::fetchWithIdentifier(std::string("rr-10001-02")));
}

TEST_F(BookingClientTest, ConfirmingAndDecliningChangeTheStatus) {
  logInUS();
  const auto list = bookingsFrom(periodStart(), periodEnd(), {}, std::nullopt);
  auto booking = find(list.result, "rr-10001-01");
  ASSERT_TRUE(booking);
  const auto windows = booking->timeSegments().size();

  const auto confirmed = modify(booking, KVBookingAPIClient::kActionConfirm, Json{{"status", "requested"}, {"note", "x"}});
  ASSERT_FALSE(confirmed.error);
  EXPECT_EQ(confirmed.result, booking);
  EXPECT_EQ(booking->status(), "confirmed");
  EXPECT_EQ(booking->dealTitle(), "Three-hour class for one");  // not in the answer: kept
  EXPECT_EQ(booking->timeSegments().size(), windows);
  const auto sent = onlyRequest("PUT", kRequestsPath + "/rr-10001-01");
  EXPECT_EQ(jsonBody(sent), (Json{{"status", "confirmed"}, {"note", "x"}}));

  // The request is no longer waiting for an answer: declining it now is a conflict.
  const auto declined = modify(booking, KVBookingAPIClient::kActionDecline);
  EXPECT_FALSE(declined.result);
  EXPECT_EQ(declined.code(), 12000);
  ASSERT_TRUE(declined.error->underlyingError());

  auto other = find(list.result, "rr-10001-02");
  const auto otherDeclined = modify(other, KVBookingAPIClient::kActionDecline);
  ASSERT_FALSE(otherDeclined.error);
  EXPECT_EQ(other->status(), "merchant_declined");
  EXPECT_EQ(jsonBody(onlyRequest("PUT", kRequestsPath + "/rr-10001-02")), (Json{{"status", "merchant_declined"}}));
}

// Whether the back end holds a request with a status is asked without touching the store: the
// stored bookings, confirmed or not, stay as they are.
TEST_F(BookingClientTest, AskingWhetherARequestIsListedStoresNothing) {
  logInUS();
  const auto list = bookingsFrom(periodStart(), periodEnd(), {}, std::nullopt);
  ASSERT_FALSE(list.error);
  const auto stored = KVBooking::findAll().size();
  auto booking = find(list.result, "rr-10001-01");
  ASSERT_TRUE(booking);
  ASSERT_FALSE(modify(booking, KVBookingAPIClient::kActionConfirm).error);
  booking->setStatus(std::string("requested"));  // as a reply applied here shows it, say
  struct Case {
    const char* booking;
    const char* status;
    bool listed;
  };
  for (const Case c : {Case{"rr-10001-01", "confirmed", true}, Case{"rr-10001-02", "confirmed", false},
                       Case{"rr-10001-01", "merchant_declined", false}}) {
    SCOPED_TRACE(std::string(c.booking) + " " + c.status);
    Outcome<bool> outcome;
    auto task = KVAPI::bookingClient()->findBookingFrom(periodStart(), periodEnd(), {c.status}, std::nullopt, c.booking,
                                                        [&](bool listed, const auto& error) {
                                                          ++outcome.calls;
                                                          outcome.result = listed;
                                                          outcome.error = error;
                                                        });
    EXPECT_TRUE(task);
    ASSERT_TRUE(waitFor([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.result, c.listed);
  }
  EXPECT_EQ(KVBooking::findAll().size(), stored) << "no stored booking of the period deleted";
  EXPECT_EQ(booking->status(), "requested") << "nothing stored over it";
  EXPECT_EQ(sandbox().requests("GET", kRequestsPath).back().queryValues("statuses[]"),
            std::vector<std::string>{"merchant_declined"});
}

// The first calendar reservation of a period: each request starts at its chosen window, else at
// its earliest one; a start outside the period does not count. It asks for the calendar's statuses
// and stores nothing.
TEST_F(BookingClientTest, TheFirstCalendarReservationIsReadWithoutStoringIt) {
  logInUS();
  const Date from = KVJSON::utcDateForKey(Json{{"d", "2030-05-01T00:00:00Z"}}, "d", KVJSON::kDateFormatZ).value();
  const Date until = NSDateAddon::dateByAddingCalendarDays(from, 10);
  auto first = [&](const Json& requests) {
    answerOnce("GET", kRequestsPath, {{"reservation_requests", requests}, {"external_entities", Json::object()}});
    Outcome<std::optional<Date>> outcome;
    auto task = KVAPI::bookingClient()->getFirstCalendarReservationFrom(from, until, [&](const auto& date, const auto& error) {
      ++outcome.calls;
      outcome.result = date;
      outcome.error = error;
    });
    EXPECT_TRUE(task);
    EXPECT_TRUE(waitFor([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.error);
    return outcome.result ? outcome.result->description() : std::string("none");
  };
  auto request = [](const std::string& id, const Json& possible, const std::optional<Json>& selected) {
    Json object = {{"id", id}, {"status", "confirmed"}, {"possible_segments", possible}};
    if (selected) object["selected_segment"] = *selected;
    return object;
  };
  const auto stored = KVBooking::findAll().size();
  struct Case {
    const char* name;
    Json requests;
    std::string first;
  } cases[] = {
      {"the chosen window, not an earlier one offered",
       Json::array({request("a", Json::array({segment("2030-05-02T09:00:00Z", "2030-05-02T10:00:00Z")}),
                            segment("2030-05-04T12:00:00Z", "2030-05-04T13:00:00Z")),
                    request("b", Json::array({segment("2030-05-03T15:00:00Z", "2030-05-03T16:00:00Z"),
                                              segment("2030-05-03T11:00:00Z", "2030-05-03T12:00:00Z")}),
                            std::nullopt)}),
       "2030-05-03 11:00:00 +0000"},
      {"a start before the period",
       Json::array({request("c", Json::array({segment("2030-04-30T09:00:00Z", "2030-04-30T10:00:00Z")}), std::nullopt),
                    request("d", Json::array({segment("2030-05-05T09:00:00Z", "2030-05-05T10:00:00Z")}), std::nullopt)}),
       "2030-05-05 09:00:00 +0000"},
      {"no request", Json::array(), "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(first(c.requests), c.first);
    const auto sent = sandbox().requests("GET", kRequestsPath).back();
    EXPECT_EQ(sent.queryValues("statuses[]"), (std::vector<std::string>{"user_declined", "merchant_declined", "confirmed"}));
    EXPECT_EQ(sent.queryValue("from"), NSDateAddon::strFromZ(from));
    EXPECT_EQ(sent.queryValue("until"), NSDateAddon::strFromZ(until));
    EXPECT_FALSE(sent.queryValue("merchant_seen"));
  }
  EXPECT_EQ(KVBooking::findAll().size(), stored);
  EXPECT_FALSE(KVBooking::fetchWithIdentifier("a"));
}

TEST_F(BookingClientTest, ConfirmingAtAChosenStartSelectsThatWindow) {
  logInUS();
  auto list = bookingsFrom(periodStart(), periodEnd(), {}, std::nullopt);
  auto booking = find(list.result, "rr-10001-02");
  ASSERT_TRUE(booking);
  ASSERT_EQ(booking->timeSegments().size(), 3u);
  ASSERT_FALSE(booking->selectedTimeSegment());
  // The latest of the three proposed windows.
  std::optional<Date> latest;
  for (const auto& window : booking->timeSegments()) {
    if (!latest || *window->startDate() > *latest) latest = window->startDate();
  }
  const Date start = *latest;
  const Date end = start.addingTimeInterval(10800);

  // A start outside every window is refused.
  const auto refused = modify(booking, KVBookingAPIClient::kActionConfirm,
                              Json{{"initial_time", NSDateAddon::strFromZ(start.addingTimeInterval(86400))}});
  EXPECT_EQ(refused.code(), 13000);
  EXPECT_EQ(booking->status(), "requested");

  const auto confirmed = modify(booking, KVBookingAPIClient::kActionConfirm,
                                Json{{"initial_time", NSDateAddon::strFromZ(start)}, {"final_time", NSDateAddon::strFromZ(end)}});
  ASSERT_FALSE(confirmed.error);
  EXPECT_EQ(booking->status(), "confirmed");

  // The next list has the agreed window.
  list = bookingsFrom(periodStart(), periodEnd(), {"confirmed"}, std::nullopt);
  booking = find(list.result, "rr-10001-02");
  ASSERT_TRUE(booking);
  ASSERT_TRUE(booking->selectedTimeSegment());
  EXPECT_EQ(booking->selectedTimeSegment()->startDate(), start);
  EXPECT_EQ(booking->selectedTimeSegment()->endDate(), end);
  EXPECT_EQ(booking->sortingDate(), start);
  EXPECT_EQ(requestsTo("GET", kRequestsPath).back().queryValues("statuses[]"), std::vector<std::string>{"confirmed"});
}

TEST_F(BookingClientTest, MarkingAsSeenSendsTheText) {
  logInUS();
  const auto list = bookingsFrom(periodStart(), periodEnd(), {}, std::nullopt);
  auto booking = find(list.result, "rr-10001-08");
  ASSERT_TRUE(booking);
  EXPECT_FALSE(booking->merchantSeenValue());
  const auto outcome = modify(booking, KVBookingAPIClient::kActionMarkAsSeen);
  ASSERT_FALSE(outcome.error);
  EXPECT_TRUE(booking->merchantSeenValue());
  EXPECT_EQ(booking->status(), "user_declined");
  const auto body = jsonBody(onlyRequest("PUT", kRequestsPath + "/rr-10001-08"));
  EXPECT_EQ(body, (Json{{"merchant_seen", "true"}}));
  EXPECT_TRUE(body["merchant_seen"].is_string());
}

TEST_F(BookingClientTest, ModifyFailuresByStatus) {
  logInUS();
  auto booking = KVBooking::createEntity();
  booking->setIdentifier(std::string("rr-fail"));
  const std::string path = kRequestsPath + "/rr-fail";
  const struct {
    const char* name;
    std::optional<sandbox::Fault> fault;
    long code;
  } cases[] = {
      {"503", sandbox::Fault::withStatus(503), 11000},
      {"500", sandbox::Fault::withStatus(500), 11000},
      {"409", sandbox::Fault::withStatus(409), 12000},
      {"404", std::nullopt, 13000},  // the sandbox does not know the request
      {"400", sandbox::Fault::withStatus(400), 13000},
      {"no response", sandbox::Fault::drop(), 13000},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    if (entry.fault) sandbox().script("PUT", path, *entry.fault);
    const auto outcome = modify(booking, KVBookingAPIClient::kActionConfirm);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.code(), entry.code);
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->underlyingError());
    EXPECT_TRUE(outcome.error->localizedFailureReason());
  }
  answerOnceWithoutBody("PUT", path);
  EXPECT_EQ(modify(booking, KVBookingAPIClient::kActionConfirm).code(), 1000);
}

TEST_F(BookingClientTest, StatsWithPendingAsRequestedReplaceTheEarlierCounters) {
  logInUS();
  std::shared_ptr<KVBookingStats> earlier;
  for (int round = 1; round <= 3; ++round) {
    Outcome<std::shared_ptr<KVBookingStats>> outcome;
    KVAPI::bookingClient()->getBookingsStatsWithOnCompletion([&](const auto& stats, const auto& error) {
      ++outcome.calls;
      outcome.result = stats;
      outcome.error = error;
    });
    ASSERT_TRUE(waitFor([&] { return outcome.done(); }));
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->requested(), 6);
    EXPECT_EQ(outcome.result->urgent(), 1);
    EXPECT_EQ(outcome.result->canceled(), 1);
    EXPECT_EQ(outcome.result->confirmed(), 7);
    // Only the latest counters stay in the store: each answer's used to stay for the process life.
    EXPECT_EQ(KVBookingStats::findAll().size(), 1u);
    if (earlier) {
      EXPECT_TRUE(earlier->isDeleted());
    }
    earlier = outcome.result;
  }
  EXPECT_EQ(requestsTo("GET", kRequestsPath + "/stats").size(), 3u);
}

TEST_F(BookingClientTest, EmptyListAnswerIsError1000AndKeepsTheStore) {
  logInUS();
  bookingsFrom(periodStart(), periodEnd(), {}, std::nullopt);
  answerOnceWithoutBody("GET", kRequestsPath);
  const auto outcome = bookingsFrom(periodStart(), periodEnd(), {}, std::nullopt);
  EXPECT_EQ(outcome.code(), 1000);
  EXPECT_EQ(KVBooking::findAll().size(), 17u);
}

TEST_F(BookingClientTest, EmeaHasNoBookings) {
  logInEMEA();
  auto client = KVAPI::bookingClient();
  ASSERT_TRUE(std::dynamic_pointer_cast<KVEMEABookingAPIClient>(client));
  const auto before = businessRequestCount();
  // Shared with the completions: a request sent by mistake would answer after the test.
  auto codes = std::make_shared<std::vector<long>>();
  const auto record = [codes](const auto& error) { codes->push_back(error ? error->code() : 0); };
  EXPECT_FALSE(client->getBookingsStatsWithOnCompletion([record](const auto& stats, const auto& error) {
    EXPECT_FALSE(stats);
    record(error);
  }));
  client->getPendingBookingsLast90DaysWithOnCompletion([record](const auto& list, const auto& error) {
    EXPECT_FALSE(list);
    record(error);
  });
  EXPECT_FALSE(client->getCalendarBookings24HoursFrom(Date::now(), [record](const auto&, const auto& error) { record(error); }));
  EXPECT_FALSE(client->getBookingsFrom(Date::now(), Date::now(), {"requested"}, std::nullopt,
                                       [record](const auto&, const auto& error) { record(error); }));
  client->modifyBooking(KVBooking::createEntity(), KVBookingAPIClient::kActionConfirm, std::nullopt,
                        [record](const auto& booking, const auto& error) {
                          EXPECT_FALSE(booking);
                          record(error);
                        });
  EXPECT_FALSE(client->getFirstCalendarReservationFrom(Date::now(), Date::now(), [record](const auto& first, const auto& error) {
    EXPECT_FALSE(first);
    record(error);
  }));
  EXPECT_EQ(*codes, (std::vector<long>(6, KVError::kNotOfferedOnThisBackEnd)));
  foundation::RunLoop::main().drain();
  EXPECT_EQ(codes->size(), 6u);
  EXPECT_EQ(businessRequestCount(), before);
}

}  // namespace
