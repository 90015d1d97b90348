/*
 * Checks the booking logic above the model: month ranges and day records, the placing of bookings
 * on calendar days, possible start times, status codes, the order of pending requests and reply
 * errors. The fixture opens an in-memory store and fixes the locale and the system time zone,
 * because many results depend on whether a day is meant locally or in UTC. Small helpers build
 * bookings and time windows from UTC text and print dates in a named zone, so expected values can
 * be read as plain times.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/backend/model/KVBooking.h"
#include "Source/backend/model/KVBookingTimeSegment.h"
#include "Source/backend/model/generated/KVModel.h"
#include "Source/bookings/Calendar/KolvaneCalendarDataSource.h"
#include "Source/bookings/Module/KVBookingHelper.h"
#include "Source/bookings/Module/MTBookingCalendarMapping.h"
#include "Source/bookings/Module/MTBookingError.h"
#include "Source/bookings/Module/MTBookingInteractor.h"
#include "Source/shell/KVError.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"

namespace {

using foundation::Date;

// Reads a UTC time such as "2016-02-01T15:00:00Z". The result is dereferenced unchecked, so the
// text must match the pattern.
Date z(const std::string& text) {
  return *foundation::DateFormatter::posixUtc("yyyy-MM-dd'T'HH:mm:ss'Z'").date(text);
}
// Formats in the given zone whatever the system zone is; the zone name must be a known one, since
// the look-up is dereferenced.
std::string inZone(Date date, const char* zone) {
  return foundation::DateFormatter("yyyy-MM-dd HH:mm", foundation::Locale::posix(), *foundation::TimeZone::named(zone))
      .string(date);
}

class BookingLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(KVModel::setUpInMemoryStore());
    foundation::Locale::setCurrent("en_US");
    // New York is behind UTC, so a late local evening already falls on the next UTC day. Several
    // tests below use exactly that gap.
    foundation::TimeZone::setSystem("America/New_York");
  }
  void TearDown() override {
    // Zone and locale are global settings. One test switches to Berlin without switching back and
    // relies on this reset.
    foundation::TimeZone::setSystem(std::nullopt);
    foundation::Locale::setCurrent(std::nullopt);
    foundation::RunLoop::main().reset();
    KVModel::cleanUp();
  }
  // The date becomes earliestDate and the expiry becomes expirationDate; either may be empty,
  // which the sorting and start time tests make use of.
  static std::shared_ptr<KVBooking> booking(const std::string& id, const std::string& status,
                                            std::optional<Date> date, std::optional<Date> expiry = std::nullopt) {
    auto booking = KVBooking::createEntity();
    booking->setIdentifier(id);
    booking->setStatus(status);
    booking->setEarliestDate(date);
    booking->setExpirationDate(expiry);
    return booking;
  }
  // The duration is the length of the service in seconds, not that of the window, which may be
  // shorter or longer.
  static std::shared_ptr<KVBookingTimeSegment> window(const std::string& start, const std::string& end, int duration) {
    auto segment = KVBookingTimeSegment::createEntity();
    segment->setStartDate(z(start));
    segment->setEndDate(z(end));
    segment->setDuration(duration);
    return segment;
  }
};

// MARK: Calendar date model

TEST_F(BookingLogicTest, TheCalendarRangeHoldsThirtySevenMonthsWithTheCurrentOneAtTwelve) {
  foundation::RunLoop::main().useManualClock(z("2026-03-01T02:30:00Z").timeIntervalSinceReferenceDate());
  // 21:30 on 28 February in New York: the local month decides the range.
  const auto records = KolvaneCalendarDataSource::calendarMetaDataFrom(
      KolvaneCalendarDataSource::calculatedOneYearBeforeNow(), KolvaneCalendarDataSource::calcultatedTwoYearsFromNow());
  // Twelve months before, the current one and 24 after, both ends included: February 2025 to
  // February 2028 makes 37, with February 2026 at index 12.
  ASSERT_EQ(records.size(), 37u);
  EXPECT_EQ(records[12].month(), 2);
  EXPECT_EQ(records[12].year(), 2026);
  EXPECT_EQ(records[0].month(), 2);
  EXPECT_EQ(records[0].year(), 2025);
  // The month is picked by local time, but the date returned is midnight UTC on its first day.
  EXPECT_EQ(KolvaneCalendarDataSource::calculatedOneYearBeforeNow(), z("2025-02-01T00:00:00Z"));
  EXPECT_EQ(KolvaneCalendarDataSource::yearByDayRecordStartingAt(KolvaneCalendarDataSource::calculatedOneYearBeforeNow(),
                                                                 KolvaneCalendarDataSource::calcultatedTwoYearsFromNow())
                .size(),
            37u);
}

TEST_F(BookingLogicTest, MonthRecordsKnowLengthWeeksAndFirstWeekday) {
  // Weekdays run from 1 for Sunday to 7 for Saturday, and weeks are the rows a month grid needs.
  // August 2015 has six blank cells before the 1st, so 6 + 31 = 37 cells take 6 rows; February
  // 2015 has none, and 28 cells fill exactly 4.
  const struct {
    const char* date;
    long days;
    long weeks;
    long firstWeekDay;
  } cases[] = {
      {"2016-02-10T12:00:00Z", 29, 5, 2},  // Monday the 1st
      {"2015-02-10T12:00:00Z", 28, 4, 1},  // a 28-day February starting on Sunday: 4 rows
      {"2015-08-10T12:00:00Z", 31, 6, 7},  // 31 days starting on Saturday: 6 rows
      {"2026-11-10T12:00:00Z", 30, 5, 1},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.date);
    // Using one date as both start and end gives the single record of its month, whichever day it
    // is.
    const auto records = KolvaneCalendarMonthRecord::monthRecordsWithStartingDate(z(entry.date), z(entry.date));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].numberOfDays(), entry.days);
    EXPECT_EQ(records[0].numberOfWeeks(), entry.weeks);
    EXPECT_EQ(records[0].firstWeekDay(), entry.firstWeekDay);
  }
  // A start after the end gives an empty list.
  EXPECT_TRUE(KolvaneCalendarMonthRecord::monthRecordsWithStartingDate(z("2016-03-01T00:00:00Z"),
                                                                       z("2016-02-01T00:00:00Z"))
                  .empty());
  const auto days = KolvaneCalendarDataSource::daysOfMonth(
      KolvaneCalendarMonthRecord::monthRecordsWithStartingDate(z("2026-11-10T12:00:00Z"), z("2026-11-10T12:00:00Z"))[0]);
  ASSERT_EQ(days.size(), 30u);
  EXPECT_EQ(days.back().day, 30u);
  EXPECT_EQ(days.back().firstDayOfTheMonth, 1u);
}

TEST_F(BookingLogicTest, MonthMembershipAndMonthEndsAreUTC) {
  // The end of a month is its last full second in UTC, here on the 29th of a leap year.
  EXPECT_EQ(KolvaneCalendarDataSource::lastDayOfMonthForDate(z("2016-02-03T08:00:00Z")), z("2016-02-29T23:59:59Z"));
  foundation::TimeZone::setSystem("Europe/Berlin");
  // 00:30 on 1 March in Berlin is still February in UTC.
  const Date earlyMarch = z("2016-02-29T23:30:00Z");
  const auto record = KolvaneCalendarMonthRecord::monthRecordsWithStartingDate(earlyMarch, earlyMarch)[0];
  EXPECT_EQ(record.month(), 2);
  EXPECT_TRUE(record.hasDate(earlyMarch));
  const KolvaneCalendarDayRecord day{2016, 2, 10, 2};
  // The same calendar day starts in Berlin an hour before it starts in UTC in February, so the UTC
  // date is 3600 seconds later.
  EXPECT_EQ(KolvaneCalendarDataSource::UTCDateFromDayRecord(day).timeIntervalSince(
                KolvaneCalendarDataSource::dateFromDayRecord(day)),
            3600);
}

TEST_F(BookingLogicTest, BookingsSitOnTheirLocalDayInAZoneWestOfUTC) {
  auto late = MTCalendarBookingDO::calendarBookingWithIdentifier("late", 4, z("2016-02-01T04:30:00Z"), {}, {}, {}, 1,
                                                                 {}, {}, {});
  auto first = MTCalendarBookingDO::calendarBookingWithIdentifier("first", 4, z("2016-02-01T15:00:00Z"), {}, {}, {},
                                                                  1, {}, {}, {});
  auto early = MTCalendarBookingDO::calendarBookingWithIdentifier("early", 4, z("2016-02-01T14:00:00Z"), {}, {}, {},
                                                                  1, {}, {}, {});
  // The 15:00 booking is passed in before the 14:00 one, so the order checked below has to come
  // from sorting by time.
  const auto days = MTBookingCalendarMapping::bookingCalendarMappingForBookings({late, first, early},
                                                                                z("2016-02-15T00:00:00Z"));
  // There is one entry for each day of February 2016, including days without bookings.
  ASSERT_EQ(days.size(), 29u);
  EXPECT_EQ(days[0].date, z("2016-02-01T00:00:00Z"));
  // 23:30 on 31 January in New York stays in January, out of this month.
  ASSERT_EQ(days[0].bookings.size(), 2u);
  EXPECT_EQ(days[0].bookings[0].identifier, "early");
  EXPECT_EQ(days[0].bookings[1].identifier, "first");
  int total = 0;
  for (const auto& day : days) total += static_cast<int>(day.bookings.size());
  // The late booking is dropped from this month altogether, not moved to another day.
  EXPECT_EQ(total, 2);
  EXPECT_FALSE(days[1].hasBookings());
}

// MARK: Display objects

TEST_F(BookingLogicTest, PossibleTimesOfWindowsGroupedByLocalDay) {
  auto tentative = booking("t", "requested", z("2030-05-01T14:00:00Z"));
  tentative->setIsTentativeValue(true);
  // New York local times: 10:00-12:00 (1 h service), 10:00-10:30 on the next day, and a window
  // from 23:00 to 02:00 that crosses midnight.
  tentative->setTimeSegments({window("2030-05-03T03:00:00Z", "2030-05-03T06:00:00Z", 3600),
                              window("2030-05-01T14:00:00Z", "2030-05-01T16:00:00Z", 3600),
                              window("2030-05-02T14:00:00Z", "2030-05-02T14:30:00Z", 3600)});
  // Starts come every half hour, the last one a service length before the window ends: 10:00-12:00
  // with one hour gives 10:00, 10:30 and 11:00. The half-hour window is too short for the service
  // but still offers its opening time. The window across midnight is split between two local days,
  // and the days come out sorted although the windows were not.
  const auto days = MTBookingInteractor::mt_possibleTimeDOs(MTBookingInteractor::mt_possibleStartTimesForBooking(*tentative));
  std::vector<std::vector<std::string>> shown;
  for (const auto& day : days) {
    // Each row begins with the day's local midnight; substr(11) then cuts the date and the space
    // off the other entries, leaving "HH:mm".
    std::vector<std::string> times{inZone(day.day, "America/New_York")};
    for (const auto& time : day.times) times.push_back(inZone(time, "America/New_York").substr(11));
    shown.push_back(times);
  }
  EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{
                       {"2030-05-01 00:00", "10:00", "10:30", "11:00"},
                       {"2030-05-02 00:00", "10:00", "23:00", "23:30"},
                       {"2030-05-03 00:00", "00:00", "00:30", "01:00"},
                   }));

  auto fixed = booking("f", "requested", z("2030-05-01T14:00:00Z"));
  // Without the tentative flag and windows, the earliest date is the only possible start, and a
  // booking without one has none.
  const auto one = MTBookingInteractor::mt_possibleStartTimesForBooking(*fixed);
  EXPECT_EQ(one, (std::vector<Date>{z("2030-05-01T14:00:00Z")}));
  EXPECT_TRUE(MTBookingInteractor::mt_possibleStartTimesForBooking(*booking("n", "requested", std::nullopt)).empty());
}

TEST_F(BookingLogicTest, StatusCodesDifferBetweenCalendarAndPendingObjects) {
  // The same string maps differently: "reschedule" is 5 for pending objects but unknown to the
  // calendar. Codes from the two functions can't be swapped.
  EXPECT_EQ(MTBookingInteractor::mt_pendingStatusCode(std::string("reschedule")), 5u);
  EXPECT_EQ(MTBookingInteractor::mt_calendarStatusCode(std::string("reschedule")), MTBookingStatusUnknown);
  EXPECT_EQ(MTBookingInteractor::mt_calendarStatusCode(std::string("confirmed")), 4u);
  EXPECT_EQ(MTBookingInteractor::mt_pendingStatusCode(std::nullopt), MTBookingStatusUnknown);
  EXPECT_FALSE(MTBookingInteractor::mt_pendingBookingDO(nullptr));
}

TEST_F(BookingLogicTest, PendingRequestsSortUrgentCancelledRescheduledThenByDate) {
  // Urgent requests are ordered by expiration date, not earliest date: "urgent 7 May" goes first
  // although its earliest date is a day later than that of "urgent 9 May". The group comes before
  // the date, so the rescheduled 20 May precedes the confirmed 1 May. Confirmed and requested
  // bookings share the last group, where a missing date sorts to the end.
  const auto sorted = KVBookingHelper::sortPendingBookingRequests({
      booking("requested 10 May", "requested", z("2030-05-10T10:00:00Z")),
      booking("urgent 9 May", "urgent", z("2030-05-01T10:00:00Z"), z("2030-05-09T10:00:00Z")),
      booking("cancelled 8 May", "user_declined", z("2030-05-08T10:00:00Z")),
      booking("requested, no date", "requested", std::nullopt),
      booking("urgent 7 May", "urgent", z("2030-05-02T10:00:00Z"), z("2030-05-07T10:00:00Z")),
      booking("confirmed 1 May", "confirmed", z("2030-05-01T10:00:00Z")),
      booking("rescheduled 20 May", "reschedule", z("2030-05-20T10:00:00Z")),
  });
  std::vector<std::string> ids;
  for (const auto& b : sorted) ids.push_back(*b->identifier());
  EXPECT_EQ(ids, (std::vector<std::string>{"urgent 7 May", "urgent 9 May", "cancelled 8 May", "rescheduled 20 May",
                                           "confirmed 1 May", "requested 10 May", "requested, no date"}));
}

// MARK: Errors

TEST_F(BookingLogicTest, ReplyErrorsFollowTheUnderlyingCode) {
  const struct {
    long underlying;
    long code;
    bool retry;
    std::optional<std::string> message;
  } cases[] = {
      {11000, 803, true, "The request could not be completed. Please try again."},
      {12000, 803, false, "This booking was changed in the meantime. Please refresh and try again."},
      {13000, 800, false, "The booking could not be updated. Please try again."},
      {1000, 800, false, std::nullopt},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.underlying);
    // The underlying code decides both the new code and the retry offer: 11000 and 12000 both
    // become 803, but only 11000 can be retried.
    const auto error = MTBookingError::declineBookingErrorWithError(KVError::errorWithCode(entry.underlying), nullptr, "x");
    EXPECT_EQ(error.code(), entry.code);
    EXPECT_EQ(error.localizedRecoveryOptions().has_value(), entry.retry);
    // An empty message in the table means the text is not checked, not that the error has none.
    if (entry.message) {
      EXPECT_EQ(error.suggestedMessage(), entry.message);
    }
  }
}

}  // namespace
