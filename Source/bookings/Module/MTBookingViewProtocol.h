#pragma once

#include <cstdint>
#include <vector>

#include "Source/bookings/Module/MTBookingDayRepresentation.h"
#include "Source/bookings/Module/MTPendingBookingDO.h"

class MTAbstractError;

// The views of the bookings module. The child screens adopt the parts they need; the bookings
// screen adopts all and forwards to its current child.
class MTBookingAbstractViewProtocol {
 public:
  virtual ~MTBookingAbstractViewProtocol() = default;
  virtual void showProgress() = 0;
  virtual void hideProgress() = 0;
};

class MTBookingCalendarViewProtocol : public virtual MTBookingAbstractViewProtocol {
 public:
  virtual void updateViewWithBookingRepresentations(const std::vector<MTBookingDayRepresentation>& days) = 0;
};

class MTBookingPendingViewProtocol : public virtual MTBookingAbstractViewProtocol {
 public:
  virtual void updatePendingBookings() = 0;
  virtual void updatePendingBookingAtIndex(std::size_t index) = 0;
  virtual void deletePendingBookingAtIndex(std::size_t index) = 0;
};

class MTBookingViewProtocol : public MTBookingCalendarViewProtocol, public MTBookingPendingViewProtocol {
 public:
  virtual void showPending() = 0;
  virtual void showCalendar() = 0;
  virtual void showPendingNumber(std::uint64_t count) = 0;
  virtual void showError(const MTAbstractError& error) = 0;
  virtual void showCompleteDescriptionForPendingBooking(const MTPendingBookingDO& booking) = 0;
  // The pending list is the child shown, in a window (not the calendar, not closed). A view that
  // cannot tell shows none.
  virtual bool showsPendingList() const { return false; }
};
