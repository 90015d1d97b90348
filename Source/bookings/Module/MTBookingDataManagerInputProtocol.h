#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/DomainError.h"

class KVBooking;

// What the bookings module asks of its data manager. Every completion runs once, on the main
// queue.
class MTBookingDataManagerInputProtocol {
 public:
  using Error = std::optional<foundation::DomainError>;
  using Bookings = std::vector<std::shared_ptr<KVBooking>>;
  // Never an absent list on success: an answer without requests is an empty list.
  using BookingsCompletion = std::function<void(const Bookings& bookings, const Error& error)>;
  // The server's booking, or on failure the stored one (null when none is stored).
  using BookingCompletion = std::function<void(const std::shared_ptr<KVBooking>& booking, const Error& error)>;
  // The reply could not be kept on this device; it is sent all the same. Runs at most once,
  // before its completion, with the stored booking (null when none is stored).
  using ReplyNotKept = std::function<void(const std::shared_ptr<KVBooking>& booking)>;

  virtual ~MTBookingDataManagerInputProtocol() = default;

  // "user_declined", "merchant_declined", "confirmed"; any seen flag.
  virtual void calendarBookingsFrom(foundation::Date from, foundation::Date to, BookingsCompletion completion) = 0;
  // "user_declined", "requested"; not seen by the merchant.
  virtual void pendingBookingsFrom(foundation::Date from, foundation::Date to, BookingsCompletion completion) = 0;
  // With a start, the agreed window [start, start + the booking's duration] is sent along.
  virtual void confirmBooking(const std::string& bookingId, const std::optional<foundation::Date>& date,
                              BookingCompletion completion, ReplyNotKept notKept) = 0;
  virtual void declineBooking(const std::string& bookingId, BookingCompletion completion, ReplyNotKept notKept) = 0;
  virtual void acknowledgeBooking(const std::string& bookingId, BookingCompletion completion,
                                  ReplyNotKept notKept) = 0;
  // The stored count of pending requests ("kPendingBookingsCount"), never below 0.
  virtual std::uint64_t numberOfPendingBookings() = 0;
  virtual void decreaseNumberOfPendingBookings() = 0;
  virtual void setNumberOfPendingBookings(std::uint64_t count) = 0;
};
