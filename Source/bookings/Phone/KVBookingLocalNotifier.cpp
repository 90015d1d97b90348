/*
 * Holds one process-wide sender and posts notifications to the main run loop for later delivery.
 */
#include "Source/bookings/Phone/KVBookingLocalNotifier.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace {
KVBookingLocalNotifier::Sender& sender() {
  static KVBookingLocalNotifier::Sender installed;
  return installed;
}
}  // namespace

void KVBookingLocalNotifier::setSender(Sender sender_) { sender() = std::move(sender_); }

void KVBookingLocalNotifier::schedule(const ui::LocalNotification& notification, double fireAfter) {
  // The sender is looked up when the delay ends, so one installed after scheduling still receives
  // the notification.
  foundation::RunLoop::main().postAfter(fireAfter, [notification] {
    if (const auto& send = sender()) {
      send(notification);
    } else {
      foundation::Log::info("Local notification: ", notification.alertBody.value_or(""));
    }
  });
}
