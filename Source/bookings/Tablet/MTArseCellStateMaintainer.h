#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/ui/IndexPath.h"

// The picks a merchant made on tentative cards, by booking: one selected day per card and, for
// each day visited, the last time picked on it. Shared by every card so that a card rebuilt for
// the same booking shows the same picks. Main thread only.
class MTArseCellStateMaintainer {
 public:
  static constexpr const char* kDayPickerIndexPathKey = "com.redemption.dayPickerIndexPathKey";
  static constexpr const char* kTimePickerIndexPathKey = "com.redemption.timePickerIndexPathKey";

  static MTArseCellStateMaintainer& sharedStateMaintainer();

  void addCellIdentifier(const std::string& identifier);
  void addSelectedDayPickerIndexPath(ui::IndexPath indexPath, const std::string& identifier);
  std::optional<ui::IndexPath> selectedDayPickerIndexPathWithCellIdentifier(const std::string& identifier) const;
  void addSelectedTimePickerIndexPath(ui::IndexPath indexPath, const std::string& identifier, foundation::Date day);
  std::optional<ui::IndexPath> selectedTimePickerIndexPathWithCellIdentifier(const std::string& identifier,
                                                                             foundation::Date day) const;
  void reset() { cellStates_.clear(); }

 private:
  struct CellState {
    std::optional<ui::IndexPath> day;
    std::map<foundation::Date, ui::IndexPath> timeByDay;
  };
  std::map<std::string, CellState> cellStates_;
};
