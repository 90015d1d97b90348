#pragma once

#include <optional>
#include <vector>

#include "Source/bookings/Module/MTBookingError.h"
#include "Source/bookings/Module/MTCalendarBookingDO.h"
#include "Source/bookings/Module/MTPendingBookingDO.h"
#include "platform/foundation/Date.h"

// The interactor's answers (the presenter). A calendar answer names the start of the period it
// was asked for, so that an answer for a month no longer shown can be dropped. A failed reply
// names no booking when none was stored any more.
class MTBookingInteractorOutputProtocol {
 public:
  virtual ~MTBookingInteractorOutputProtocol() = default;
  virtual void didReceiveCalendarBookings(const std::vector<MTCalendarBookingDO>& bookings, foundation::Date from) = 0;
  virtual void didFailRequestCalendarBookings(const MTBookingError& error, foundation::Date from) = 0;
  virtual void didReceivePendingBookings(const std::vector<MTPendingBookingDO>& bookings) = 0;
  virtual void didFailRequestPendingBookings(const MTBookingError& error) = 0;
  virtual void didConfirmBooking(const std::optional<MTPendingBookingDO>& booking) = 0;
  virtual void didFailBookingConfirm(const std::optional<MTPendingBookingDO>& booking, const MTBookingError& error) = 0;
  virtual void didDeclineBooking(const std::optional<MTPendingBookingDO>& booking) = 0;
  virtual void didFailBookingDecline(const std::optional<MTPendingBookingDO>& booking, const MTBookingError& error) = 0;
  virtual void didAcknowledgeBooking(const std::optional<MTPendingBookingDO>& booking) = 0;
  virtual void didFailBookingAcknowledge(const std::optional<MTPendingBookingDO>& booking,
                                         const MTBookingError& error) = 0;
  // A reply under way could not be kept on this device; it is sent all the same, and its answer
  // still comes as one of the above.
  virtual void didNotKeepReply(const std::optional<MTPendingBookingDO>& booking) = 0;
};
