#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/DomainError.h"

// A screen that shows booking requests and hears what becomes of their replies, whichever screen
// made them (KVBookingPendingController::addAudience holds it weakly).
class KVBookingReplyAudience {
 public:
  virtual ~KVBookingReplyAudience() = default;
  // The reply of `type` for the booking was taken by the back end.
  virtual void replyAnswered(const std::string& bookingId, std::int32_t type) = 0;
  // The back end refused it: true when this screen tells the merchant (it shows the booking now).
  virtual bool tellsReplyRefusal(const std::string& bookingId, const foundation::DomainError& error) = 0;
};
