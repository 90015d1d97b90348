/*
 * Computes each booking's rank and date once, sorts on those keys, then returns just the bookings.
 */
#include "Source/bookings/Module/KVBookingHelper.h"

#include <algorithm>
#include <optional>

#include "Source/backend/model/KVBooking.h"

int KVBookingHelper::rankOfBooking(const KVBooking& booking) {
  // A reply applied and not answered yet keeps the request where it was.
  const auto status = booking.backupStatus() ? booking.backupStatus() : booking.status();
  if (status == KVBooking::kStatusUrgent) return 0;
  if (status == KVBooking::kStatusUserDeclined) return 1;
  if (status == KVBooking::kStatusReschedule) return 2;
  return 3;
}

std::vector<std::shared_ptr<KVBooking>> KVBookingHelper::sortPendingBookingRequests(
    const std::vector<std::shared_ptr<KVBooking>>& bookings) {
  struct Keyed {
    int rank;
    std::optional<store::Date> date;
    std::shared_ptr<KVBooking> booking;
  };
  std::vector<Keyed> keyed;
  for (const auto& booking : bookings) {
    // Null entries are dropped here, so the result can be shorter than the input.
    if (!booking) continue;
    const int rank = rankOfBooking(*booking);
    // Rank 0 carries its expiry, other ranks their sorting date. The sort compares ranks first, so
    // the two kinds of date never meet.
    keyed.push_back({rank, rank == 0 ? booking->expirationDate() : booking->sortingDate(), booking});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    // Two missing dates give false both ways and so count as equal, as stable_sort needs.
    if (!a.date || !b.date) return a.date.has_value() && !b.date.has_value();
    return *a.date < *b.date;
  });
  std::vector<std::shared_ptr<KVBooking>> sorted;
  for (auto& entry : keyed) sorted.push_back(std::move(entry.booking));
  return sorted;
}
