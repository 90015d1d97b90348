/*
 * Builds a run of consecutive days around a given date and answers lookups by index or by date.
 * setStartDate() must run first: until then the list is empty, so dayForIndex() gives null,
 * dateForIndex() nothing and indexForDate() -1.
 */
#include "Source/bookings/Phone/KVPickerDaySource.h"

#include "Source/shell/NSDateAddon.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimeZone.h"

// With the default 62 and 31, 1 March of a common year gives a list from 29 January (index 0) to
// 31 March (index 61).
void KVPickerDaySource::setStartDate(foundation::Date date) {
  const foundation::Date first = NSDateAddon::dateBySubstractingCalendarDays(NSDateAddon::localDay(date),
                                                                            numberOfDayInThePast_);
  startDate_ = first;
  const auto calendar = foundation::Calendar::current();
  foundation::DateFormatter weekday("EEEEE", foundation::Locale::current(), foundation::TimeZone::system());
  std::vector<KVPickerDay> days;
  // A negative count would turn into a huge size_t, so it is raised to 0; the loop then adds
  // nothing.
  days.reserve(static_cast<std::size_t>(std::max(0, numberOfDays_)));
  foundation::Date current = first;
  for (int index = 0; index < numberOfDays_; ++index) {
    KVPickerDay day;
    day.date = current;
    day.day = calendar.component(foundation::CalendarUnit::Day, current);
    day.name = weekday.string(current);
    days.push_back(day);
    current = NSDateAddon::dateByAddingCalendarDays(current, 1);
  }
  daysData_ = std::move(days);
}

// The returned pointer is valid only until the next setStartDate() replaces the list.
const KVPickerDay* KVPickerDaySource::dayForIndex(int index) const {
  if (index < 0 || index >= numberOfDays_ || static_cast<std::size_t>(index) >= daysData_.size()) return nullptr;
  return &daysData_[static_cast<std::size_t>(index)];
}

std::optional<foundation::Date> KVPickerDaySource::dateForIndex(int index) const {
  const auto* day = dayForIndex(index);
  return day ? std::optional<foundation::Date>(day->date) : std::nullopt;
}

int KVPickerDaySource::indexForDate(std::optional<foundation::Date> date) const {
  if (!date) return -1;
  const auto calendar = foundation::Calendar::current();
  const auto wanted = calendar.components(*date);
  // Compares calendar fields, not instants, so 15:00 finds the entry that holds the start of that
  // day.
  for (std::size_t index = 0; index < daysData_.size(); ++index) {
    const auto candidate = calendar.components(daysData_[index].date);
    if (candidate.year == wanted.year && candidate.month == wanted.month && candidate.day == wanted.day) {
      return static_cast<int>(index);
    }
  }
  return -1;
}
