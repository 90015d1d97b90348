/*
 * Checks date formatting, parsing and calendar arithmetic against fixed Unix times, mostly around
 * one Sunday afternoon in March 2026. Expected values are written out as literals, so a mistake
 * shared by formatter and parser still shows. The cases set locale and zone explicitly or change
 * the process defaults to prove they have no effect. Those defaults and the main run loop's clock
 * are shared by the whole process, so the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <string>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/RunLoop.h"

using foundation::Calendar;
using foundation::CalendarUnit;
using foundation::Date;
using foundation::DateComponents;
using foundation::DateFormatter;
using foundation::Locale;
using foundation::TimeZone;

namespace {

// 2026-03-15 14:30:45.123 UTC, a Sunday.
constexpr double kUnix = 1773585045.123;
const Date kDate = Date::fromTimeIntervalSince1970(kUnix);

class DatesTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a test that stops halfway does not pass a Tokyo zone, an
  // Arabic locale or a stopped clock on to the next one. ICU's default locale is separate from
  // Locale's own setting and needs its own reset.
  void TearDown() override {
    Locale::setCurrent(std::nullopt);
    TimeZone::setSystem(std::nullopt);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    foundation::RunLoop::main().reset();
  }
};


TEST_F(DatesTest, WireFormatsRoundTripInUtcWhateverTheProcessLocale) {
  struct Wire {
    const char* pattern;
    const char* text;
    double unix;
  };
  // Each row pairs a text with the instant it must parse to. The pattern without seconds loses 45
  // of them, so its instant is 1773585000 and not 1773585045; with the full time the way back
  // would not match.
  const Wire wires[] = {
      {"yyyy-MM-dd'T'HH:mm:ss'Z'", "2026-03-15T14:30:45Z", 1773585045.0},
      {"yyyy-MM-dd'T'HH:mm:ss.SSS'Z'", "2026-03-15T14:30:45.123Z", 1773585045.123},
      {"yyyy'-'MM'-'dd'T'HH':'mm':'ss.SSS'Z'", "2026-03-15T14:30:45.123Z", 1773585045.123},
      {"yyyy'-'MM'-'dd' 'HH'-'mm'", "2026-03-15 14-30", 1773585000.0},
      {"yyyy-MM-dd HH:mm:ss +0000", "2026-03-15 14:30:45 +0000", 1773585045.0},
  };
  // These locales would spoil a wire format that followed them: ar_EG and fa_IR have their own
  // digits, and the Buddhist calendar writes 2026 as 2569. The Tokyo zone would turn 14:30 into
  // 23:30.
  for (const char* processLocale : {"ar_EG", "th_TH@calendar=buddhist", "de_DE", "fa_IR", "en_US"}) {
    SCOPED_TRACE(processLocale);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(processLocale), status);
    Locale::setCurrent(processLocale);
    TimeZone::setSystem("Asia/Tokyo");
    for (const auto& w : wires) {
      SCOPED_TRACE(w.pattern);
      const auto formatter = DateFormatter::posixUtc(w.pattern);
      EXPECT_EQ(formatter.string(Date::fromTimeIntervalSince1970(w.unix)), w.text);
      auto parsed = formatter.date(w.text);
      ASSERT_TRUE(parsed);
      // A fraction such as .123 has no exact double, so the instant is compared with a tolerance
      // far below the millisecond the text carries. Formatting the parsed date again then proves
      // no digit was lost.
      EXPECT_NEAR(parsed->timeIntervalSince1970(), w.unix, 1e-6);
      EXPECT_EQ(formatter.string(*parsed), w.text);
    }
  }
}

// The result is empty for fields that name no real time, so a refused date also fails the equality
// checks. The valid cases cover the epoch, one second before it (-1) and a leap day.
TEST_F(DatesTest, UtcDatesFromTheirFieldsRefuseWhatTheCalendarLacks) {
  EXPECT_EQ(Date::utc(2026, 3, 15, 14, 30, 45), Date::fromTimeIntervalSince1970(1773585045));
  EXPECT_EQ(Date::utc(1970, 1, 1), Date::fromTimeIntervalSince1970(0));
  EXPECT_EQ(Date::utc(1969, 12, 31, 23, 59, 59), Date::fromTimeIntervalSince1970(-1));
  EXPECT_EQ(Date::utc(2024, 2, 29), Date::fromTimeIntervalSince1970(1709164800));
  EXPECT_EQ(Date::utc(2016, 12, 31, 23, 59, 60), Date::utc(2017, 1, 1));  // a leap second
  struct Case {
    int year, month, day, hour, minute, second;
  };
  // Each case breaks one field and must be refused, not rolled over into the next month or day.
  // 1900 is no leap year, being divisible by 100 but not by 400. Second 60 passes above as a leap
  // second, so 61 is the first one refused.
  for (const Case& c : {Case{2026, 2, 29, 0, 0, 0}, Case{1900, 2, 29, 0, 0, 0}, Case{2026, 4, 31, 0, 0, 0},
                        Case{2026, 13, 1, 0, 0, 0}, Case{2026, 0, 1, 0, 0, 0}, Case{2026, 1, 0, 0, 0, 0},
                        Case{2026, 1, 1, 24, 0, 0}, Case{2026, 1, 1, 0, 60, 0}, Case{2026, 1, 1, 0, 0, 61},
                        Case{0, 1, 1, 0, 0, 0}}) {
    EXPECT_FALSE(Date::utc(c.year, c.month, c.day, c.hour, c.minute, c.second))
        << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second;
  }
}

// The text must match the pattern from its first character to its last. ICU's lenient parsing
// would skip spaces or turn February 30 into March 2, and a damaged timestamp would then pass as a
// different valid one.
TEST_F(DatesTest, ParsingIsStrictAndWholeString) {
  const auto wire = DateFormatter::posixUtc("yyyy-MM-dd'T'HH:mm:ss'Z'");
  for (const char* bad : {"", "2026-03-15T14:30:45", "2026-03-15T14:30:45Zjunk", " 2026-03-15T14:30:45Z",
                          "2026-13-15T14:30:45Z", "2026-02-30T14:30:45Z", "2026-03-15T25:30:45Z",
                          "2026-03-15 14:30:45Z", "garbage"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(wire.date(bad));
  }
  const auto day = DateFormatter::posixUtc("yyyy-MM-dd");
  EXPECT_TRUE(day.date("2024-02-29"));
  EXPECT_FALSE(day.date("2023-02-29"));
  EXPECT_FALSE(day.date("2024-02-29T00:00:00Z"));
  // The +0000 is literal text to match, so leaving it out or cutting it short fails just like a
  // doubled space.
  const auto spaced = DateFormatter::posixUtc("yyyy-MM-dd HH:mm:ss +0000");
  EXPECT_TRUE(spaced.date("2026-03-15 14:30:45 +0000"));
  EXPECT_FALSE(spaced.date("2026-03-15 14:30:45"));
  EXPECT_FALSE(spaced.date("2026-03-15 14:30:45 +00"));
  EXPECT_FALSE(spaced.date("2026-03-15  14:30:45 +0000"));
  EXPECT_FALSE(wire.date("2026-03-15T 14:30:45Z"));
}

TEST_F(DatesTest, LocalDayFormatUsesTheFormattersZone) {
  DateFormatter local("yyyy-MM-dd", Locale::posix(), *TimeZone::named("America/Los_Angeles"));
  // 01:00 UTC on the 15th is 18:00 on the 14th in Los Angeles, seven hours behind in March, so the
  // local day differs from the UTC day.
  EXPECT_EQ(local.string(Date::fromTimeIntervalSince1970(1773532800.0 + 3600)), "2026-03-14");  // 01:00 UTC
  auto start = local.date("2026-03-15");
  ASSERT_TRUE(start);
  EXPECT_EQ(start->timeIntervalSince1970(), 1773558000.0);  // 07:00 UTC, PDT
  // Changing the zone must affect a formatter that has already been used: 23:00 UTC on the 14th is
  // 08:00 on the 15th in Tokyo.
  local.setTimeZone(*TimeZone::named("Asia/Tokyo"));
  EXPECT_EQ(local.string(Date::fromTimeIntervalSince1970(1773532800.0 - 3600)), "2026-03-15");
}

TEST_F(DatesTest, DisplayPatternsStylesAndSymbolsFollowTheLocale) {
  struct Case {
    const char* locale;
    const char* pattern;
    const char* expected;
  };
  // Names, abbreviations and AM/PM come from the locale, while order and punctuation stay as the
  // pattern gives them. The Thai row keeps 2026 even though its locale asks for another calendar.
  const Case cases[] = {
      {"en_US", "EEE", "Sun"},
      {"en_US", "EEEE", "Sunday"},
      {"en_US", "MMMM d, yyyy", "March 15, 2026"},
      {"en_US", "MMM dd", "Mar 15"},
      {"en_US", "hh:mm a", "02:30 PM"},
      {"en_US", "h:mma", "2:30PM"},
      {"fr_FR", "EEEE d MMMM", "dimanche 15 mars"},
      {"de_DE", "EEE", "So."},
      {"th_TH@calendar=buddhist", "yyyy", "2026"},  // always Gregorian
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.pattern);
    DateFormatter f(c.pattern, Locale(c.locale), TimeZone::utc());
    EXPECT_EQ(f.string(kDate), c.expected);
  }

  DateFormatter styled;
  styled.setLocale(Locale("en_US"));
  styled.setTimeZone(TimeZone::utc());
  styled.setDateStyle(DateFormatter::Style::Medium);
  EXPECT_EQ(styled.string(kDate), "Mar 15, 2026");
  styled.setTimeStyle(DateFormatter::Style::Short);
  // Looks for the time alone, because the space before PM depends on the locale data. The next
  // check shows that whatever was written can be read back.
  EXPECT_NE(styled.string(kDate).find("2:30"), std::string::npos);
  EXPECT_TRUE(styled.date(styled.string(kDate)));
  styled.setDateStyle(DateFormatter::Style::Short);
  styled.setTimeStyle(DateFormatter::Style::None);
  EXPECT_EQ(styled.string(kDate), "3/15/26");

  DateFormatter skeleton;
  skeleton.setLocale(Locale("en_US"));
  skeleton.setTimeZone(TimeZone::utc());
  // A template names the wanted fields and the locale decides order and separators, here adding
  // the comma after the day. Parsing needs the complete result, so text without its PM is refused.
  skeleton.setLocalizedDateFormatFromTemplate("MMMdh:mma");
  EXPECT_EQ(skeleton.string(kDate), "Mar 15, 2:30\u202FPM");  // CLDR puts a narrow space before AM/PM
  EXPECT_TRUE(skeleton.date("Mar 15, 2:30\u202FPM"));
  EXPECT_FALSE(skeleton.date("Mar 15, 2:30"));

  // Symbol lists start with Sunday whatever the locale's first weekday, so index 1 is Monday,
  // lundi in French. Setting a new locale must replace the lists of the old one.
  DateFormatter symbols("", Locale("en_US"), TimeZone::utc());
  EXPECT_EQ(symbols.standaloneWeekdaySymbols().front(), "Sunday");
  EXPECT_EQ(symbols.shortStandaloneWeekdaySymbols().size(), 7u);
  EXPECT_EQ(symbols.standaloneMonthSymbols().at(11), "December");
  symbols.setLocale(Locale("fr_FR"));
  EXPECT_EQ(symbols.weekdaySymbols().at(1), "lundi");

  EXPECT_EQ(kDate.description(), "2026-03-15 14:30:45 +0000");
  EXPECT_EQ(Date(0).description(), "2001-01-01 00:00:00 +0000");
}

TEST_F(DatesTest, CalendarComponentsAndArithmetic) {
  const Calendar utc(TimeZone::utc(), Locale("en_US"));
  const auto c = utc.components(kDate);
  EXPECT_EQ(c.era, 1);
  EXPECT_EQ(c.year, 2026);
  EXPECT_EQ(c.month, 3);
  EXPECT_EQ(c.day, 15);
  EXPECT_EQ(c.weekday, 1);  // Sunday
  EXPECT_EQ(c.hour, 14);
  EXPECT_EQ(c.minute, 30);

  // Zones east and west of UTC see a different day.
  const Calendar tokyo(*TimeZone::named("Asia/Tokyo"), Locale("en_US"));
  const Calendar la(*TimeZone::named("America/Los_Angeles"), Locale("en_US"));
  // One minute before midnight UTC on the 15th is 08:59 on the 16th in Tokyo. One minute after the
  // midnight that began the 15th is 17:01 on the 14th in Los Angeles.
  const Date lateUtc = Date::fromTimeIntervalSince1970(1773619200.0 - 60);  // 23:59 UTC
  EXPECT_EQ(tokyo.component(CalendarUnit::Day, lateUtc), 16);
  EXPECT_EQ(la.component(CalendarUnit::Day, Date::fromTimeIntervalSince1970(1773532800.0 + 60)), 14);

  EXPECT_EQ(utc.startOfDay(kDate).timeIntervalSince1970(), 1773532800.0);
  EXPECT_EQ(utc.startOf(CalendarUnit::Month, kDate).timeIntervalSince1970(), 1772323200.0);
  // Differences count completed units and carry a sign: 86399 seconds are 0 days, 86400 are 1, and
  // an hour back is -60 minutes. Fourteen months make 14 months but just 1 year.
  EXPECT_EQ(utc.difference(CalendarUnit::Day, kDate, kDate.addingTimeInterval(86400 - 1)), 0);
  EXPECT_EQ(utc.difference(CalendarUnit::Day, kDate, kDate.addingTimeInterval(86400)), 1);
  EXPECT_EQ(utc.difference(CalendarUnit::Minute, kDate, kDate.addingTimeInterval(-3600)), -60);
  EXPECT_EQ(utc.difference(CalendarUnit::Month, kDate, utc.addingMonths(14, kDate)), 14);
  EXPECT_EQ(utc.difference(CalendarUnit::Year, kDate, utc.addingMonths(14, kDate)), 1);

  // Month arithmetic clamps to the month's end; days keep the local time across DST.
  const Date jan31 = *utc.date(DateComponents{.year = 2024, .month = 1, .day = 31, .hour = 10});
  EXPECT_EQ(utc.components(utc.addingMonths(1, jan31)).day, 29);
  const Date beforeDst = *la.date(DateComponents{.year = 2026, .month = 3, .day = 7, .hour = 12});
  // Clocks go forward on March 8, so noon on the 7th to noon on the 9th lasts 47 hours, 169200
  // seconds. Adding days keeps the wall clock; adding 90 minutes below is plain elapsed time, 5400
  // seconds.
  const Date afterDst = la.addingDays(2, beforeDst);
  EXPECT_EQ(la.component(CalendarUnit::Hour, afterDst), 12);
  EXPECT_EQ(afterDst.timeIntervalSince(beforeDst), 2 * 86400 - 3600);
  EXPECT_EQ(la.addingMinutes(90, beforeDst).timeIntervalSince(beforeDst), 5400);

  EXPECT_EQ(utc.numberOfDaysInMonth(jan31), 31);
  EXPECT_EQ(utc.numberOfDaysInMonth(utc.addingMonths(1, jan31)), 29);
  // Components are held to the same rule as parsed text: month 13, February 30 or hour 25 gives no
  // date instead of spilling into the next unit.
  EXPECT_FALSE(utc.date(DateComponents{.year = 2026, .month = 13, .day = 1}));
  EXPECT_FALSE(utc.date(DateComponents{.year = 2026, .month = 2, .day = 30}));
  EXPECT_FALSE(utc.date(DateComponents{.year = 2026, .month = 1, .day = 1, .hour = 25}));
}

TEST_F(DatesTest, WeekOfMonthDependsOnTheLocalesFirstWeekday) {
  // March 2026 starts on a Sunday and has 31 days.
  const Calendar us(TimeZone::utc(), Locale("en_US"));
  const Calendar fr(TimeZone::utc(), Locale("fr_FR"));
  EXPECT_EQ(us.firstWeekday(), 1);
  EXPECT_EQ(fr.firstWeekday(), 2);
  // With Sunday first, the weeks start on the 1st, 8th, 15th, 22nd and 29th, which makes 5. With
  // Monday first, the 1st stands alone in a week and the others start on the 2nd, 9th, 16th, 23rd
  // and 30th, which makes 6.
  EXPECT_EQ(us.numberOfWeeksInMonth(kDate), 5);
  EXPECT_EQ(fr.numberOfWeeksInMonth(kDate), 6);
  EXPECT_EQ(us.weekOfMonth(kDate), 3);
  EXPECT_EQ(us.startOf(CalendarUnit::Weekday, kDate), us.startOfDay(kDate));  // Sunday
  // The 15th closes a French week, so that week starts on Monday the 9th, six days earlier.
  EXPECT_EQ(fr.startOf(CalendarUnit::Weekday, kDate).timeIntervalSince1970(), 1773532800.0 - 6 * 86400);
}

TEST_F(DatesTest, TimeZonesAndTheRunLoopClock) {
  EXPECT_EQ(TimeZone::utc().identifier(), "UTC");
  EXPECT_FALSE(TimeZone::named("Mars/Olympus"));
  TimeZone::setSystem("Europe/Berlin");
  EXPECT_EQ(TimeZone::system().identifier(), "Europe/Berlin");
  // On this date Berlin is still on winter time, one hour ahead, while New York has already
  // changed to summer time, four hours behind instead of five.
  EXPECT_EQ(TimeZone::system().secondsFromGMT(kDate), 3600);
  EXPECT_EQ(TimeZone::named("America/New_York")->secondsFromGMT(kDate), -4 * 3600);

  auto& loop = foundation::RunLoop::main();
  // The manual clock counts from 2001, not 1970, hence the reference-date value. Date::now must
  // read this clock, which lets the checks for today run on a fixed day.
  loop.useManualClock(kDate.timeIntervalSinceReferenceDate());
  EXPECT_EQ(Date::now(), kDate);
  Calendar berlin;
  EXPECT_TRUE(berlin.isDateInToday(kDate.addingTimeInterval(3600)));
  // Twelve hours on is 03:30 on the 16th in Berlin, so it no longer counts as today.
  EXPECT_FALSE(berlin.isDateInToday(kDate.addingTimeInterval(12 * 3600)));
}

}  // namespace
