/*
 * Shows a one-button alert when two tests pass: the system version parses to a number below 8.0,
 * and the stored date of the last showing is absent or old enough. Each showing stores the current
 * date, which closes the second test for the days that follow.
 */
#include "Source/notifications/MTDeprecationNotification.h"

#include <cstdlib>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/UIDeviceRedemption.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/UserDefaults.h"

void MTDeprecationNotification::showDeprecationNotification() {
  if (!mt_shouldShowNotification()) return;
  Alert::showAlertWithTitle(mt_title(), mt_message(), KVLocalizedString("general_general_ok"));
  mt_notificationWasShown();
}

bool MTDeprecationNotification::mt_shouldShowNotification() {
  return mt_OSVersionReadyForDeprecation() && mt_timeToShowDeprecationMessage();
}

bool MTDeprecationNotification::mt_OSVersionReadyForDeprecation() {
  const std::string version = UIDeviceRedemption::systemVersion();
  char* end = nullptr;
  // Parsing stops at a second dot, so "7.1.2" reads as 7.1 and passes the test below, while
  // "10.3.1" reads as 10.3 and fails it.
  const double number = std::strtod(version.c_str(), &end);
  if (end == version.c_str()) return false;  // not a version at all
  return number < 8.0;
}

bool MTDeprecationNotification::mt_timeToShowDeprecationMessage() {
  return oneWeekAgoFromNow(foundation::UserDefaults::standard().date(kLastShownKey));
}

bool MTDeprecationNotification::oneWeekAgoFromNow(const std::optional<foundation::Date>& date) {
  if (!date) return true;
  const auto calendar = foundation::Calendar::current();
  // Both dates are cut to the start of their day, so the hour does not count: shown on the 1st at
  // 23:00, the 7th gives 6 and stays quiet, the 8th gives 7.
  const auto from = calendar.startOfDay(*date);
  const auto today = calendar.startOfDay(foundation::Date::now());
  return calendar.difference(foundation::CalendarUnit::Day, from, today) > 6;
}

std::string MTDeprecationNotification::mt_title() { return KVLocalizedString("general_device_ios_deprecation_title"); }

std::string MTDeprecationNotification::mt_message() { return KVLocalizedString("general_device_ios_deprecation_message"); }

void MTDeprecationNotification::mt_notificationWasShown() {
  auto& defaults = foundation::UserDefaults::standard();
  (void)defaults.setDate(kLastShownKey, foundation::Date::now());
  (void)defaults.synchronize();
}
