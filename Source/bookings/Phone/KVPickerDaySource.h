#pragma once

#include <optional>
#include <vector>

#include "Source/bookings/Phone/KVPickerDay.h"

// The days of the phone's day strip: `numberOfDays` consecutive local days, the given day at
// index `numberOfDayInThePast`.
class KVPickerDaySource {
 public:
  KVPickerDaySource(int numberOfDays = 62, int numberOfDayInThePast = 31)
      : numberOfDays_(numberOfDays), numberOfDayInThePast_(numberOfDayInThePast) {}

  // Any moment of the given day; rebuilds the list around it.
  void setStartDate(foundation::Date date);
  std::optional<foundation::Date> startDate() const { return startDate_; }
  const KVPickerDay* dayForIndex(int index) const;
  std::optional<foundation::Date> dateForIndex(int index) const;
  // The index of the day with the date's year, month and day; -1 when none or no date.
  int indexForDate(std::optional<foundation::Date> date) const;

  int numberOfDays() const { return numberOfDays_; }
  int numberOfDayInThePast() const { return numberOfDayInThePast_; }
  const std::vector<KVPickerDay>& daysData() const { return daysData_; }

 private:
  int numberOfDays_;
  int numberOfDayInThePast_;
  std::optional<foundation::Date> startDate_;
  std::vector<KVPickerDay> daysData_;
};
