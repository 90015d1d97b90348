/*
 * Turns the module's requests into calls on the booking client and the reply queue. Both listings
 * go through one helper that fetches a client and evens out the answer. The three replies meet in
 * mt_modify, which checks that the booking is stored and a client exists, then hands an action to
 * KVBookingPendingController. The count of pending requests lives apart from this in KVBasicStore,
 * and neither listings nor replies change it here.
 */
#include "Source/bookings/Module/MTBookingDataManager.h"

#include <cmath>
#include <memory>
#include <utility>

#include "Source/backend/KVAPI.h"
#include "Source/backend/model/KVBooking.h"
#include "Source/bookings/Pending/KVBookingPendingController.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVError.h"
#include "Source/shell/NSDateAddon.h"
#include "platform/foundation/RunLoop.h"

namespace {

// N is deduced from the array, so a status can be added to a list in the header without a length
// to update.
template <std::size_t N>
std::vector<std::string> statusList(const char* const (&statuses)[N]) {
  return std::vector<std::string>(std::begin(statuses), std::end(statuses));
}

void listing(foundation::Date from, foundation::Date to, std::vector<std::string> statuses,
             std::optional<bool> merchantSeen, MTBookingDataManagerInputProtocol::BookingsCompletion completion) {
  auto client = KVAPI::bookingClient();
  if (!client) {
    // With no client the completion runs before this function returns, whereas mt_modify posts its
    // refusals to a later pass.
    if (completion) completion({}, KVError::errorWithCode(KVError::kNotOfferedOnThisBackEnd));
    return;
  }
  client->getBookingsFrom(from, to, statuses, merchantSeen,
                          [completion = std::move(completion)](const auto& bookings, const auto& error) {
                            if (!completion) return;
                            if (error) {
                              // On an error the list is passed empty, even if the client delivered
                              // bookings along with it.
                              completion({}, error);
                              return;
                            }
                            // An answer without a list becomes an empty one, so callers need to
                            // test only the error.
                            completion(bookings.value_or(KVBookingAPIClient::Bookings{}), std::nullopt);
                          });
}

}  // namespace

void MTBookingDataManager::calendarBookingsFrom(foundation::Date from, foundation::Date to,
                                                BookingsCompletion completion) {
  listing(from, to, statusList(kStatusesCalendar), std::nullopt, std::move(completion));
}

void MTBookingDataManager::pendingBookingsFrom(foundation::Date from, foundation::Date to,
                                               BookingsCompletion completion) {
  // The false asks for bookings the merchant has not seen; the calendar passes nullopt there and
  // so sets no such filter.
  listing(from, to, statusList(kStatusesPending), false, std::move(completion));
}

std::optional<foundation::Json> MTBookingDataManager::confirmParams(const KVBooking& booking,
                                                                    const std::optional<foundation::Date>& date) {
  // Without a start there is no window to send, and the confirm goes out without parameters.
  // Otherwise the end is the start plus the duration, so a duration of 0 gives two equal times.
  if (!date) return std::nullopt;
  const foundation::Date end = date->addingTimeInterval(static_cast<double>(booking.durationValue()));
  return foundation::Json{{"initial_time", NSDateAddon::strFromZ(*date)}, {"final_time", NSDateAddon::strFromZ(end)}};
}

// The common path of confirm, decline and acknowledge. The completion is run either by a refusal
// here, by the queue's answer, or by the branch for a reply not taken.
void MTBookingDataManager::mt_modify(const std::string& bookingId, int action,
                                     const std::optional<foundation::Date>& date, BookingCompletion completion,
                                     ReplyNotKept notKept) {
  auto booking = KVBooking::fetchWithIdentifier(bookingId);
  if (!booking || !KVAPI::bookingClient()) {
    // Nothing to name in the request path: refuse here rather than send to the collection.
    const KVError error = booking ? KVError::errorWithCode(KVError::kNotOfferedOnThisBackEnd)
                                  : KVError::errorWithCode(13000);
    // Posted so that the caller's completion does not run inside its own call; the lambda owns the
    // completion because this frame is gone by then.
    foundation::RunLoop::main().post([completion = std::move(completion), booking, error] {
      if (completion) completion(booking, error);
    });
    return;
  }
  // A date matters only to a confirm; for the other actions it is dropped.
  const auto params = action == KVBookingAPIClient::kActionConfirm ? confirmParams(*booking, date) : std::nullopt;
  // Any action other than confirm or decline ends up as an acknowledge, so a new action code needs
  // its own case here.
  const std::int32_t type = action == KVBookingAPIClient::kActionConfirm   ? KVBookingControllerAction::kTypeAccept
                            : action == KVBookingAPIClient::kActionDecline ? KVBookingControllerAction::kTypeDecline
                                                                           : KVBookingControllerAction::kTypeAcknowledge;
  // Through the reply queue, as the phone's replies: applied at once, kept on disk until answered,
  // sent again when no answer came, and a refusal of a reply the back end took already is no
  // refusal. A reply the queue holds already for the booking is the one under way: no second.
  auto shared = std::make_shared<BookingCompletion>(std::move(completion));
  // Two callbacks may need the completion, the queue's and the one posted below, so both hold it
  // through one shared pointer; moving it into the first would leave the second empty. The booking
  // is fetched again when a callback runs, which hands over its stored state at that time rather
  // than the one checked above.
  const bool taken = KVBookingPendingController::bookingController().performAction(
      KVBookingControllerAction(type, params), bookingId, KVBookingPendingController::kAtOnce, {},
      [bookingId, shared](bool, const std::optional<foundation::DomainError>& error) {
        if (*shared) (*shared)(KVBooking::fetchWithIdentifier(bookingId), error);
      },
      [bookingId, notKept = std::move(notKept)] {
        if (notKept) notKept(KVBooking::fetchWithIdentifier(bookingId));
      });
  if (!taken) {
    // Its completion still runs once, later on the main queue.
    foundation::RunLoop::main().post([bookingId, shared] {
      if (*shared) (*shared)(KVBooking::fetchWithIdentifier(bookingId), KVBookingPendingController::replyUnderWayError());
    });
  }
}

void MTBookingDataManager::confirmBooking(const std::string& bookingId, const std::optional<foundation::Date>& date,
                                          BookingCompletion completion, ReplyNotKept notKept) {
  mt_modify(bookingId, KVBookingAPIClient::kActionConfirm, date, std::move(completion), std::move(notKept));
}

void MTBookingDataManager::declineBooking(const std::string& bookingId, BookingCompletion completion,
                                          ReplyNotKept notKept) {
  mt_modify(bookingId, KVBookingAPIClient::kActionDecline, std::nullopt, std::move(completion), std::move(notKept));
}

void MTBookingDataManager::acknowledgeBooking(const std::string& bookingId, BookingCompletion completion,
                                              ReplyNotKept notKept) {
  mt_modify(bookingId, KVBookingAPIClient::kActionMarkAsSeen, std::nullopt, std::move(completion),
            std::move(notKept));
}

std::uint64_t MTBookingDataManager::numberOfPendingBookings() {
  const auto stored = KVBasicStore::numberForKey(kPendingBookingsCountKey);
  // Filtered before the cast, since converting a negative or non-finite double to an unsigned
  // integer is undefined. A stored 2.7 reads as 2.
  if (!stored || !std::isfinite(*stored) || *stored <= 0) return 0;
  return static_cast<std::uint64_t>(*stored);
}

void MTBookingDataManager::decreaseNumberOfPendingBookings() {
  const auto stored = KVBasicStore::numberForKey(kPendingBookingsCountKey);
  // Floored so that it counts down from what numberOfPendingBookings reports: 2.7 becomes 2, then
  // 1 is stored. A missing value counts as 0 and stays 0, because the subtraction is done in
  // double and clamped before the unsigned cast.
  const double current = stored && std::isfinite(*stored) ? std::floor(*stored) : 0.0;
  const double next = current - 1.0;
  KVBasicStore::setNilNumber(static_cast<std::uint64_t>(next > 0 ? next : 0.0), kPendingBookingsCountKey);
}

void MTBookingDataManager::setNumberOfPendingBookings(std::uint64_t count) {
  KVBasicStore::setNilNumber(count, kPendingBookingsCountKey);
}
