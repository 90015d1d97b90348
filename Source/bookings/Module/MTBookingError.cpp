/*
 * Builds the errors the bookings module shows, each wrapping the underlying error and, where a
 * retry makes sense, an attempter that calls back into the recoverer. Listing errors repeat their
 * listing. Reply errors pass through mt_replyError, which picks the kind by the underlying code
 * and receives the retry as a function, so confirm, decline and acknowledge differ only in the
 * event they supply.
 */
#include "Source/bookings/Module/MTBookingError.h"

#include <utility>

#include "Source/shell/KVLocalizationManager.h"

namespace {

using WeakRecoverer = std::weak_ptr<MTBookingErrorRecovererProtocol>;

// Joins a recoverer and one of its events into an attempter. The event's bool becomes didRecover,
// which tells whether the recovery was taken up.
std::shared_ptr<MTRecoveryAttempter> attempterCalling(const WeakRecoverer& weakRecoverer,
                                                      std::function<bool(MTBookingErrorRecovererProtocol&)> event) {
  return MTRecoveryAttempter::attempterWithBlock(
      [weakRecoverer, event = std::move(event)](const MTAbstractError&, long, bool& didRecover) {
        // If the recoverer is gone, the event is not run and didRecover keeps the value it came in
        // with.
        if (auto recoverer = weakRecoverer.lock()) didRecover = event(*recoverer);
      });
}

}  // namespace

MTBookingError::UserInfo MTBookingError::mt_retryUserInfo() {
  UserInfo info;
  info.localizedDescription = KVLocalizedString("error_request_fail_retry_title");
  info.localizedFailureReason = KVLocalizedString("error_request_fail_retry_message");
  return info;
}

std::vector<std::string> MTBookingError::mt_retryRecoveryOptions() {
  return {KVLocalizedString("error_request_fail_retry_action")};
}

// Passes neither options nor an attempter nor texts of its own.
MTBookingError MTBookingError::generalErrorWithError(const foundation::DomainError& error) {
  return errorWithCode(kGeneralErrorCode, error.shared());
}

MTBookingError MTBookingError::calendarBookingListingErrorWithError(const foundation::DomainError& error,
                                                                    const Recoverer& recoverer) {
  // The recoverer arrives as a shared pointer and turns weak when passed to attempterCalling, so a
  // pending error does not keep it alive.
  return errorWithCode(kCalendarListingErrorCode, error.shared(), mt_retryRecoveryOptions(),
                       attempterCalling(recoverer, [](auto& r) { return r.eventRequesCalendarBookings(); }),
                       mt_retryUserInfo());
}

MTBookingError MTBookingError::pendingBookingListingErrorWithError(const foundation::DomainError& error,
                                                                   const Recoverer& recoverer) {
  return errorWithCode(kPendingListingErrorCode, error.shared(), mt_retryRecoveryOptions(),
                       attempterCalling(recoverer, [](auto& r) { return r.eventRequestPendingBookings(); }),
                       mt_retryUserInfo());
}

MTBookingError MTBookingError::mt_modifyBookingErrorWithServerError(const foundation::DomainError& error,
                                                                    std::shared_ptr<MTRecoveryAttempter> attempter) {
  return errorWithCode(kModifyBookingErrorCode, error.shared(), mt_retryRecoveryOptions(), std::move(attempter),
                       mt_retryUserInfo());
}

// A conflict offers no retry: the options are nullopt and the attempter is null, and the way on is
// a fresh pending list when the error is cancelled.
MTBookingError MTBookingError::mt_modifyBookingErrorWithConflictError(const foundation::DomainError& error,
                                                                      const Recoverer& recoverer) {
  UserInfo info;
  info.localizedDescription = KVLocalizedString("bookings_error_title");
  info.localizedFailureReason = KVLocalizedString("bookings_error_conflict");
  info.cancelButtonTitle = KVLocalizedString("general_general_dismiss");
  info.dismissButtonTitle = info.cancelButtonTitle;
  // The weak copy is made before the lambda so that it captures this one; capturing the recoverer
  // itself would keep it alive as long as the error exists.
  const WeakRecoverer weakRecoverer = recoverer;
  info.onCancelled = [weakRecoverer](const MTAbstractError&) {
    // The event's result is ignored, as there is no recovery to report to.
    if (auto strong = weakRecoverer.lock()) strong->eventRequestPendingBookings();
  };
  return errorWithCode(kModifyBookingErrorCode, error.shared(), std::nullopt, nullptr, std::move(info));
}

MTBookingError MTBookingError::mt_replyError(const foundation::DomainError& error, const Recoverer& recoverer,
                                             std::function<bool(MTBookingErrorRecovererProtocol&)> event) {
  // Only 11000 uses the event. For example, the 13000 that MTBookingDataManager gives for a
  // booking not stored falls to the default and becomes a general error without a retry.
  switch (error.code()) {
    case 11000: return mt_modifyBookingErrorWithServerError(error, attempterCalling(recoverer, std::move(event)));
    case 12000: return mt_modifyBookingErrorWithConflictError(error, recoverer);
    default: return generalErrorWithError(error);
  }
}

MTBookingError MTBookingError::confirmBookingErrorWithError(const foundation::DomainError& error,
                                                            const Recoverer& recoverer, const std::string& bookingId,
                                                            const std::optional<foundation::Date>& date) {
  // The identifier and date are captured by value, because the retry may run long after the
  // references passed in have ended. It confirms with the same start as the first attempt.
  return mt_replyError(error, recoverer, [bookingId, date](auto& r) { return r.eventAcceptBooking(bookingId, date); });
}

MTBookingError MTBookingError::declineBookingErrorWithError(const foundation::DomainError& error,
                                                            const Recoverer& recoverer, const std::string& bookingId) {
  return mt_replyError(error, recoverer, [bookingId](auto& r) { return r.eventDeclineBooking(bookingId); });
}

MTBookingError MTBookingError::acknowledgeBookingErrorWithError(const foundation::DomainError& error,
                                                                const Recoverer& recoverer,
                                                                const std::string& bookingId) {
  // As with a decline, the identifier is all the retry needs to repeat the reply.
  return mt_replyError(error, recoverer, [bookingId](auto& r) { return r.eventAcknowledgeBooking(bookingId); });
}
