#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Date.h"

// What a pending card reports to its screen, with the booking's identifier.
class MTBookingPendingCollectionViewCellDelegate {
 public:
  virtual ~MTBookingPendingCollectionViewCellDelegate() = default;
  virtual void didTapDeclineActionForBooking(const std::string& bookingId) = 0;
  // The chosen start of a tentative request; none for a request with one time.
  virtual void didTapAcceptActionForBooking(const std::string& bookingId,
                                            const std::optional<foundation::Date>& date) = 0;
  virtual void didTapAckActionForBooking(const std::string& bookingId) = 0;
  virtual void didTapDescriptionViewForBooking(const std::string& bookingId) { (void)bookingId; }
};
