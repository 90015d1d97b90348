#pragma once

#include <cstdint>

// One day of a month of the calendar: numbers only, no instant (the converting operation says
// whether it stands for the UTC or the local midnight).
struct KolvaneCalendarDayRecord {
  std::uint64_t year = 0;
  std::uint64_t month = 0;
  std::uint64_t day = 0;
  std::uint64_t firstDayOfTheMonth = 0;  // the weekday of the month's 1st (1 Sunday ... 7 Saturday)

  static KolvaneCalendarDayRecord dayRecordWithYear(std::uint64_t year, std::uint64_t month, std::uint64_t day,
                                                    std::uint64_t firstDayOfMonth) {
    return KolvaneCalendarDayRecord{year, month, day, firstDayOfMonth};
  }
  bool operator==(const KolvaneCalendarDayRecord&) const = default;
};
