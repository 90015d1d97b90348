/*
 * Fetches the booking stats, adds up three of their counts and stores the sum, provided the
 * merchant's data was not cleared in between.
 */
#include "Source/shell/MTPendingBookings.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVBookingAPIClient.h"
#include "Source/backend/model/KVBookingStats.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/MTMerchantData.h"

namespace MTPendingBookings {

void refresh(Completion completion) {
  auto client = KVAPI::bookingClient();
  if (!client) {
    if (completion) completion(false, std::nullopt);
    return;
  }
  // Taken before the request so the answer can be compared: asked under generation 4, an answer
  // arriving under 5 is not stored.
  const auto asked = MTMerchantData::shared().generation();
  client->getBookingsStatsWithOnCompletion(
      [asked, completion](const std::shared_ptr<KVBookingStats>& stats, const KVBookingAPIClient::Error& error) {
        if (error) {
          if (completion) completion(false, error);
          return;
        }
        const bool current = MTMerchantData::shared().generation() == asked;
        if (stats && current) {
          // With 2 urgent, 3 requested and 1 cancelled the stored count is 6.
          const std::int64_t count = stats->urgentValue() + stats->requestedValue() + stats->canceledValue();
          KVBasicStore::setNilNumber(count, kPendingBookingsCount);
        }
        if (completion) completion(current, std::nullopt);
      });
}

}  // namespace MTPendingBookings
