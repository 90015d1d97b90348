/*
 * Keeps the count of held bookings, picks the booking client for a platform and gives each
 * operation a default answer for a back end that lacks it. The holds belong to the process and not
 * to a client, so a hold made through one client is seen by the others. A platform client
 * overrides the operations it supports; the rest complete here with the not-offered error.
 */
#include "Source/backend/KVBookingAPIClient.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVEMEABookingAPIClient.h"
#include "Source/backend/KVUSBookingAPIClient.h"
#include "Source/backend/model/KVBooking.h"
#include "Source/backend/model/KVBookingStats.h"

std::shared_ptr<KVBookingAPIClient> KVAPI::bookingClient() { return clientForClass<KVBookingAPIClient>(); }

namespace {
std::map<std::string, int>& holds() {
  static std::map<std::string, int> held;
  return held;
}
}  // namespace

// An unknown identifier starts at 0, so its first hold makes 1. Two holds and one release leave 1,
// and the booking is still held.
void KVBookingAPIClient::holdBooking(const std::string& bookingId) { ++holds()[bookingId]; }

void KVBookingAPIClient::releaseBooking(const std::string& bookingId) {
  auto it = holds().find(bookingId);
  // A release may come after forgetHolds has dropped its hold; it then changes nothing.
  if (it == holds().end()) return;
  // The entry has to go at zero, because isBookingHeld looks only for its presence and not at the
  // count.
  if (--it->second <= 0) holds().erase(it);
}

bool KVBookingAPIClient::isBookingHeld(const std::string& bookingId) { return holds().count(bookingId) > 0; }

void KVBookingAPIClient::forgetHolds() { holds().clear(); }

std::shared_ptr<KVBookingAPIClient> KVBookingAPIClient::APIClientForPlatform(int platform) {
  if (platform == 0) return std::make_shared<KVUSBookingAPIClient>();
  if (platform == 1) return std::make_shared<KVEMEABookingAPIClient>();
  return nullptr;
}

// MARK: Operations the back end in use does not offer

KVAPIClient::Task KVBookingAPIClient::getBookingsStatsWithOnCompletion(StatsCompletion completion) {
  if (completion) completion(nullptr, KVClientSupport::notOfferedError());
  return nullptr;
}

void KVBookingAPIClient::getPendingBookingsLast90DaysWithOnCompletion(BookingsCompletion completion) {
  // No list at all, rather than an empty one, which would read as a period without bookings.
  if (completion) completion(std::nullopt, KVClientSupport::notOfferedError());
}

KVAPIClient::Task KVBookingAPIClient::getCalendarBookings24HoursFrom(foundation::Date, BookingsCompletion completion) {
  if (completion) completion(std::nullopt, KVClientSupport::notOfferedError());
  return nullptr;
}

KVAPIClient::Task KVBookingAPIClient::getBookingsFrom(foundation::Date, foundation::Date, const std::vector<std::string>&,
                                                      std::optional<bool>, BookingsCompletion completion) {
  if (completion) completion(std::nullopt, KVClientSupport::notOfferedError());
  return nullptr;
}

KVAPIClient::Task KVBookingAPIClient::getFirstCalendarReservationFrom(foundation::Date, foundation::Date,
                                                                      FirstCompletion completion) {
  if (completion) completion(std::nullopt, KVClientSupport::notOfferedError());
  return nullptr;
}

KVAPIClient::Task KVBookingAPIClient::findBookingFrom(foundation::Date, foundation::Date, const std::vector<std::string>&,
                                                      std::optional<bool>, const std::string&,
                                                      FoundCompletion completion) {
  // The false here comes with an error, so callers must look at the error before taking it as "not
  // listed".
  if (completion) completion(false, KVClientSupport::notOfferedError());
  return nullptr;
}

void KVBookingAPIClient::modifyBooking(const std::shared_ptr<KVBooking>&, int, const std::optional<Json>&,
                                       BookingCompletion completion) {
  if (completion) completion(nullptr, KVClientSupport::notOfferedError());
}
