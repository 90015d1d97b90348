#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Source/shell/KolvaneCalendarUtilities.h"
#include "Source/shell/NSDateAddon.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"

namespace {

using foundation::Date;
using K = KolvaneCalendarUtilities;

// A UTC date from its fields.
Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  foundation::DateComponents c;
  c.year = year;
  c.month = month;
  c.day = day;
  c.hour = hour;
  c.minute = minute;
  c.second = second;
  return *foundation::Calendar(foundation::TimeZone::utc(), foundation::Locale::posix()).date(c);
}

class DateTest : public ::testing::Test {
 protected:
  void SetUp() override { foundation::RunLoop::main().reset(); }
  void TearDown() override {
    foundation::TimeZone::setSystem(std::nullopt);
    foundation::Locale::setCurrent(std::nullopt);
    foundation::RunLoop::main().reset();
  }
};

TEST_F(DateTest, DifferencesRelativeCountBoundariesAbsoluteCountWholeUnits) {
  const struct {
    const char* name;
    Date from, to;
    int relative[5];  // minutes, hours, days, months, years
    int absolute[5];
  } cases[] = {
      {"across midnight", utc(2016, 3, 1, 23, 59), utc(2016, 3, 2, 0, 1), {2, 1, 1, 0, 0}, {2, 0, 0, 0, 0}},
      {"backwards across midnight", utc(2016, 3, 2, 0, 1), utc(2016, 3, 1, 23, 59), {-2, -1, -1, 0, 0}, {-2, 0, 0, 0, 0}},
      {"across new year", utc(2015, 12, 31, 12), utc(2016, 1, 1, 11), {1380, 23, 1, 1, 1}, {1380, 23, 0, 0, 0}},
      {"same minute", utc(2016, 5, 5, 10, 0, 10), utc(2016, 5, 5, 10, 0, 50), {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"a month and a bit", utc(2016, 1, 31), utc(2016, 3, 1, 6), {43560, 726, 30, 2, 0}, {43560, 726, 30, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(K::relativeMinutesBetweenDate(c.from, c.to), c.relative[0]);
    EXPECT_EQ(K::relativeHoursBetweenDate(c.from, c.to), c.relative[1]);
    EXPECT_EQ(K::relativeDaysBetweenDate(c.from, c.to), c.relative[2]);
    EXPECT_EQ(K::relativeMonthsBetweenDate(c.from, c.to), c.relative[3]);
    EXPECT_EQ(K::relativeYearsBetweenDate(c.from, c.to), c.relative[4]);
    EXPECT_EQ(K::absoluteMinutesBetweenDate(c.from, c.to), c.absolute[0]);
    EXPECT_EQ(K::absoluteHoursBetweenDate(c.from, c.to), c.absolute[1]);
    EXPECT_EQ(K::absoluteDaysBetweenDate(c.from, c.to), c.absolute[2]);
    EXPECT_EQ(K::absoluteMonthsBetweenDate(c.from, c.to), c.absolute[3]);
    EXPECT_EQ(K::absoluteYearsBetweenDate(c.from, c.to), c.absolute[4]);
  }
  const auto components =
      K::dateComponentsForCalendarUnit(foundation::CalendarUnit::Day, utc(2016, 3, 1, 23, 59), utc(2016, 3, 2), 0);
  EXPECT_EQ(components.day, 1);
  EXPECT_FALSE(components.month.has_value());
}

TEST_F(DateTest, UtcCalendarIgnoresTheDeviceZone) {
  foundation::TimeZone::setSystem("Pacific/Auckland");
  EXPECT_EQ(K::relativeDaysBetweenDate(utc(2016, 3, 1, 23, 59), utc(2016, 3, 2, 0, 1)), 1);
  EXPECT_EQ(K::firstDateOfMonthForDate(utc(2016, 3, 31, 23)), utc(2016, 3, 1));
  EXPECT_STREQ(K::suffixForDate(utc(2016, 3, 31, 23)), "st");
  EXPECT_EQ(K::currentCalendar().timeZone(), foundation::TimeZone::utc());
  EXPECT_EQ(K::daysPerWeek(), 7);
}

TEST_F(DateTest, MonthBounds) {
  const struct {
    Date date;
    Date first;
    Date last;
  } cases[] = {
      {utc(2016, 2, 10, 15, 30), utc(2016, 2, 1), utc(2016, 2, 29)},
      {utc(2015, 2, 28, 23, 59, 59), utc(2015, 2, 1), utc(2015, 2, 28)},
      {utc(2016, 12, 1), utc(2016, 12, 1), utc(2016, 12, 31)},
      {utc(2016, 4, 30, 12), utc(2016, 4, 1), utc(2016, 4, 30)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(K::firstDateOfMonthForDate(c.date), c.first);
    EXPECT_EQ(K::lastDateOfMonthForDate(c.date), c.last);
  }
}

TEST_F(DateTest, AddingDaysAndMinutes) {
  EXPECT_EQ(K::addNumberOfDays(3, utc(2016, 2, 27, 8)), utc(2016, 3, 1, 8));
  EXPECT_EQ(K::addNumberOfDays(-1, utc(2016, 1, 1)), utc(2015, 12, 31));
  EXPECT_EQ(K::addNumberOfMinutes(90, utc(2016, 1, 1, 23)), utc(2016, 1, 2, 0, 30));
}

TEST_F(DateTest, WeekOfMonth) {
  // October 2016 starts on a Saturday; May 2016 on a Sunday.
  const struct {
    Date date;
    int week;
  } cases[] = {
      {utc(2016, 10, 1), 1}, {utc(2016, 10, 2), 2}, {utc(2016, 10, 8), 2}, {utc(2016, 10, 9), 3},
      {utc(2016, 10, 31), 6}, {utc(2016, 5, 1), 1}, {utc(2016, 5, 7), 1}, {utc(2016, 5, 8), 2},
      {utc(2016, 5, 31), 5}, {utc(2016, 2, 1), 1}, {utc(2016, 2, 29), 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(K::weekOfMonthForDate(c.date), c.week) << c.date.description();
}

TEST_F(DateTest, OrdinalSuffixes) {
  const struct {
    int day;
    const char* suffix;
  } cases[] = {{1, "st"}, {2, "nd"}, {3, "rd"}, {4, "th"}, {10, "th"}, {11, "th"}, {12, "th"}, {13, "th"},
               {19, "th"}, {20, "th"}, {21, "st"}, {22, "nd"}, {23, "rd"}, {24, "th"}, {30, "th"}, {31, "st"}};
  for (const auto& c : cases) EXPECT_STREQ(K::suffixForDate(utc(2016, 1, c.day, 23, 30)), c.suffix) << c.day;
}

TEST_F(DateTest, WireTexts) {
  foundation::Locale::setCurrent("ar_EG");  // a locale with its own digits must not reach the wire
  foundation::TimeZone::setSystem("America/St_Johns");
  EXPECT_EQ(NSDateAddon::strFromZ(utc(2016, 1, 5)), "2016-01-05T00:00:00Z");
  EXPECT_EQ(NSDateAddon::strFromZ(utc(1999, 12, 31, 23, 59, 59)), "1999-12-31T23:59:59Z");
  // Three and a half hours behind in January, two and a half in July.
  EXPECT_EQ(NSDateAddon::strFromISO8601(utc(2016, 1, 5, 12)), "2016-01-05T08:30:00-0330");
  EXPECT_EQ(NSDateAddon::strFromISO8601(utc(2016, 7, 5, 12)), "2016-07-05T09:30:00-0230");
  foundation::TimeZone::setSystem("Europe/Berlin");
  EXPECT_EQ(NSDateAddon::strFromISO8601(utc(2016, 1, 5, 12)), "2016-01-05T13:00:00+0100");
  foundation::TimeZone::setSystem("Asia/Kolkata");
  EXPECT_EQ(NSDateAddon::strFromISO8601(utc(2016, 1, 5, 12)), "2016-01-05T17:30:00+0530");
}

TEST_F(DateTest, LocalDaysAndToday) {
  foundation::TimeZone::setSystem("America/Los_Angeles");
  auto& loop = foundation::RunLoop::main();
  loop.useManualClock(utc(2016, 3, 10, 6).timeIntervalSinceReferenceDate());  // 22:00 on the 9th in LA

  EXPECT_EQ(NSDateAddon::localDay(utc(2016, 3, 10, 6)), utc(2016, 3, 9, 8));
  EXPECT_EQ(NSDateAddon::localDayForTimeZone(utc(2016, 3, 10, 6), foundation::TimeZone::utc()), utc(2016, 3, 10));
  EXPECT_EQ(NSDateAddon::loacalDayWithTimeZone(utc(2016, 3, 10, 6), std::nullopt), utc(2016, 3, 9, 8));

  EXPECT_TRUE(NSDateAddon::isToday(utc(2016, 3, 9, 9)));
  EXPECT_FALSE(NSDateAddon::isToday(utc(2016, 3, 10, 9)));
  EXPECT_TRUE(NSDateAddon::isUTCToday(utc(2016, 3, 10, 9)));
  EXPECT_FALSE(NSDateAddon::isUTCToday(utc(2016, 3, 9, 9)));
  EXPECT_TRUE(NSDateAddon::isYesterday(utc(2016, 3, 8, 20)));
  EXPECT_FALSE(NSDateAddon::isYesterday(utc(2016, 3, 9, 20)));

  EXPECT_TRUE(NSDateAddon::isDateInFuture(utc(2016, 3, 10, 6, 0, 1)));
  EXPECT_FALSE(NSDateAddon::isDateInFuture(utc(2016, 3, 10, 6)));
  EXPECT_TRUE(NSDateAddon::isLaterThanDate(utc(2016, 1, 2), utc(2016, 1, 1)));
}

TEST_F(DateTest, CalendarDays) {
  foundation::TimeZone::setSystem("Europe/Berlin");
  const Date d = utc(2016, 3, 26, 12);  // Berlin moves to summer time in the night after
  EXPECT_EQ(NSDateAddon::numberOfDaysTo(d, d), 1);
  EXPECT_EQ(NSDateAddon::numberOfDaysTo(d, utc(2016, 3, 29, 12)), 4);
  // Calendar days keep the local time of day across the change.
  EXPECT_EQ(NSDateAddon::dateByAddingCalendarDays(d, 1), utc(2016, 3, 27, 11));
  EXPECT_EQ(NSDateAddon::dateBySubstractingCalendarDays(d, -2), utc(2016, 3, 28, 11));
  EXPECT_EQ(NSDateAddon::dateBySubstractingCalendarDays(d, 2), utc(2016, 3, 24, 12));
  EXPECT_EQ(NSDateAddon::dateByMovingCalendarDays(d, 0), d);
}

TEST_F(DateTest, DisplayTextsFollowTheDeviceLocale) {
  foundation::TimeZone::setSystem("UTC");
  foundation::Locale::setCurrent("en_US");
  const Date d = utc(2016, 3, 7, 15, 5);
  EXPECT_EQ(NSDateAddon::localeWeekday(d), "Monday");
  EXPECT_EQ(NSDateAddon::localeStringWithFormat(d, "MMM d, yyyy"), "Mar 7, 2016");
  EXPECT_EQ(NSDateAddon::localeDateString(d), "Mar 7, 2016");
  EXPECT_EQ(NSDateAddon::localeShortDateString(d), "3/7/16");
  foundation::Locale::setCurrent("de_DE");
  EXPECT_EQ(NSDateAddon::localeWeekday(d), "Montag");
  EXPECT_EQ(NSDateAddon::localeShortDateString(d), "07.03.16");
  EXPECT_EQ(NSDateAddon::localeTimeString(d), "15:05");
}

}  // namespace
