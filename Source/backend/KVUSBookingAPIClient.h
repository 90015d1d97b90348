#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVBookingAPIClient.h"
#include "platform/store/Value.h"

class KVBookingTimeSegment;

// The reservation requests of the US back end.
class KVUSBookingAPIClient : public KVBookingAPIClient {
 public:
  // The windows of one request as read from the answer; the segment entities are made from
  // them when they are attached to the stored booking.
  struct SegmentValues {
    std::optional<foundation::Date> startDate;
    std::optional<foundation::Date> endDate;
    std::int64_t duration = 0;
  };
  struct BookingMapping {
    // Keyed by the booking's attribute names, without null and empty entries.
    store::Dictionary attributes;
    std::vector<SegmentValues> timeSegments;
    std::optional<SegmentValues> selectedTimeSegment;
    std::optional<SegmentValues> previousTimeSegment;
  };
  using Lookup = std::map<std::string, std::string>;

  KVUSBookingAPIClient() = default;

  Task getBookingsStatsWithOnCompletion(StatsCompletion completion) override;
  Task getBookingsFrom(foundation::Date from, foundation::Date until, const std::vector<std::string>& statuses,
                       std::optional<bool> merchantSeen, BookingsCompletion completion) override;
  void getPendingBookingsLast90DaysWithOnCompletion(BookingsCompletion completion) override;
  Task findBookingFrom(foundation::Date from, foundation::Date until, const std::vector<std::string>& statuses,
                       std::optional<bool> merchantSeen, const std::string& bookingId,
                       FoundCompletion completion) override;
  Task getCalendarBookings24HoursFrom(foundation::Date date, BookingsCompletion completion) override;
  Task getFirstCalendarReservationFrom(foundation::Date from, foundation::Date until, FirstCompletion completion) override;
  void modifyBooking(const std::shared_ptr<KVBooking>& booking, int action, const std::optional<Json>& params,
                     BookingCompletion completion) override;

  // One request object; without the lookup tables the deal title and the names stay out.
  static BookingMapping bookingDictFromBookingResponse(const Json& response, const Lookup* composedDealDict,
                                                       const Lookup* composedConsumerDict);
  // The window of a segment object; nothing when there is no object.
  static std::optional<SegmentValues> segmentValuesFromResponse(const Json& response);
  // A new stored segment (saved at once); null when there is no segment object.
  static std::shared_ptr<KVBookingTimeSegment> bookingTimeSegmentFromResponse(const Json& response);
  // "<deal id>-<option id>" to the option's title.
  static Lookup bookingComposedDealDataFromBookingResponse(const Json& response);
  // "<consumer id>-first" and "<consumer id>-last" to the names.
  static Lookup bookingComposedConsumerDataFromBookingResponse(const Json& response);
  static store::Dictionary bookingStatsDictFromBookingResponse(const Json& response);

 private:
  static std::shared_ptr<KVBookingTimeSegment> makeSegment(const SegmentValues& values);
};
