#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Source/redemption/Validated/MTValidatedErrorRecovererProtocol.h"
#include "Source/shell/module/MTError.h"
#include "platform/foundation/Date.h"

// The validated module's errors:
//   513 a redemption, or the edit of a redeemed voucher's bill, failed: the wrapped error's texts,
//       only "dismiss", which ends the module;
//   514 the back end says the voucher was redeemed before (when and through which channel):
//       "cancel" ends the module, "continue" attaches the amounts of the failed attempt to the
//       earlier redemption;
//   515 the answer to a redemption or an edit leaves its outcome unknown: the wrapped error's texts
//       (KVError::kOutcomeUnknown), only "dismiss", which keeps the screen and the typed amounts
//       for another press;
//   516 the back end's record says a redemption whose answer could not tell was not made: the
//       wrapped error's texts, only "dismiss", which keeps the screen and the typed amounts for
//       another press;
//   517 the back end's record says an edit of the bill and tip whose answer could not tell was not
//       saved: the wrapped error's texts, "retry" sends the amounts of that edit again, "dismiss"
//       keeps the screen and the typed amounts;
//   518 the back end's record says the bill and tip of such an edit were changed meanwhile on
//       another device: the wrapped error's texts (what the record holds), "retry" sends the
//       amounts of that edit over them, knowingly, "dismiss" keeps the screen and the typed amounts;
//   519 the back end's record holds a redemption that it cannot tell from this press's: the
//       wrapped error's texts (what the record holds), only "OK", after which the voucher reads as
//       redeemed.
// Recoveries reach the recoverer (the presenter) weakly.
class MTValidatedError : public MTError<MTValidatedError> {
 public:
  static constexpr long kRedemptionErrorCode = 513;
  static constexpr long kAlreadyRedeemedErrorCode = 514;
  static constexpr long kOutcomeUnknownErrorCode = 515;
  static constexpr long kNotRedeemedErrorCode = 516;
  static constexpr long kNotSavedErrorCode = 517;
  static constexpr long kChangedMeanwhileErrorCode = 518;
  static constexpr long kUnclearRedemptionErrorCode = 519;

  static MTValidatedError redemptionErrorWithError(const foundation::DomainError& error,
                                                   const std::shared_ptr<MTValidatedErrorRecovererProtocol>& recoverer);
  static MTValidatedError redemptionAlreadyRedeemedErrorWithError(
      const foundation::DomainError& error, const std::string& voucherId, std::int64_t totalAmount,
      std::int64_t tipAmount, const std::optional<foundation::Date>& redeemedAt,
      const std::optional<std::string>& sourceType, const std::shared_ptr<MTValidatedErrorRecovererProtocol>& recoverer);
  static MTValidatedError redemptionOutcomeUnknownErrorWithError(const foundation::DomainError& error);
  static MTValidatedError redemptionNotMadeErrorWithError(const foundation::DomainError& error);
  static MTValidatedError redemptionUnclearErrorWithError(const foundation::DomainError& error,
                                                          const std::string& voucherId,
                                                          const std::shared_ptr<MTValidatedErrorRecovererProtocol>& recoverer);
  static MTValidatedError redemptionEditNotSavedErrorWithError(
      const foundation::DomainError& error, const std::string& voucherId, std::int64_t totalAmount,
      std::int64_t tipAmount, const std::shared_ptr<MTValidatedErrorRecovererProtocol>& recoverer);
  static MTValidatedError redemptionEditChangedMeanwhileErrorWithError(
      const foundation::DomainError& error, const std::string& voucherId, std::int64_t totalAmount,
      std::int64_t tipAmount, const std::shared_ptr<MTValidatedErrorRecovererProtocol>& recoverer);
  static MTValidatedError redemptionEditVoucherErrorWithError(
      const foundation::DomainError& error, const std::shared_ptr<MTValidatedErrorRecovererProtocol>& recoverer);

 private:
  // 517 and 518: an edit the record settled, offered again with its amounts.
  static MTValidatedError mt_editCheckedError(long code, const foundation::DomainError& error,
                                              const std::string& voucherId, std::int64_t totalAmount,
                                              std::int64_t tipAmount,
                                              const std::shared_ptr<MTValidatedErrorRecovererProtocol>& recoverer);
};
