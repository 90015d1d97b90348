#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"

// What the bookings presenter asks of its interactor.
class MTBookingInteractorInputProtocol {
 public:
  virtual ~MTBookingInteractorInputProtocol() = default;
  virtual void requestCalendarBookingsFrom(foundation::Date from, foundation::Date to) = 0;
  virtual void requestPendingBookingsFrom(foundation::Date from, foundation::Date to) = 0;
  virtual void confirmBooking(const std::string& bookingId, const std::optional<foundation::Date>& date) = 0;
  virtual void declineBooking(const std::string& bookingId) = 0;
  virtual void acknowledgeBooking(const std::string& bookingId) = 0;
  virtual void registerForPush() = 0;
  // The stored count of pending requests.
  virtual std::uint64_t numberOfPendingBookings() = 0;
};
