#pragma once

#include <optional>
#include <string>

#include "Source/shell/module/MTErrorRecovererProtocol.h"
#include "platform/foundation/Date.h"

// What the bookings module's errors recover through (the presenter). Each event answers whether
// the recovery started.
class MTBookingErrorRecovererProtocol : public virtual MTErrorRecovererProtocol {
 public:
  virtual bool eventRequesCalendarBookings() = 0;
  virtual bool eventRequestPendingBookings() = 0;
  virtual bool eventAcceptBooking(const std::string& bookingId, const std::optional<foundation::Date>& date) = 0;
  virtual bool eventDeclineBooking(const std::string& bookingId) = 0;
  virtual bool eventAcknowledgeBooking(const std::string& bookingId) = 0;
};
