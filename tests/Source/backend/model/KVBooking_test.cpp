/*
 * Checks how bookings are classified, dated, filtered and deleted by period, using bookings
 * persisted into the test store. The fixture builds each booking from a dictionary and, where
 * asked, gives it a selected time segment, whose start then takes precedence over the earliest
 * date. Dates are offsets from the current time, so the equality and boundary checks need the
 * clock to stand still until a test advances it through the run loop. Filter results are compared
 * as strings of joined identifiers, which checks membership and order at once.
 */
#include "ModelTestSupport.h"

#include "Source/backend/model/KVBooking.h"
#include "Source/backend/model/KVBookingTimeSegment.h"
#include "platform/foundation/Date.h"

using store::Dictionary;
using store::Value;

namespace {

constexpr double kDay = 86400;

class BookingTest : public ModelTest {
 protected:
  // Overwrites an "identifier" entry in values with id and persists with false, so the booking
  // stays an unsaved change. A selectedStart adds a separate segment entity; without one the
  // booking has only the dates in its dictionary.
  std::shared_ptr<KVBooking> booking(const char* id, Dictionary values, std::optional<double> selectedStart = {}) {
    values["identifier"] = id;
    auto b = KVBooking::persistManagedObjectWithDictionary(Value(std::move(values)), false);
    if (selectedStart) {
      auto segment = KVBookingTimeSegment::createEntity();
      segment->setStartDate(at(*selectedStart));
      b->setSelectedTimeSegment(segment);
    }
    return b;
  }
  // Reads the clock on each call, so two calls with the same offset are equal only while the clock
  // has not moved between them.
  static store::Date at(double secondsFromNow) { return foundation::Date::now().addingTimeInterval(secondsFromNow); }
  // Joins identifiers without a separator, which stays readable only because the filter test uses
  // one-character identifiers. Each booking must have an identifier, since it is dereferenced
  // unchecked.
  static std::string ids(const KVBooking::Bookings& bookings) {
    std::string out;
    for (const auto& b : bookings) out += *b->identifier();
    return out;
  }
};


// The status tests compare case-sensitively: "confirmed" matches but "Confirmed" matches none of
// the six. The filters tested further down are looser and accept "Urgent" and "USER_DECLINED".
TEST_F(BookingTest, StatusTestsAreExact) {
  struct Case { const char* status; bool isNew, urgent, rescheduled, confirmed, cancelled, declined; };
  const Case cases[] = {
      {"requested", true, false, false, false, false, false},
      {"urgent", false, true, false, false, false, false},
      {"reschedule", false, false, true, false, false, false},
      {"confirmed", false, false, false, true, false, false},
      {"Confirmed", false, false, false, false, false, false},
      {"user_declined", false, false, false, false, true, false},
      {"merchant_declined", false, false, false, false, false, true},
      {"unknown", false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    auto b = booking("b", {{"status", c.status}});
    EXPECT_EQ(b->isNew(), c.isNew) << c.status;
    EXPECT_EQ(b->isUrgent(), c.urgent) << c.status;
    EXPECT_EQ(b->isRescheduled(), c.rescheduled) << c.status;
    EXPECT_EQ(b->isConfirmed(), c.confirmed) << c.status;
    EXPECT_EQ(b->isCancelled(), c.cancelled) << c.status;
    EXPECT_EQ(b->isDeclined(), c.declined) << c.status;
  }
}

TEST_F(BookingTest, OneLineNameAndSortingDate) {
  EXPECT_EQ(booking("a", {{"firstName", "Ada"}, {"lastName", "Byron"}})->oneLineName(), "Ada Byron");
  EXPECT_EQ(booking("b", {{"lastName", "Byron"}})->oneLineName(), "Byron");
  EXPECT_EQ(booking("c", {{"firstName", "Ada"}})->oneLineName(), "Ada");
  EXPECT_EQ(booking("d", {})->oneLineName(), "");

  // The two dates lie on opposite sides of now, so the result shows which one was used: the
  // selected start a day ahead wins over the earliest date a day ago.
  auto selected = booking("e", {{"earliestDate", at(-kDay)}}, kDay);
  EXPECT_EQ(selected->sortingDate(), at(kDay));
  // The computed date must also be readable by key, because the sort below names "sortingDate" as
  // its key.
  EXPECT_EQ(selected->valueForKey("sortingDate"), Value(at(kDay)));
  EXPECT_EQ(booking("f", {{"earliestDate", at(-kDay)}})->sortingDate(), at(-kDay));
  EXPECT_EQ(booking("g", {})->sortingDate(), std::nullopt);
  // Sorting by the computed key puts bookings without date last.
  auto sorted = KVBooking::findAll(store::Predicate(), {{"sortingDate", true}});
  // Bookings a to g make seven. Only f (a day ago) and e (a day ahead) have a date, so they come
  // first in that order and the five undated ones follow.
  ASSERT_EQ(sorted.size(), 7u);
  EXPECT_EQ(*sorted[0]->identifier(), "f");
  EXPECT_EQ(*sorted[1]->identifier(), "e");
  EXPECT_FALSE(sorted.back()->sortingDate());
}

TEST_F(BookingTest, SevenFiltersKeepOrderAndReadNowAtTheCall) {
  // Booking 8 differs from 1 only in merchantSeen, and B has a past earliest date but a future
  // selected start, so each isolates one condition.
  const KVBooking::Bookings all = {
      booking("1", {{"status", "requested"}, {"earliestDate", at(kDay)}}),
      booking("2", {{"status", "Urgent"}, {"earliestDate", at(2 * kDay)}}),
      booking("3", {{"status", "reschedule"}}, kDay),                              // selected window
      booking("4", {{"status", "confirmed"}, {"earliestDate", at(kDay)}}),
      booking("5", {{"status", "USER_DECLINED"}, {"earliestDate", at(kDay)}}),
      booking("6", {{"status", "merchant_declined"}, {"earliestDate", at(kDay)}}),
      booking("7", {{"status", "requested"}, {"earliestDate", at(-kDay)}}),        // past
      booking("8", {{"status", "requested"}, {"merchantSeen", true}, {"earliestDate", at(kDay)}}),
      booking("9", {{"status", "user_declined"}}),                                 // no date
      booking("A", {{"status", "Confirmed"}}),                                     // no date
      booking("B", {{"status", "reschedule"}, {"earliestDate", at(-kDay)}}, kDay),  // selected in future
      booking("C", {{"status", "urgent"}, {"earliestDate", at(0)}}),               // exactly now
  };
  struct Case { KVBooking::Bookings (*filter)(const KVBooking::Bookings&); const char* expected; const char* name; };
  // Pending takes 5, a user's cancellation, but neither 4 (confirmed) nor 6 (merchant declined),
  // and it drops 8 because the merchant has seen it, while the new filter keeps 8. C shows that a
  // date equal to now still counts. The calendar filter ignores dates: 9 and A have none and are
  // still listed.
  const Case cases[] = {
      {&KVBooking::filterPendingReservations, "1235BC", "pending"},
      {&KVBooking::filterNewPendingReservations, "18", "new"},
      {&KVBooking::filterUrgentPendingReservations, "2C", "urgent"},
      {&KVBooking::filterRescheduledPendingReservations, "3B", "rescheduled"},
      {&KVBooking::filterCancelledPendingReservations, "5", "cancelled"},
      {&KVBooking::filterConfirmedFromNowReservations, "4", "confirmed"},
      {&KVBooking::filterCalendarReservations, "4569A", "calendar"},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(c.filter(all)), c.expected) << c.name;
  // Once the clock has moved past them, future bookings are no longer pending.
  foundation::RunLoop::main().advance(1.5 * kDay);
  // After 1.5 days only booking 2, dated two days ahead, still lies in the future; the other
  // pending ones were at most one day ahead.
  EXPECT_EQ(ids(KVBooking::filterPendingReservations(all)), "2");
}

TEST_F(BookingTest, FirstExpiringIsTheUrgentPendingOneThatExpiresFirst) {
  const KVBooking::Bookings all = {
      booking("1", {{"status", "urgent"}, {"earliestDate", at(kDay)}, {"expirationDate", at(500)}}),
      booking("2", {{"status", "urgent"}, {"earliestDate", at(kDay)}}),
      booking("3", {{"status", "urgent"}, {"earliestDate", at(kDay)}, {"expirationDate", at(100)}}),
      booking("4", {{"status", "requested"}, {"earliestDate", at(kDay)}, {"expirationDate", at(1)}}),
  };
  // Booking 3 expires at 100 seconds, before 1 at 500. Booking 2 has no expiration date and must
  // not win, and 4 expires soonest, at 1 second, but is not urgent.
  EXPECT_EQ(*KVBooking::firstExpiringReservations(all)->identifier(), "3");
  EXPECT_EQ(KVBooking::firstExpiringReservations({all[3]}), nullptr);
  EXPECT_EQ(KVBooking::firstExpiringReservations({}), nullptr);
}

TEST_F(BookingTest, DeletingAPeriodIncludesBothEnds) {
  booking("before", {{"earliestDate", at(-1)}});
  booking("start", {{"earliestDate", at(0)}});
  booking("inside", {{"earliestDate", at(kDay)}}, 0.5 * kDay);
  booking("end", {{"earliestDate", at(kDay)}});
  booking("after", {{"earliestDate", at(kDay + 1)}});
  booking("undated", {});
  // The bookings one second outside either end survive, those exactly on the ends go, and one
  // without any date is never matched.
  KVBooking::deleteReservationsFrom(at(0), at(kDay));
  // A set makes the check independent of the order in which findAll returns the bookings.
  std::set<std::string> left;
  for (const auto& b : KVBooking::findAll()) left.insert(*b->identifier());
  EXPECT_EQ(left, (std::set<std::string>{"before", "after", "undated"}));
  EXPECT_TRUE(KVManagedObject::currentContext()->hasChanges());
}

}  // namespace
