#pragma once

#include <memory>
#include <optional>

#include "Source/redemption/Redeem/MTRedeemErrorRecovererProtocol.h"
#include "Source/shell/module/MTError.h"

// The redeem module's errors:
//   257 camera access never asked: "continue" asks for it, then repeats the camera check;
//   258 camera access restricted or denied: "settings" opens the application's settings;
//   259 a validation error (8000), shown with the underlying error's texts; cancel clears the
//       codes in hand;
//   260 a duplicated code (8100): no dialog, the recovery asks for the customer code and
//       validates again; also the multiple-vouchers error, a plain dialog;
//   261 a duplicated customer code (8200): no dialog, the recovery asks for the deal identifier
//       and validates again;
//   262 any other validation failure; cancel clears the codes in hand;
//   263 a failed name search, with "retry" when there is something to repeat.
// Recoveries reach the recoverer (the presenter) weakly.
class MTRedeemError : public MTError<MTRedeemError> {
 public:
  static constexpr long kCameraNotDeterminedCode = 257;
  static constexpr long kCameraNotAuthorizedCode = 258;
  static constexpr long kVoucherErrorCode = 259;
  static constexpr long kDuplicatedCodeCode = 260;
  static constexpr long kDuplicatedCustomerCodeCode = 261;
  static constexpr long kValidationFailedCode = 262;
  static constexpr long kQueryErrorCode = 263;
  static constexpr long kMultipleVouchersCode = 260;

  // Camera authorisation status 0 not determined, 1 restricted, 2 denied, 3 authorised (no error).
  static std::optional<MTRedeemError> errorWithVideoAuthStatus(long status,
                                                               const std::shared_ptr<MTRedeemErrorRecovererProtocol>& recoverer,
                                                               MTInvocation invocation);
  static MTRedeemError errorWithVoucherError(const foundation::DomainError& error,
                                             const std::shared_ptr<MTRedeemErrorRecovererProtocol>& recoverer);
  static MTRedeemError errorWithQueryError(const foundation::DomainError& error,
                                           const std::shared_ptr<MTRedeemErrorRecovererProtocol>& recoverer,
                                           MTInvocation invocation);
  static MTRedeemError multipleVouchersError();
};
