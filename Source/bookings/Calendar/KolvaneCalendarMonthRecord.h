#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Date.h"

// One month of the booking calendar, in the shared UTC calendar: its number, year, length, the
// week rows it touches and the weekday of its 1st (1 Sunday ... 7 Saturday).
class KolvaneCalendarMonthRecord {
 public:
  KolvaneCalendarMonthRecord() = default;
  KolvaneCalendarMonthRecord(long month, long year, long numberOfDays, long numberOfWeeks, long firstWeekDay)
      : month_(month), year_(year), numberOfDays_(numberOfDays), numberOfWeeks_(numberOfWeeks),
        firstWeekDay_(firstWeekDay) {}

  // One record per month from the start's month to the end's month, both included (UTC); empty
  // when the end lies in an earlier month.
  static std::vector<KolvaneCalendarMonthRecord> monthRecordsWithStartingDate(foundation::Date start,
                                                                             foundation::Date end);

  long month() const { return month_; }
  long year() const { return year_; }
  long numberOfDays() const { return numberOfDays_; }
  long numberOfWeeks() const { return numberOfWeeks_; }
  long firstWeekDay() const { return firstWeekDay_; }

  // The date's year and month in UTC are the record's.
  bool hasDate(foundation::Date date) const;
  std::string description() const;

 private:
  long month_ = 0;
  long year_ = 0;
  long numberOfDays_ = 0;
  long numberOfWeeks_ = 0;
  long firstWeekDay_ = 0;
};
