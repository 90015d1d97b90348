#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Source/bookings/Module/MTPendingBookingDO.h"
#include "platform/foundation/Date.h"

// What the bookings screens ask of the bookings presenter.
class MTBookingPresenterProtocol {
 public:
  virtual ~MTBookingPresenterProtocol() = default;
  // Drops the pending list (a new pending screen starts empty).
  virtual void resetCachedBookings() = 0;
  // The stored count on the badge; the pending screen when it is not 0, else the calendar.
  virtual void eventUpdateView() = 0;
  virtual void eventUpdatePendingView() = 0;
  // One month of the calendar: its first instant and its last second.
  virtual void eventUpdateCalendarViewWithBookingsStartingAt(foundation::Date start, foundation::Date end) = 0;
  virtual std::size_t numberOfPendingBookings() const = 0;
  virtual std::size_t numberOfPendingCancelledBookings() const = 0;
  virtual std::size_t numberOfPendingNewBookings() const = 0;
  virtual std::size_t numberOfPendingUrgentBookings() const = 0;
  // None when the index is not below the count.
  virtual std::optional<MTPendingBookingDO> pendingBookingAtIndex(std::size_t index) const = 0;
  virtual void eventPendingSelected() = 0;
  virtual void eventCalendarSelected() = 0;
  virtual bool eventAcceptBooking(const std::string& bookingId, const std::optional<foundation::Date>& date) = 0;
  virtual bool eventDeclineBooking(const std::string& bookingId) = 0;
  virtual bool eventAcknowledgeBooking(const std::string& bookingId) = 0;
  virtual void eventShowCompleteDescription(const std::string& bookingId) = 0;
};
