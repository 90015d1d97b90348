#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/model/generated/KVBookingAttributes.h"
#include "Source/backend/model/generated/KVBookingRelationships.h"
#include "Source/backend/model/generated/_KVBooking.h"

// A customer's request for an appointment.
class KVBooking : public _KVBooking {
 public:
  // Booking status texts, on the entity and on the wire.
  static constexpr const char* kStatusRequested = "requested";
  static constexpr const char* kStatusUrgent = "urgent";
  static constexpr const char* kStatusReschedule = "reschedule";
  static constexpr const char* kStatusConfirmed = "confirmed";
  static constexpr const char* kStatusUserDeclined = "user_declined";
  static constexpr const char* kStatusMerchantDeclined = "merchant_declined";
  // What the booking client writes when the back end gives no status.
  static constexpr const char* kStatusUnknown = "unknown";

  using Bookings = std::vector<std::shared_ptr<KVBooking>>;

  // Exact status tests (letter case counts).
  bool isNew() const;
  bool isUrgent() const;
  bool isRescheduled() const;
  bool isConfirmed() const;
  bool isCancelled() const;
  bool isDeclined() const;
  // First name, a space and last name; or one of them alone; or an empty text.
  std::string oneLineName() const;
  // The start of the selected time segment, else the earliest date.
  std::optional<store::Date> sortingDate() const;
  // Adds the computed "sortingDate" to the stored keys (predicates and sorting read it).
  store::Value valueForKey(std::string_view key) const override;

  // Filters keep the given order; "now" is the time of the call; statuses ignore letter case.
  static Bookings filterPendingReservations(const Bookings& bookings);
  static Bookings filterNewPendingReservations(const Bookings& bookings);
  static Bookings filterUrgentPendingReservations(const Bookings& bookings);
  static Bookings filterRescheduledPendingReservations(const Bookings& bookings);
  static Bookings filterCancelledPendingReservations(const Bookings& bookings);
  static Bookings filterConfirmedFromNowReservations(const Bookings& bookings);
  static Bookings filterCalendarReservations(const Bookings& bookings);
  // The urgent pending booking that expires first, or null.
  static std::shared_ptr<KVBooking> firstExpiringReservations(const Bookings& bookings);
  // Deletes every stored booking whose sorting date lies in [from, until]; not saved.
  static void deleteReservationsFrom(store::Date from, store::Date until);
};
