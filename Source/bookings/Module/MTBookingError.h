#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/bookings/Module/MTBookingErrorRecovererProtocol.h"
#include "Source/shell/module/MTError.h"
#include "platform/foundation/Date.h"

// The bookings module's errors:
//   800 a general booking error (a reply failing other than on the server or by a conflict):
//       the underlying error's texts, no recovery;
//   801 the calendar listing failed, 802 the pending listing failed: retry;
//   803 a reply failed on the server (retry re-sends the same reply) or conflicted (dismiss,
//       which asks for the pending list again).
// Recoveries reach the recoverer weakly.
class MTBookingError : public MTError<MTBookingError> {
 public:
  static constexpr long kGeneralErrorCode = 800;
  static constexpr long kCalendarListingErrorCode = 801;
  static constexpr long kPendingListingErrorCode = 802;
  static constexpr long kModifyBookingErrorCode = 803;

  using Recoverer = std::shared_ptr<MTBookingErrorRecovererProtocol>;

  static MTBookingError generalErrorWithError(const foundation::DomainError& error);
  static MTBookingError calendarBookingListingErrorWithError(const foundation::DomainError& error,
                                                             const Recoverer& recoverer);
  static MTBookingError pendingBookingListingErrorWithError(const foundation::DomainError& error,
                                                            const Recoverer& recoverer);
  static MTBookingError confirmBookingErrorWithError(const foundation::DomainError& error, const Recoverer& recoverer,
                                                     const std::string& bookingId,
                                                     const std::optional<foundation::Date>& date);
  static MTBookingError declineBookingErrorWithError(const foundation::DomainError& error, const Recoverer& recoverer,
                                                     const std::string& bookingId);
  static MTBookingError acknowledgeBookingErrorWithError(const foundation::DomainError& error,
                                                         const Recoverer& recoverer, const std::string& bookingId);

  static MTBookingError mt_modifyBookingErrorWithServerError(const foundation::DomainError& error,
                                                             std::shared_ptr<MTRecoveryAttempter> attempter);
  static MTBookingError mt_modifyBookingErrorWithConflictError(const foundation::DomainError& error,
                                                               const Recoverer& recoverer);
  static UserInfo mt_retryUserInfo();
  static std::vector<std::string> mt_retryRecoveryOptions();

 private:
  // 11000 → server (retry with `event`), 12000 → conflict, anything else → general.
  static MTBookingError mt_replyError(const foundation::DomainError& error, const Recoverer& recoverer,
                                      std::function<bool(MTBookingErrorRecovererProtocol&)> event);
};
