#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVAPIClient.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DomainError.h"

class KVBooking;
class KVBookingStats;

// The booking family: the counters of the merchant's reservation requests, the requests of a
// period by status, and the merchant's answer to one request (confirm, decline, mark as seen).
// Stored as KVBooking with their KVBookingTimeSegment windows, and KVBookingStats. Only the US
// back end has bookings.
//
// An operation that the back end in use does not offer sends nothing, returns no task and
// completes at once (before the call returns) with KVError 19000. Every completion runs on the main queue.
class KVBookingAPIClient : public KVAPIClient {
 public:
  using Error = std::optional<foundation::DomainError>;
  using Bookings = std::vector<std::shared_ptr<KVBooking>>;
  using StatsCompletion = std::function<void(const std::shared_ptr<KVBookingStats>& stats, const Error& error)>;
  // (the bookings of the answer, each once, in answer order; error)
  using BookingsCompletion = std::function<void(const std::optional<Bookings>& bookings, const Error& error)>;
  using BookingCompletion = std::function<void(const std::shared_ptr<KVBooking>& booking, const Error& error)>;
  // (whether the back end lists the request; error)
  using FoundCompletion = std::function<void(bool listed, const Error& error)>;

  // The merchant's answers to a request.
  static constexpr int kActionConfirm = 0;
  static constexpr int kActionDecline = 1;
  static constexpr int kActionMarkAsSeen = 2;

  // 0 a new US client, 1 a new EMEA client, anything else null.
  static std::shared_ptr<KVBookingAPIClient> APIClientForPlatform(int platform);

  // The counters; each answer is stored as a new KVBookingStats.
  virtual Task getBookingsStatsWithOnCompletion(StatsCompletion completion);
  // Requests from now until 90 calendar days later, "requested" and "user_declined", not seen.
  virtual void getPendingBookingsLast90DaysWithOnCompletion(BookingsCompletion completion);
  // Requests from the date until one calendar day later, "user_declined", "merchant_declined"
  // and "confirmed".
  virtual Task getCalendarBookings24HoursFrom(foundation::Date date, BookingsCompletion completion);
  // The requests of [from, until] with these statuses (none: any) and seen flag (none: either).
  // The answer replaces the stored bookings of that period, except those held (below).
  virtual Task getBookingsFrom(foundation::Date from, foundation::Date until, const std::vector<std::string>& statuses,
                               std::optional<bool> merchantSeen, BookingsCompletion completion);
  // (the earliest start of the answer's requests, none when it holds none; error)
  using FirstCompletion = std::function<void(const std::optional<foundation::Date>& first, const Error& error)>;
  // The earliest start among the calendar reservations ("user_declined", "merchant_declined",
  // "confirmed") of [from, until]. Nothing is stored: a listing of the period would replace what
  // other screens stored of it.
  virtual Task getFirstCalendarReservationFrom(foundation::Date from, foundation::Date until, FirstCompletion completion);
  // Whether the request with this identifier is among those of [from, until] with these statuses
  // (none: any) and seen flag (none: either). Nothing is stored: it only asks what the back end
  // holds now (a reply whose earlier answer was lost may have been taken).
  virtual Task findBookingFrom(foundation::Date from, foundation::Date until, const std::vector<std::string>& statuses,
                               std::optional<bool> merchantSeen, const std::string& bookingId,
                               FoundCompletion completion);
  // Sends the action's entry with the parameters (a JSON object, or none) and merges the answer
  // into the stored booking. Failures: 11000 for a status of 500 or more, 12000 for 409 (the
  // request changed meanwhile), 13000 otherwise, each around the pipeline's error.
  virtual void modifyBooking(const std::shared_ptr<KVBooking>& booking, int action,
                             const std::optional<Json>& params, BookingCompletion completion);

  // A booking the merchant has answered whose answer has not settled it yet (the reply waits,
  // was applied locally, or is on its way) is held: a listing keeps the stored booking as it is
  // (status, seen flag, backup) and does not delete it, so an answer does not come back as
  // pending. Counted: each hold has its release. A reply on its way is held by the client itself.
  // Main thread.
  static void holdBooking(const std::string& bookingId);
  static void releaseBooking(const std::string& bookingId);
  static bool isBookingHeld(const std::string& bookingId);
  // Forgets every hold, as the end of a run does (tests: a request forgotten at the request door
  // never answers, so its hold would outlive the run it belongs to).
  static void forgetHolds();

 protected:
  KVBookingAPIClient() = default;
};
