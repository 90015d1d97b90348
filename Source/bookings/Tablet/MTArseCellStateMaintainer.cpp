/*
 * Keeps picked index paths in one process-wide map from booking identifier to state. Writers
 * create a missing entry on the fly, while readers use find() and so leave the map unchanged,
 * giving nothing for an unknown booking.
 */
#include "Source/bookings/Tablet/MTArseCellStateMaintainer.h"

MTArseCellStateMaintainer& MTArseCellStateMaintainer::sharedStateMaintainer() {
  static MTArseCellStateMaintainer maintainer;
  return maintainer;
}

// operator[] adds an empty state when there is none and keeps existing picks.
void MTArseCellStateMaintainer::addCellIdentifier(const std::string& identifier) { cellStates_[identifier]; }

void MTArseCellStateMaintainer::addSelectedDayPickerIndexPath(ui::IndexPath indexPath, const std::string& identifier) {
  cellStates_[identifier].day = indexPath;
}

std::optional<ui::IndexPath> MTArseCellStateMaintainer::selectedDayPickerIndexPathWithCellIdentifier(
    const std::string& identifier) const {
  const auto it = cellStates_.find(identifier);
  return it == cellStates_.end() ? std::nullopt : it->second.day;
}

void MTArseCellStateMaintainer::addSelectedTimePickerIndexPath(ui::IndexPath indexPath, const std::string& identifier,
                                                               foundation::Date day) {
  // The key is the exact Date, so a lookup needs the same value, not just a moment of the same
  // calendar day.
  cellStates_[identifier].timeByDay[day] = indexPath;
}

std::optional<ui::IndexPath> MTArseCellStateMaintainer::selectedTimePickerIndexPathWithCellIdentifier(
    const std::string& identifier, foundation::Date day) const {
  const auto it = cellStates_.find(identifier);
  if (it == cellStates_.end()) return std::nullopt;
  const auto time = it->second.timeByDay.find(day);
  return time == it->second.timeByDay.end() ? std::nullopt : std::optional<ui::IndexPath>(time->second);
}
