#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/backend/KVBookingAPIClient.h"
#include "Source/bookings/Module/MTBookingDataManagerInputProtocol.h"
#include "Source/bookings/Module/MTBookingError.h"
#include "Source/shell/module/MTDataManager.h"

// The only place where the bookings module talks to the back end: listings and replies through a
// fresh booking client each time, bookings looked up in the store by identifier, and the stored
// count of pending requests.
//
// A reply for a booking that is no longer stored sends nothing: it completes at once (still on a
// later pass of the main queue) with KVError 13000 and no booking. Replies go through the reply
// queue as the phone's do: one for a booking the queue holds a reply for already sends nothing
// and completes later with KVBookingPendingController::replyUnderWayError().
class MTBookingDataManager : public MTDataManager<MTBookingError>, public MTBookingDataManagerInputProtocol {
 public:
  static constexpr const char* kPendingBookingsCountKey = "kPendingBookingsCount";
  static constexpr const char* kStatusesCalendar[] = {"user_declined", "merchant_declined", "confirmed"};
  static constexpr const char* kStatusesPending[] = {"user_declined", "requested"};

  void calendarBookingsFrom(foundation::Date from, foundation::Date to, BookingsCompletion completion) override;
  void pendingBookingsFrom(foundation::Date from, foundation::Date to, BookingsCompletion completion) override;
  void confirmBooking(const std::string& bookingId, const std::optional<foundation::Date>& date,
                      BookingCompletion completion, ReplyNotKept notKept) override;
  void declineBooking(const std::string& bookingId, BookingCompletion completion, ReplyNotKept notKept) override;
  void acknowledgeBooking(const std::string& bookingId, BookingCompletion completion, ReplyNotKept notKept) override;
  std::uint64_t numberOfPendingBookings() override;
  void decreaseNumberOfPendingBookings() override;
  void setNumberOfPendingBookings(std::uint64_t count) override;

  // The body entries of a confirm with a start: "initial_time" and "final_time" in the Z form.
  static std::optional<foundation::Json> confirmParams(const KVBooking& booking,
                                                       const std::optional<foundation::Date>& date);

 private:
  void mt_modify(const std::string& bookingId, int action, const std::optional<foundation::Date>& date,
                 BookingCompletion completion, ReplyNotKept notKept);
};
