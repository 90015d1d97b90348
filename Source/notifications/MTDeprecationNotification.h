#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Date.h"

// Warns users of system versions below 8.0 that support is ending: at most once in 7 calendar
// days, from the dashboards as they appear.
class MTDeprecationNotification {
 public:
  // The date of the last showing, in the standard user defaults.
  static constexpr const char* kLastShownKey = "com.redemption.deprectionWarningMessageKey";

  static void showDeprecationNotification();
  static bool mt_shouldShowNotification();
  static bool mt_OSVersionReadyForDeprecation();
  static bool mt_timeToShowDeprecationMessage();
  // True for none; else more than 6 whole calendar days from the start of that day to today's.
  static bool oneWeekAgoFromNow(const std::optional<foundation::Date>& date);
  static std::string mt_title();
  static std::string mt_message();
  static void mt_notificationWasShown();
};
