#pragma once

#include <memory>
#include <vector>

class KVBooking;

// The order of pending requests, shared by the tablet list and the phone inbox: urgent ones by
// expiry, then those the customer cancelled, then rescheduled ones, then the rest, each group by
// date (earliest first, a missing date last). A stable total order: equal keys keep their order.
class KVBookingHelper {
 public:
  static std::vector<std::shared_ptr<KVBooking>> sortPendingBookingRequests(
      const std::vector<std::shared_ptr<KVBooking>>& bookings);
  // 0 urgent, 1 cancelled by the customer, 2 rescheduled, 3 anything else; a booking whose reply
  // is applied and not answered yet ranks by its status before the reply.
  static int rankOfBooking(const KVBooking& booking);
};
