#pragma once

#include <functional>
#include <vector>

#include "platform/ui/LocalNotification.h"

// Where the bookings screens schedule a local notification (a reply that failed while the
// application was not active). The application installs the desktop's notification sender;
// without one the notification is written to the log when it fires. The run loop's clock
// times it, so tests see it fire on the manual clock.
class KVBookingLocalNotifier {
 public:
  using Sender = std::function<void(const ui::LocalNotification& notification)>;
  static void setSender(Sender sender);
  static void schedule(const ui::LocalNotification& notification, double fireAfter);
};
