#include "Source/bookings/Module/MTBookingInteractor.h"

#include <algorithm>
#include <map>
#include <utility>

#include "Source/backend/model/KVBooking.h"
#include "Source/backend/model/KVBookingTimeSegment.h"
#include "Source/bookings/Calendar/KolvaneCalendarDataSource.h"
#include "Source/bookings/Module/KVBookingHelper.h"
#include "Source/bookings/Pending/KVBookingPendingController.h"
#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "Source/shell/NSDateAddon.h"

namespace {

constexpr double kPossibleTimeStep = 1800;

std::uint64_t unsignedSize(const std::optional<std::int64_t>& value) {
  return value && *value > 0 ? static_cast<std::uint64_t>(*value) : 0;
}

// The answered booking; when none was stored any more, a bare object naming the request, so that
// its card still hears the outcome.
std::optional<MTPendingBookingDO> mt_replyDO(const std::shared_ptr<KVBooking>& booking, const std::string& bookingId) {
  if (auto object = MTBookingInteractor::mt_pendingBookingDO(booking)) return object;
  MTPendingBookingDO bare;
  bare.identifier = bookingId;
  return bare;
}

}  // namespace

std::shared_ptr<MTBookingErrorRecovererProtocol> MTBookingInteractor::mt_recoverer() const {
  return std::dynamic_pointer_cast<MTBookingErrorRecovererProtocol>(presenter());
}

// MARK: Display objects

std::uint64_t MTBookingInteractor::mt_calendarStatusCode(const std::optional<std::string>& status) {
  if (status == KVBooking::kStatusConfirmed) return MTBookingStatusConfirmed;
  if (status == KVBooking::kStatusUserDeclined) return MTBookingStatusUserDeclined;
  if (status == KVBooking::kStatusMerchantDeclined) return MTBookingStatusMerchantDeclined;
  return MTBookingStatusUnknown;
}

std::uint64_t MTBookingInteractor::mt_pendingStatusCode(const std::optional<std::string>& status) {
  if (status == KVBooking::kStatusRequested) return MTBookingStatusRequested;
  if (status == KVBooking::kStatusUrgent) return MTBookingStatusUrgent;
  if (status == KVBooking::kStatusReschedule) return MTBookingStatusReschedule;
  if (status == KVBooking::kStatusUserDeclined) return MTBookingStatusUserDeclined;
  if (status == KVBooking::kStatusConfirmed) return MTBookingStatusConfirmed;
  if (status == KVBooking::kStatusMerchantDeclined) return MTBookingStatusMerchantDeclined;
  return MTBookingStatusUnknown;
}

std::optional<MTCalendarBookingDO> MTBookingInteractor::mt_calendarBookingDO(const std::shared_ptr<KVBooking>& booking) {
  if (!booking) return std::nullopt;
  return MTCalendarBookingDO::calendarBookingWithIdentifier(
      booking->identifier().value_or(""), mt_calendarStatusCode(booking->status()), booking->sortingDate(),
      booking->firstName(), booking->lastName(), booking->phoneNumber(), unsignedSize(booking->partySize()),
      booking->dealTitle(), booking->question1Title(), booking->question1Answer());
}

std::optional<MTPendingBookingDO> MTBookingInteractor::mt_pendingBookingDO(const std::shared_ptr<KVBooking>& booking) {
  if (!booking) return std::nullopt;
  std::optional<foundation::Date> previous;
  if (auto segment = booking->previousTimeSegment()) previous = segment->startDate();
  return MTPendingBookingDO::pendingBookingWithIdentifier(
      booking->identifier().value_or(""), mt_pendingStatusCode(booking->status()), previous, booking->sortingDate(),
      mt_possibleTimeDOs(mt_possibleStartTimesForBooking(*booking)), booking->isTentativeValue(), booking->firstName(),
      booking->lastName(), booking->phoneNumber(), unsignedSize(booking->partySize()), booking->dealTitle(),
      booking->question1Title(), booking->question1Answer());
}

std::vector<foundation::Date> MTBookingInteractor::mt_possibleStartTimesForBooking(const KVBooking& booking) {
  std::vector<foundation::Date> times;
  if (!booking.isTentativeValue()) {
    if (auto date = booking.sortingDate()) times.push_back(*date);
    return times;
  }
  for (const auto& window : booking.timeSegments()) {
    if (!window || !window->startDate()) continue;
    foundation::Date start = *window->startDate();
    times.push_back(start);
    if (!window->endDate()) continue;
    const foundation::Date last = window->endDate()->addingTimeInterval(-static_cast<double>(window->durationValue()));
    for (start = start.addingTimeInterval(kPossibleTimeStep); start <= last;
         start = start.addingTimeInterval(kPossibleTimeStep)) {
      times.push_back(start);
    }
  }
  return times;
}

std::vector<MTPossibleTimeDO> MTBookingInteractor::mt_possibleTimeDOs(const std::vector<foundation::Date>& times) {
  std::map<foundation::Date, std::vector<foundation::Date>> byDay;
  for (const auto& time : times) byDay[NSDateAddon::localDay(time)].push_back(time);
  std::vector<MTPossibleTimeDO> days;
  for (auto& [day, ofDay] : byDay) {
    std::stable_sort(ofDay.begin(), ofDay.end());
    days.push_back(MTPossibleTimeDO::possibleTimeDOWithDay(day, std::move(ofDay)));
  }
  return days;
}

// MARK: Listings

void MTBookingInteractor::requestCalendarBookingsFrom(foundation::Date from, foundation::Date to) {
  auto manager = dataManager();
  if (!manager) return;
  auto self = shared_from_this();
  // The bounds name the grid's days by their UTC clock; a booking sits on its local day, so the
  // request covers the same days on the local clock (else evening bookings of a month's last day
  // west of UTC, or night bookings of the 1st east of it, would be in no month). The answer is
  // still handed on under the grid's date.
  manager->calendarBookingsFrom(KolvaneCalendarDataSource::localDateWithUTCClockTimeOf(from),
                                KolvaneCalendarDataSource::localDateWithUTCClockTimeOf(to),
                                [self, from](const auto& bookings, const auto& error) {
    auto presenter = self->presenter();
    if (!presenter) return;
    if (error) {
      presenter->didFailRequestCalendarBookings(
          MTBookingError::calendarBookingListingErrorWithError(*error, self->mt_recoverer()), from);
      return;
    }
    std::vector<MTCalendarBookingDO> shown;
    for (const auto& booking : bookings) {
      if (auto object = mt_calendarBookingDO(booking)) shown.push_back(std::move(*object));
    }
    presenter->didReceiveCalendarBookings(shown, from);
  });
}

void MTBookingInteractor::requestPendingBookingsFrom(foundation::Date from, foundation::Date to) {
  auto manager = dataManager();
  if (!manager) return;
  auto self = shared_from_this();
  manager->pendingBookingsFrom(from, to, [self](const auto& bookings, const auto& error) {
    auto presenter = self->presenter();
    if (error) {
      if (presenter) {
        presenter->didFailRequestPendingBookings(
            MTBookingError::pendingBookingListingErrorWithError(*error, self->mt_recoverer()));
      }
      return;
    }
    auto& queue = KVBookingPendingController::bookingController();
    // A booking stored anew shows again the reply under way for it.
    queue.applyHeldReplies();
    std::vector<MTPendingBookingDO> shown;
    for (const auto& booking : KVBookingHelper::sortPendingBookingRequests(bookings)) {
      auto object = mt_pendingBookingDO(booking);
      if (!object) continue;
      if (queue.holdsReplyFor(object->identifier)) {
        // The reply under way is shown, never a second one's buttons; the request as it was.
        object->replying = true;
        if (booking->backupStatus()) object->status = mt_pendingStatusCode(booking->backupStatus());
      }
      shown.push_back(std::move(*object));
    }
    if (auto manager = self->dataManager()) manager->setNumberOfPendingBookings(shown.size());
    if (presenter) presenter->didReceivePendingBookings(shown);
  });
}

// MARK: Replies

MTBookingDataManagerInputProtocol::BookingCompletion MTBookingInteractor::mt_replyCompletion(
    const std::string& bookingId, ReplyDone done, ReplyFailed failed, ReplyError wrap) {
  return [self = shared_from_this(), bookingId, done, failed, wrap = std::move(wrap)](const auto& booking,
                                                                                     const auto& error) {
    // Kept on disk for the merchant's next login (a logout came first), or another reply for the
    // request is under way (its answer reaches the card through the queue): nothing failed.
    if (error && KVBookingPendingController::isNoFailure(*error)) return;
    const auto object = mt_replyDO(booking, bookingId);
    if (!error) {
      if (auto manager = self->dataManager()) manager->decreaseNumberOfPendingBookings();
    }
    auto presenter = self->presenter();
    if (!presenter) return;
    if (error) {
      ((*presenter).*failed)(object, wrap(*error, self->mt_recoverer()));
    } else {
      ((*presenter).*done)(object);
    }
  };
}

MTBookingDataManagerInputProtocol::ReplyNotKept MTBookingInteractor::mt_replyNotKept(const std::string& bookingId) {
  return [self = shared_from_this(), bookingId](const auto& booking) {
    if (auto presenter = self->presenter()) presenter->didNotKeepReply(mt_replyDO(booking, bookingId));
  };
}

void MTBookingInteractor::confirmBooking(const std::string& bookingId, const std::optional<foundation::Date>& date) {
  auto manager = dataManager();
  if (!manager) return;
  manager->confirmBooking(
      bookingId, date,
      mt_replyCompletion(bookingId, &MTBookingInteractorOutputProtocol::didConfirmBooking,
                         &MTBookingInteractorOutputProtocol::didFailBookingConfirm,
                         [bookingId, date](const auto& error, const auto& recoverer) {
                           return MTBookingError::confirmBookingErrorWithError(error, recoverer, bookingId, date);
                         }),
      mt_replyNotKept(bookingId));
}

void MTBookingInteractor::declineBooking(const std::string& bookingId) {
  auto manager = dataManager();
  if (!manager) return;
  manager->declineBooking(
      bookingId, mt_replyCompletion(bookingId, &MTBookingInteractorOutputProtocol::didDeclineBooking,
                                    &MTBookingInteractorOutputProtocol::didFailBookingDecline,
                                    [bookingId](const auto& error, const auto& recoverer) {
                                      return MTBookingError::declineBookingErrorWithError(error, recoverer, bookingId);
                                    }),
      mt_replyNotKept(bookingId));
}

void MTBookingInteractor::acknowledgeBooking(const std::string& bookingId) {
  auto manager = dataManager();
  if (!manager) return;
  manager->acknowledgeBooking(
      bookingId, mt_replyCompletion(bookingId, &MTBookingInteractorOutputProtocol::didAcknowledgeBooking,
                                    &MTBookingInteractorOutputProtocol::didFailBookingAcknowledge,
                                    [bookingId](const auto& error, const auto& recoverer) {
                                      return MTBookingError::acknowledgeBookingErrorWithError(error, recoverer,
                                                                                              bookingId);
                                    }),
      mt_replyNotKept(bookingId));
}

void MTBookingInteractor::registerForPush() {
  KVPushRegistrationManagerProtocol::shared().registerForRemoteNotifications();
}

std::uint64_t MTBookingInteractor::numberOfPendingBookings() {
  auto manager = dataManager();
  return manager ? manager->numberOfPendingBookings() : 0;
}
