#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/notifications/PushManager.h"

class KVBooking;

// The "BOOKING" channel: asks the back end for the pending booking requests, keeps their
// number for the tablet's floating button, and tells the merchant with a local notification
// that describes them (in the background) or the standard banner (in the foreground). A tap
// opens the booking screen, or refreshes it when it is open already.
class BookingPushManager : public PushManager {
 public:
  static constexpr const char* kPushName = "booking_push";
  static constexpr const char* kBookingsStoryboard = "KVBookings";
  static constexpr const char* kBookingPresenter = "MTBookingPresenter";
  static constexpr const char* kFloatingButtonOptionsDidChangeNotification =
      "MTFloatingButtonOptionsDidChangeNotification";

  // What a fetch came to: the text of the message (none: nothing to say) and the count.
  struct Outcome {
    std::optional<std::string> message;
    std::size_t count = 0;
  };

  std::string sxPushName() const override { return kPushName; }
  void handleNotificationInBackground(const std::optional<foundation::Json>& userInfo,
                                      const std::string& channel) override;
  void handleNotificationInForeground(const std::optional<foundation::Json>& userInfo,
                                      const std::string& channel) override;
  bool handleNotificationTap(const std::string& channel) override;
  std::optional<std::string> notificationText(const std::string& channel) override;
  std::string notificationImageName(const std::string&) override { return "ic_booking"; }

  // The message and count for the pending bookings as the back end listed them (the analytics
  // event of the case is sent here).
  static Outcome outcomeForBookings(const std::vector<std::shared_ptr<KVBooking>>& bookings);
  static std::optional<std::string> singleBookingMessage(const KVBooking& booking);

 private:
  void fetch(std::function<void(const Outcome&)> done);
  void storeCount(std::size_t count);
  static void refreshBookingScreen(const std::shared_ptr<ui::ViewController>& screen);
};
